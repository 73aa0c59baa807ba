// Version information: the RT_VERSION resource of a module file, read
// without loading it, and VerQueryValue over the VS_VERSIONINFO tree.
//
// Each node of the tree is WORD wLength, WORD wValueLength, WORD wType
// (1: text, wValueLength in characters), the key (NUL-terminated UTF-16),
// padding to a DWORD, the value, padding, then the children up to wLength.
//
// The buffer GetFileVersionInfo fills is laid out as on NT: the tree
// (L bytes, L a multiple of 4), the signature "FE2X", then L bytes in
// which every text value of the tree appears in the ANSI code page at the
// same offset as its UTF-16 form, for VerQueryValueA. Both the A and the W
// function fill the whole buffer, so either query works on it.

#include <string.h>

#include <algorithm>
#include <vector>

#include "module_list.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/resources.h"
#include "quiv/kernel/unicode.h"

namespace quiv {

namespace {

constexpr BYTE kSignature[4] = {'F', 'E', '2', 'X'};
constexpr int kMaxDepth = 16;

size_t AlignDword(size_t n) { return (n + 3) & ~size_t{3}; }

WORD Word(const BYTE *b, size_t at) { return static_cast<WORD>(b[at] | (b[at + 1] << 8)); }

struct Node {
  size_t end = 0;  // offsets from the start of the block
  WORD valueLength = 0;
  WORD type = 0;
  size_t keyStart = 0;
  size_t keyLength = 0;  // characters
  size_t valueStart = 0;
  size_t valueSize = 0;  // bytes present
  size_t childrenStart = 0;

  bool IsText() const { return type == 1; }
};

// The node at `at`, which must end within `limit`.
bool ReadNode(const BYTE *block, size_t at, size_t limit, Node *node) {
  if (at + 6 > limit) return false;
  size_t length = Word(block, at);
  if (length < 6 || length > limit - at) return false;
  node->end = at + length;
  node->valueLength = Word(block, at + 2);
  node->type = Word(block, at + 4);
  node->keyStart = at + 6;
  size_t p = node->keyStart;
  while (true) {
    if (p + 2 > node->end) return false;
    if (Word(block, p) == 0) break;
    p += 2;
  }
  node->keyLength = (p - node->keyStart) / 2;
  node->valueStart = std::min(AlignDword(p + 2), node->end);
  size_t declared = node->IsText() ? size_t{node->valueLength} * 2 : node->valueLength;
  node->valueSize = std::min(declared, node->end - node->valueStart);
  node->childrenStart = std::min(AlignDword(node->valueStart + node->valueSize), node->end);
  return true;
}

bool KeyIs(const BYTE *block, const Node &node, std::u16string_view key) {
  if (node.keyLength != key.size()) return false;
  std::u16string stored;
  for (size_t i = 0; i < node.keyLength; ++i) stored += static_cast<char16_t>(Word(block, node.keyStart + 2 * i));
  return EqualsNoCase(stored, key);
}

// Walks a subblock path ("\StringFileInfo\041904E3\FileVersion"; empty or
// "\" is the root) from the root of a block.
bool FindNode(const BYTE *block, std::u16string_view path, Node *found) {
  Node node;
  if (!ReadNode(block, 0, Word(block, 0), &node)) return false;
  size_t i = 0;
  while (true) {
    while (i < path.size() && path[i] == u'\\') ++i;
    if (i >= path.size()) break;
    size_t end = path.find(u'\\', i);
    if (end == std::u16string_view::npos) end = path.size();
    std::u16string_view key = path.substr(i, end - i);
    i = end;
    bool matched = false;
    size_t at = node.childrenStart;
    Node child;
    while (ReadNode(block, at, node.end, &child)) {
      if (KeyIs(block, child, key)) {
        matched = true;
        break;
      }
      at = AlignDword(child.end);
    }
    if (!matched) return false;
    node = child;
  }
  *found = node;
  return true;
}

// Writes the ANSI form of every text value under `node` into the mirror.
void FillAnsi(BYTE *block, size_t mirror, const Node &node, int depth) {
  if (node.IsText() && node.valueSize >= 2) {
    std::u16string text;
    for (size_t i = 0; i + 1 < node.valueSize; i += 2) {
      char16_t c = Word(block, node.valueStart + i);
      if (c == 0) break;
      text += c;
    }
    std::string ansi = AnsiFromUtf16(text);
    size_t n = std::min(ansi.size(), node.valueSize - 1);
    memcpy(block + mirror + node.valueStart, ansi.data(), n);
    block[mirror + node.valueStart + n] = 0;
  }
  if (depth >= kMaxDepth) return;
  size_t at = node.childrenStart;
  Node child;
  while (ReadNode(block, at, node.end, &child)) {
    FillAnsi(block, mirror, child, depth + 1);
    at = AlignDword(child.end);
  }
}

// The version resource of a file, found as LoadLibrary finds modules.
DWORD ReadVersionResource(std::u16string_view name, std::vector<BYTE> *tree) {
  std::u16string full;
  std::string host;
  DWORD error = modules::SearchModuleFile(name, &full, &host);
  if (error != ERROR_SUCCESS) return error;
  std::vector<BYTE> image;
  bool found = false;
  error = modules::ReadFileResources(host, &image, &found);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED) return error;
  std::vector<ResourceEntry> entries;
  if (error != ERROR_SUCCESS || !found || !ParseResImage(image, &entries)) return ERROR_RESOURCE_DATA_NOT_FOUND;
  const ResourceEntry *e =
      SelectResource(entries, ResourceId::Number(16 /* RT_VERSION */), ResourceId::Number(VS_VERSION_INFO), 0, &error);
  if (!e) return error;
  if (e->data.size() < 6) return ERROR_INVALID_DATA;
  size_t length = std::min<size_t>(Word(e->data.data(), 0), e->data.size());
  if (length < 6) return ERROR_INVALID_DATA;
  tree->assign(e->data.begin(), e->data.begin() + length);
  (*tree)[0] = static_cast<BYTE>(length);
  (*tree)[1] = static_cast<BYTE>(length >> 8);
  return ERROR_SUCCESS;
}

DWORD VersionInfoSize(std::u16string_view name, LPDWORD handle) {
  if (handle) *handle = 0;
  std::vector<BYTE> tree;
  DWORD error = ReadVersionResource(name, &tree);
  if (error != ERROR_SUCCESS) return Fail(error, 0);
  return static_cast<DWORD>(AlignDword(tree.size()) * 2 + sizeof kSignature);
}

BOOL VersionInfo(std::u16string_view name, DWORD size, LPVOID data) {
  if (!data) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<BYTE> tree;
  DWORD error = ReadVersionResource(name, &tree);
  if (error != ERROR_SUCCESS) return Fail(error);
  // A short buffer gets a shorter tree (its root's length says so), with
  // room kept for the signature and the ANSI strings.
  size_t length = tree.size();
  if (size < AlignDword(length) * 2 + sizeof kSignature) {
    length = size >= sizeof kSignature ? ((size - sizeof kSignature) / 2) & ~size_t{3} : 0;
    if (length < 6) return Fail(ERROR_INSUFFICIENT_BUFFER);
    tree.resize(length);
    tree[0] = static_cast<BYTE>(length);
    tree[1] = static_cast<BYTE>(length >> 8);
  }
  size_t mirror = AlignDword(length) + sizeof kSignature;
  auto *block = static_cast<BYTE *>(data);
  memset(block, 0, mirror + AlignDword(length));
  memcpy(block, tree.data(), length);
  memcpy(block + AlignDword(length), kSignature, sizeof kSignature);
  Node root;
  if (ReadNode(block, 0, length, &root)) FillAnsi(block, mirror, root, 0);
  return TRUE;
}

BOOL QueryValue(LPCVOID pBlock, std::u16string_view path, bool ansi, LPVOID *lplpBuffer, PUINT puLen) {
  if (!pBlock || !lplpBuffer || !puLen) return Fail(ERROR_INVALID_PARAMETER);
  const auto *block = static_cast<const BYTE *>(pBlock);
  Node node;
  if (!FindNode(block, path, &node)) return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
  size_t offset = node.valueStart;
  size_t count = node.IsText() ? std::min<size_t>(node.valueLength, node.valueSize / 2) : node.valueSize;
  if (ansi && node.IsText()) {
    size_t treeEnd = AlignDword(Word(block, 0));
    if (memcmp(block + treeEnd, kSignature, sizeof kSignature) != 0) return Fail(ERROR_INVALID_DATA);
    offset += treeEnd + sizeof kSignature;
    const char *text = reinterpret_cast<const char *>(block + offset);
    count = node.valueSize ? strnlen(text, node.valueSize) + 1 : 0;
  }
  *lplpBuffer = const_cast<BYTE *>(block + offset);
  *puLen = static_cast<UINT>(count);
  return TRUE;
}

}  // namespace

}  // namespace quiv

using namespace quiv;

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    if (!lptstrFilename) {
      if (lpdwHandle) *lpdwHandle = 0;
      return Fail(ERROR_INVALID_PARAMETER, 0);
    }
    return VersionInfoSize(WideArg(lptstrFilename), lpdwHandle);
  });
}

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    if (!lptstrFilename) return GetFileVersionInfoSizeW(nullptr, lpdwHandle);
    return VersionInfoSize(Utf16FromAnsi(lptstrFilename), lpdwHandle);
  });
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  return Guarded(FALSE, [&] {
    if (!lptstrFilename) return Fail(ERROR_INVALID_PARAMETER);
    return VersionInfo(WideArg(lptstrFilename), dwLen, lpData);
  });
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  return Guarded(FALSE, [&] {
    if (!lptstrFilename) return GetFileVersionInfoW(nullptr, 0, dwLen, lpData);
    return VersionInfo(Utf16FromAnsi(lptstrFilename), dwLen, lpData);
  });
}

BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID *lplpBuffer, PUINT puLen) {
  return Guarded(FALSE, [&] { return QueryValue(pBlock, WideArg(lpSubBlock), false, lplpBuffer, puLen); });
}

BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID *lplpBuffer, PUINT puLen) {
  return Guarded(FALSE, [&] { return QueryValue(pBlock, WideFromAnsiArg(lpSubBlock), true, lplpBuffer, puLen); });
}
