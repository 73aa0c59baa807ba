// Dropped files: DragAcceptFiles marks a window (WS_EX_ACCEPTFILES), a
// drop is a DROPFILES block with the names (wide) in a global memory
// block, read with DragQueryFile and freed with DragFinish.
#include <cstring>
#include <string>
#include <vector>

#include "quiv/kernel/unicode.h"
#include "quiv/user/journal.h"
#include "quiv/user/shell.h"
#include "shell_script.h"

namespace quiv::user {

namespace {

// The names of a drop, whichever width it was made in.
std::vector<std::u16string> DropNames(HDROP hDrop) {
  std::vector<std::u16string> names;
  // The size of the block bounds the reading below, since the names carry no length of their own.
  SIZE_T size = GlobalSize(hDrop);
  auto *drop = static_cast<const DROPFILES *>(GlobalLock(hDrop));
  if (drop == nullptr) return names;
  // The names must start behind the header and inside the block; any other offset gives an empty
  // list.
  if (size >= sizeof(DROPFILES) && drop->pFiles >= sizeof(DROPFILES) && drop->pFiles < size) {
    const BYTE *at = reinterpret_cast<const BYTE *>(drop) + drop->pFiles;
    const BYTE *end = reinterpret_cast<const BYTE *>(drop) + size;
    // Every name must end inside the block.
    for (;;) {
      std::u16string name;
      if (drop->fWide) {
        // Both bytes of a character must lie inside the block. They are copied with memcpy because
        // the offset may be odd and the address then unaligned.
        while (at + 1 < end && (at[0] || at[1])) {
          char16_t c;
          std::memcpy(&c, at, 2);
          name += c;
          at += 2;
        }
        // A name that reaches the end of the block without its null is dropped; the names before
        // it stay.
        if (at + 1 >= end) break;
        at += 2;
      } else {
        std::string narrow;
        while (at < end && *at) narrow += (char)*at++;
        if (at >= end) break;
        ++at;
        name = Utf16FromAnsi(narrow);
      }
      // An empty name closes the list: a, null, b, null, null gives two names.
      if (name.empty()) break;
      names.push_back(name);
    }
  }
  GlobalUnlock(hDrop);
  return names;
}

// The index 0xFFFFFFFF asks for the count. Otherwise the answer is a length without the closing
// null, and 0 for an index past the end.
template <class Char, class Convert>
UINT QueryFile(HDROP hDrop, UINT iFile, Char *buffer, UINT cch, Convert convert) {
  std::vector<std::u16string> names = DropNames(hDrop);
  if (iFile == 0xFFFFFFFF) return (UINT)names.size();
  if (iFile >= names.size()) return 0;
  // Converted before it is measured, so the ANSI form reports the length in its own bytes.
  auto name = convert(names[iFile]);
  if (buffer == nullptr) return (UINT)name.size();
  if (cch == 0) return 0;
  // cch counts the closing null: a name of 7 characters with cch 5 is cut to 4 and a null, and 4
  // is returned.
  UINT n = (UINT)std::min<size_t>(name.size(), cch - 1);
  std::copy(name.begin(), name.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}

}  // namespace

bool DropFiles(HWND window, const std::vector<std::u16string> &files, POINT point) {
  // The 1 is for the null that closes the list. Names of 5 and 1 characters need 1 + 6 + 2 = 9
  // characters, or 18 bytes after the header.
  size_t chars = 1;
  for (const std::u16string &file : files) chars += file.size() + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(char16_t));
  if (block == nullptr) return false;
  auto *drop = static_cast<DROPFILES *>(GlobalLock(block));
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = point;
  drop->fWide = TRUE;
  char16_t *names = reinterpret_cast<char16_t *>(drop + 1);
  std::string list = "[";
  for (const std::u16string &file : files) {
    // Copies the null of each name with it. The null that ends the list is not written here, as
    // GMEM_ZEROINIT already left it in place.
    std::memcpy(names, file.c_str(), (file.size() + 1) * sizeof(char16_t));
    names += file.size() + 1;
    // The list starts as a single bracket, so a length above 1 means a name came before and a
    // comma is due.
    list += (list.size() > 1 ? "," : "") + JsonString(file);
  }
  GlobalUnlock(block);
  JsonLine line;
  char handle[32];
  snprintf(handle, sizeof handle, "0x%llx", (unsigned long long)(ULONG_PTR)window);
  line.Add("event", "drop").Add("window", handle).AddRaw("files", list + "]");
  line.Add("x", (long long)point.x).Add("y", (long long)point.y);
  // Written before the post, so the journal has the drop ahead of anything the window does in
  // answer to it.
  WriteJournal(line);
  // A successful post hands the block to the receiver, who frees it with DragFinish. If the post
  // fails, nobody else knows the block and it is freed here.
  if (!PostMessageW(window, WM_DROPFILES, (WPARAM)block, 0)) {
    GlobalFree(block);
    return false;
  }
  return true;
}

}  // namespace quiv::user

using namespace quiv;
using namespace quiv::user;

void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept) {
  LONG exStyle = GetWindowLongW(hWnd, GWL_EXSTYLE);
  // Only the one bit changes; the other extended styles are written back as read.
  SetWindowLongW(hWnd, GWL_EXSTYLE, fAccept ? (exStyle | WS_EX_ACCEPTFILES) : (exStyle & ~WS_EX_ACCEPTFILES));
  // The rules run after the style is set, so a window that they drop on is already marked.
  if (fAccept && IsWindow(hWnd)) RunDropRules(hWnd);
}

UINT WINAPI DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch) {
  return QueryFile(hDrop, iFile, lpszFile, cch, [](const std::u16string &name) { return name; });
}

UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
  return QueryFile(hDrop, iFile, lpszFile, cch, [](const std::u16string &name) { return AnsiFromUtf16(name); });
}

BOOL WINAPI DragQueryPoint(HDROP hDrop, LPPOINT lppt) {
  auto *drop = static_cast<const DROPFILES *>(GlobalLock(hDrop));
  if (drop == nullptr || lppt == nullptr) return FALSE;
  *lppt = drop->pt;
  // TRUE means the point lies in the client area; fNC marks a drop outside it.
  BOOL inClient = !drop->fNC;
  GlobalUnlock(hDrop);
  return inClient;
}

void WINAPI DragFinish(HDROP hDrop) { GlobalFree(hDrop); }
