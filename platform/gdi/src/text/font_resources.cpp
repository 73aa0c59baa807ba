// AddFontResource(Ex), RemoveFontResource(Ex) and CreateScalableFontResource.
//
// A scalable font resource (.fot) is a resource-only module of the 16-bit
// (NE) format with one font directory and one font resource; the font
// resource names its face and the TrueType file that holds it. Adding a
// .fot adds that TrueType file. The faces of an added file are known by
// the family names their own tables give.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "quiv/gdi/font_engine.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/paths.h"
#include "quiv/kernel/unicode.h"

using quiv::Fail;

namespace quiv::gdi {

namespace {

constexpr WORD kFontDirType = 0x8007, kFontType = 0x8008;
constexpr int kAlignShift = 4;
constexpr size_t kFntHeaderSize = 118;              // a version 2.0 font header
constexpr size_t kFntDevice = 101, kFntFace = 105;  // offsets of dfDevice and dfFace
constexpr size_t kFntType = 66;
constexpr WORD kHiddenType = 0x0100;  // dfType bit of a resource made hidden

class Writer {
 public:
  size_t Size() const { return bytes_.size(); }
  void Byte(unsigned v) { bytes_.push_back(static_cast<BYTE>(v)); }
  void Word(unsigned v) { Byte(v & 0xFF), Byte(v >> 8 & 0xFF); }
  void Dword(DWORD v) { Word(v & 0xFFFF), Word(v >> 16); }
  void Text(const std::string &s, bool terminate = true) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    if (terminate) Byte(0);
  }
  void Pad(size_t to) { bytes_.resize(std::max(bytes_.size(), to), 0); }
  void Align(size_t unit) { Pad((bytes_.size() + unit - 1) / unit * unit); }
  void PutWord(size_t at, unsigned v) { bytes_[at] = BYTE(v & 0xFF), bytes_[at + 1] = BYTE(v >> 8 & 0xFF); }
  void PutDword(size_t at, DWORD v) { PutWord(at, v & 0xFFFF), PutWord(at + 2, v >> 16); }
  const std::vector<BYTE> &Bytes() const { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
};

// A font header (FNT 2.0) for a TrueType face: no bitmaps, the device
// string and the face name after it, then the TrueType file's path.
void WriteFontHeader(Writer &w, const FontDesignMetrics &design, const std::string &face, const std::string &ttfPath, bool hidden,
                     bool withFileName) {
  size_t start = w.Size();
  w.Word(0x0200);                               // dfVersion
  w.Dword(0);                                   // dfSize, set below
  w.Pad(start + kFntType);                      // dfCopyright: none
  w.Word(0x0001 | (hidden ? kHiddenType : 0));  // dfType: a vector face
  w.Word(12);                                   // dfPoints
  w.Word(96), w.Word(96);                       // dfVertRes, dfHorizRes
  w.Word(0), w.Word(0), w.Word(0);              // dfAscent, dfInternalLeading, dfExternalLeading
  w.Byte((design.fsSelection & 1) ? 1 : 0), w.Byte(0), w.Byte(0);
  w.Word(design.weightClass);
  w.Byte(ANSI_CHARSET);
  w.Word(0), w.Word(0);  // dfPixWidth, dfPixHeight
  w.Byte(VARIABLE_PITCH | FF_DONTCARE);
  w.Word(0), w.Word(0);  // dfAvgWidth, dfMaxWidth
  w.Byte(0x20), w.Byte(0xFF), w.Byte(0x1F), w.Byte(0x20);
  w.Word(0);  // dfWidthBytes
  size_t deviceAt = w.Size();
  w.Dword(0);  // dfDevice
  size_t faceAt = w.Size();
  w.Dword(0);              // dfFace
  w.Dword(0), w.Dword(0);  // dfBitsPointer, dfBitsOffset
  w.Pad(start + kFntHeaderSize);
  w.PutDword(deviceAt, static_cast<DWORD>(w.Size() - start));
  w.Text("FONTRES:" + face);
  w.PutDword(faceAt, static_cast<DWORD>(w.Size() - start));
  w.Text(face);
  if (withFileName) w.Text(ttfPath);
  w.PutDword(start + 2, static_cast<DWORD>(w.Size() - start));
}

std::vector<BYTE> ScalableFontResource(const FontDesignMetrics &design, const std::string &face, const std::string &ttfPath,
                                       bool hidden) {
  Writer w;
  // The DOS header points to the module header.
  w.Text("MZ", false);
  w.Pad(0x3C);
  w.Dword(0x40);
  const size_t ne = 0x40;
  w.Pad(ne + 64);
  w.PutWord(ne, 'N' | 'E' << 8);
  w.PutWord(ne + 0x02, 5 | 10 << 8);  // linker version
  w.PutWord(ne + 0x0C, 0x8000);       // a library module
  w.PutWord(ne + 0x32, kAlignShift);
  w.PutWord(ne + 0x34, 2);  // resource segments
  // Resource table: the font directory and the font.
  w.PutWord(ne + 0x24, static_cast<unsigned>(w.Size() - ne));
  w.Word(kAlignShift);
  size_t dirInfo = 0, fontInfo = 0;
  for (WORD type : {kFontDirType, kFontType}) {
    w.Word(type), w.Word(1), w.Dword(0);
    (type == kFontDirType ? dirInfo : fontInfo) = w.Size();
    w.Word(0), w.Word(0), w.Word(0x0C50), w.Word(0x8001), w.Word(0), w.Word(0);
  }
  w.Word(0);
  w.Byte(0);
  // Resident names: the module's name; no module references or imports.
  w.PutWord(ne + 0x26, static_cast<unsigned>(w.Size() - ne));
  w.Byte(7), w.Text("FONTRES", false), w.Word(0), w.Byte(0);
  w.PutWord(ne + 0x28, static_cast<unsigned>(w.Size() - ne));
  w.PutWord(ne + 0x2A, static_cast<unsigned>(w.Size() - ne));
  w.Byte(0);
  w.PutWord(ne + 0x04, static_cast<unsigned>(w.Size() - ne));
  w.PutWord(ne + 0x06, 2);
  w.Byte(0), w.Byte(0);
  // Non-resident names: the description of a scalable font resource.
  std::string description = "FONTRES 100,96,96 : " + face;
  w.PutDword(ne + 0x2C, static_cast<DWORD>(w.Size()));
  size_t names = w.Size();
  w.Byte(static_cast<unsigned>(description.size())), w.Text(description, false), w.Word(0), w.Byte(0);
  w.PutWord(ne + 0x20, static_cast<unsigned>(w.Size() - names));
  w.PutWord(ne + 0x36, 2);  // target: Windows (low byte), no further flags
  w.PutWord(ne + 0x3E, 0x030A);
  // The resources themselves.
  auto place = [&](size_t info, size_t begin) {
    w.Align(1 << kAlignShift);
    w.PutWord(info, static_cast<unsigned>(begin >> kAlignShift));
    w.PutWord(info + 2, static_cast<unsigned>((w.Size() - begin) >> kAlignShift));
  };
  w.Align(1 << kAlignShift);
  size_t dir = w.Size();
  w.Word(1), w.Word(1);  // one font, ordinal 1
  WriteFontHeader(w, design, face, ttfPath, hidden, false);
  place(dirInfo, dir);
  size_t font = w.Size();
  WriteFontHeader(w, design, face, ttfPath, hidden, true);
  place(fontInfo, font);
  return w.Bytes();
}

// Reads a .fot: the TrueType file it names and whether it is hidden.
bool ReadScalableFontResource(const std::vector<BYTE> &file, std::string *ttfPath, bool *hidden) {
  auto word = [&](size_t at, unsigned *v) {
    if (at + 2 > file.size()) return false;
    *v = file[at] | file[at + 1] << 8;
    return true;
  };
  auto dword = [&](size_t at, DWORD *v) {
    unsigned lo, hi;
    if (!word(at, &lo) || !word(at + 2, &hi)) return false;
    *v = lo | static_cast<DWORD>(hi) << 16;
    return true;
  };
  unsigned magic, shift, type, count, offset, tableAt;
  DWORD ne;
  if (!word(0, &magic) || magic != ('M' | 'Z' << 8) || !dword(0x3C, &ne) || !word(ne, &magic) || magic != ('N' | 'E' << 8))
    return false;
  if (!word(ne + 0x24, &tableAt)) return false;
  size_t at = ne + tableAt;
  if (!word(at, &shift) || shift > 16) return false;
  at += 2;
  while (word(at, &type) && type != 0) {
    if (!word(at + 2, &count)) return false;
    at += 8;
    if (type == kFontType && count > 0) {
      if (!word(at, &offset)) return false;
      size_t font = static_cast<size_t>(offset) << shift;
      unsigned fntType;
      DWORD face;
      if (!word(font + kFntType, &fntType) || !dword(font + kFntFace, &face)) return false;
      size_t name = font + face;
      while (name < file.size() && file[name]) ++name;  // the face
      size_t path = name + 1, end = path;
      while (end < file.size() && file[end]) ++end;
      if (end >= file.size() || end == path) return false;
      ttfPath->assign(reinterpret_cast<const char *>(file.data() + path), end - path);
      *hidden = (fntType & kHiddenType) != 0;
      return true;
    }
    at += 12 * static_cast<size_t>(count);
  }
  return false;
}

bool ReadHostFile(const std::string &host, std::vector<BYTE> *bytes) {
  FILE *f = std::fopen(host.c_str(), "rb");
  if (!f) return false;
  bytes->clear();
  BYTE buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
  std::fclose(f);
  return true;
}

// The host file of a font file name: as given (completed from the current
// folder), else in the Windows folder's Fonts.
std::optional<std::string> FindFontFile(std::u16string_view name) {
  HostMapping mapping;
  if (MapPath(name, &mapping) == ERROR_SUCCESS && mapping.exists && !mapping.isDirectory) return mapping.host;
  if (name.find_first_of(u"\\/:") != std::u16string_view::npos) return std::nullopt;
  std::u16string fonts = std::u16string(CurrentMachine().WindowsDirectory()) + u"\\Fonts\\" + std::u16string(name);
  if (MapPath(fonts, &mapping) == ERROR_SUCCESS && mapping.exists && !mapping.isDirectory) return mapping.host;
  return std::nullopt;
}

// The TrueType file behind a name given to AddFontResource: the file
// itself, or the one a .fot names.
std::optional<std::string> TrueTypeFileOf(std::u16string_view name, bool *hidden) {
  *hidden = false;
  auto host = FindFontFile(name);
  if (!host) return std::nullopt;
  std::vector<BYTE> bytes;
  if (!ReadHostFile(*host, &bytes)) return std::nullopt;
  std::string ttf;
  if (bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z') {
    if (!ReadScalableFontResource(bytes, &ttf, hidden)) return std::nullopt;
    return FindFontFile(Utf16FromAnsi(ttf));
  }
  return host;
}

int AddFontResourceOf(std::u16string_view name, DWORD flags) {
  bool hidden = false;
  auto ttf = TrueTypeFileOf(name, &hidden);
  if (!ttf) return Fail(ERROR_FILE_NOT_FOUND, 0);
  bool enumerated = !hidden && !(flags & FR_NOT_ENUM);
  auto families = FontEngine::Get().AddFontFile(*ttf, (flags & FR_PRIVATE) != 0, enumerated);
  return static_cast<int>(families.size());
}

BOOL RemoveFontResourceOf(std::u16string_view name) {
  bool hidden = false;
  auto ttf = TrueTypeFileOf(name, &hidden);
  if (!ttf || !FontEngine::Get().RemoveFontFile(*ttf)) return Fail(ERROR_FILE_NOT_FOUND);
  return TRUE;
}

BOOL CreateScalableFontResourceOf(DWORD hidden, std::u16string_view fot, std::u16string_view file, std::u16string_view path) {
  if (fot.empty() || file.empty()) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string ttfName(file);
  if (!path.empty()) ttfName = std::u16string(path) + (path.back() == u'\\' ? u"" : u"\\") + ttfName;
  std::u16string ttfFull;
  if (!FullWindowsPath(ttfName, &ttfFull)) return Fail(ERROR_INVALID_NAME);
  HostMapping ttfMapping;
  if (MapPath(ttfFull, &ttfMapping) != ERROR_SUCCESS || !ttfMapping.exists) return Fail(ERROR_FILE_NOT_FOUND);
  FontDesignMetrics design;
  if (!FontEngine::Get().ReadDesign(ttfMapping.host, 0, &design) || design.familyName.empty()) return Fail(ERROR_INVALID_DATA);
  std::vector<BYTE> bytes = ScalableFontResource(design, AnsiFromUtf16(design.familyName), AnsiFromUtf16(ttfFull), hidden != 0);
  // The resource file is made new; an existing one is left alone.
  std::u16string fotName(fot);
  HANDLE out = CreateFileW(reinterpret_cast<LPCWSTR>(fotName.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return FALSE;
  DWORD written = 0;
  BOOL ok = WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(out);
  if (!ok) {
    DeleteFileW(reinterpret_cast<LPCWSTR>(fotName.c_str()));
    SetLastError(error);
  }
  return ok;
}

}  // namespace
}  // namespace quiv::gdi

using namespace quiv::gdi;

extern "C" {

WINGDIAPI int WINAPI AddFontResourceExW(LPCWSTR name, DWORD fl, PVOID res) {
  if (!name || res) return Fail(ERROR_INVALID_PARAMETER, 0);
  return AddFontResourceOf(quiv::WideArg(name), fl);
}

WINGDIAPI int WINAPI AddFontResourceExA(LPCSTR name, DWORD fl, PVOID res) {
  if (!name || res) return Fail(ERROR_INVALID_PARAMETER, 0);
  return AddFontResourceOf(quiv::WideFromAnsiArg(name), fl);
}

WINGDIAPI int WINAPI AddFontResourceW(LPCWSTR name) { return AddFontResourceExW(name, 0, nullptr); }
WINGDIAPI int WINAPI AddFontResourceA(LPCSTR name) { return AddFontResourceExA(name, 0, nullptr); }

WINGDIAPI BOOL WINAPI RemoveFontResourceExW(LPCWSTR name, DWORD, PVOID pdv) {
  if (!name || pdv) return Fail(ERROR_INVALID_PARAMETER);
  return RemoveFontResourceOf(quiv::WideArg(name));
}

WINGDIAPI BOOL WINAPI RemoveFontResourceExA(LPCSTR name, DWORD, PVOID pdv) {
  if (!name || pdv) return Fail(ERROR_INVALID_PARAMETER);
  return RemoveFontResourceOf(quiv::WideFromAnsiArg(name));
}

WINGDIAPI BOOL WINAPI RemoveFontResourceW(LPCWSTR name) { return RemoveFontResourceExW(name, 0, nullptr); }
WINGDIAPI BOOL WINAPI RemoveFontResourceA(LPCSTR name) { return RemoveFontResourceExA(name, 0, nullptr); }

WINGDIAPI BOOL WINAPI CreateScalableFontResourceW(DWORD fdwHidden, LPCWSTR lpszFont, LPCWSTR lpszFile, LPCWSTR lpszPath) {
  return CreateScalableFontResourceOf(fdwHidden, quiv::WideArg(lpszFont), quiv::WideArg(lpszFile), quiv::WideArg(lpszPath));
}

WINGDIAPI BOOL WINAPI CreateScalableFontResourceA(DWORD fdwHidden, LPCSTR lpszFont, LPCSTR lpszFile, LPCSTR lpszPath) {
  return CreateScalableFontResourceOf(fdwHidden, quiv::WideFromAnsiArg(lpszFont), quiv::WideFromAnsiArg(lpszFile),
                                      quiv::WideFromAnsiArg(lpszPath));
}

}  // extern "C"
