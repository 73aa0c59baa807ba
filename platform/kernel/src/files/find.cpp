// FindFirstFile searches.
//
// A search lists its folder once, when it starts: "." and ".." first
// (not at a drive's root), then the names sorted without regard to case,
// as NTFS returns them. A name matches by its long name or its 8.3 short
// name.

#include <dirent.h>
#include <errno.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/files.h"
#include "quiv/kernel/handles.h"
#include "quiv/kernel/unicode.h"

namespace quiv {

namespace {

class CFindObject final : public KernelObject {
 public:
  const char *TypeName() const override { return "FindFile"; }
  std::vector<WIN32_FIND_DATAW> found;
  size_t next = 0;
};

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

void CopyName(std::u16string_view name, WCHAR *out, size_t size) {
  size_t n = std::min(name.size(), size - 1);
  std::copy(name.begin(), name.begin() + n, out);
  out[n] = 0;
}

void CopyName(const std::string &name, CHAR *out, size_t size) {
  size_t n = std::min(name.size(), size - 1);
  memcpy(out, name.data(), n);
  out[n] = 0;
}

WIN32_FIND_DATAW Describe(const std::string &host, std::u16string_view name, std::u16string_view shortName) {
  WIN32_FIND_DATAW data = {};
  HostFileInfo info;
  if (StatHostPath(host, &info)) {
    data.dwFileAttributes = FileAttributesOf(host, info);
    data.ftCreationTime = info.creation;
    data.ftLastAccessTime = info.lastAccess;
    data.ftLastWriteTime = info.lastWrite;
    if (!info.IsDirectory()) {
      data.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
      data.nFileSizeLow = static_cast<DWORD>(info.size);
    }
  } else {
    data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  }
  CopyName(name, data.cFileName, MAX_PATH);
  CopyName(shortName, data.cAlternateFileName, 14);
  return data;
}

bool HasBadPatternCharacter(std::u16string_view pattern) {
  for (char16_t c : pattern)
    if (c < 32 || c == u'|' || c == u':' || c == u'<' || c == u'>' || c == u'"') return true;
  return false;
}

DWORD Search(std::u16string_view path, std::shared_ptr<CFindObject> *search) {
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  size_t sep = path.size();
  while (sep > 0 && !IsSeparator(path[sep - 1])) --sep;
  std::u16string_view pattern = path.substr(sep);
  std::u16string folderPath(path.substr(0, sep));
  if (folderPath.empty() && path.size() >= 2 && path[1] == u':') {
    folderPath = path.substr(0, 2);  // "C:*.txt"
    pattern = path.substr(2);
  }
  if (pattern.empty()) return ERROR_FILE_NOT_FOUND;
  if (HasBadPatternCharacter(pattern)) return ERROR_INVALID_NAME;
  HostMapping folder;
  DWORD error = MapFilePath(folderPath.empty() ? std::u16string_view(u".") : std::u16string_view(folderPath), &folder);
  if (error != ERROR_SUCCESS) return error;
  if (!folder.exists) return ERROR_PATH_NOT_FOUND;
  if (!folder.isDirectory) return ERROR_DIRECTORY;

  std::vector<std::string> entries;
  if (DIR *dir = opendir(folder.host.c_str())) {
    while (dirent *d = readdir(dir))
      if (strcmp(d->d_name, ".") != 0 && strcmp(d->d_name, "..") != 0) entries.emplace_back(d->d_name);
    closedir(dir);
  } else {
    return Win32ErrorFromErrno(errno);
  }
  std::vector<std::pair<std::u16string, std::string>> names;
  names.reserve(entries.size());
  for (std::string &e : entries) names.emplace_back(Utf16FromUtf8(e), std::move(e));
  std::sort(names.begin(), names.end(), [](const auto &a, const auto &b) {
    int order = CompareNoCase(a.first, b.first);
    return order != 0 ? order < 0 : a.first < b.first;
  });
  auto shortNames = ShortNamesOfFolder(folder.host);

  auto result = std::make_shared<CFindObject>();
  bool root = folder.full.size() <= 3;
  if (!root) {
    size_t slash = folder.host.rfind('/');
    std::string parent = slash == 0 ? "/" : folder.host.substr(0, slash);
    if (MatchesFilePattern(pattern, u".")) result->found.push_back(Describe(folder.host, u".", u""));
    if (MatchesFilePattern(pattern, u"..")) result->found.push_back(Describe(parent, u"..", u""));
  }
  for (const auto &[name, host] : names) {
    auto shortName = shortNames.find(host);
    std::u16string_view alternate = shortName != shortNames.end() ? std::u16string_view(shortName->second) : u"";
    if (MatchesFilePattern(pattern, name) || (!alternate.empty() && MatchesFilePattern(pattern, alternate)))
      result->found.push_back(Describe(folder.host + "/" + host, name, alternate));
  }
  if (result->found.empty()) return ERROR_FILE_NOT_FOUND;
  *search = std::move(result);
  return ERROR_SUCCESS;
}

void ToAnsi(const WIN32_FIND_DATAW &w, WIN32_FIND_DATAA *a) {
  a->dwFileAttributes = w.dwFileAttributes;
  a->ftCreationTime = w.ftCreationTime;
  a->ftLastAccessTime = w.ftLastAccessTime;
  a->ftLastWriteTime = w.ftLastWriteTime;
  a->nFileSizeHigh = w.nFileSizeHigh;
  a->nFileSizeLow = w.nFileSizeLow;
  a->dwReserved0 = w.dwReserved0;
  a->dwReserved1 = w.dwReserved1;
  CopyName(AnsiFromUtf16(w.cFileName), a->cFileName, MAX_PATH);
  CopyName(AnsiFromUtf16(w.cAlternateFileName), a->cAlternateFileName, 14);
}

HANDLE Start(std::u16string_view path, WIN32_FIND_DATAW *first) {
  std::shared_ptr<CFindObject> search;
  DWORD error = Search(path, &search);
  if (error != ERROR_SUCCESS) return Fail(error, INVALID_HANDLE_VALUE);
  *first = search->found[0];
  search->next = 1;
  HANDLE handle = InsertHandle(std::move(search));
  return handle ? handle : INVALID_HANDLE_VALUE;
}

BOOL Next(HANDLE handle, WIN32_FIND_DATAW *data) {
  auto search = ReferenceHandleAs<CFindObject>(handle);
  if (!search) return FALSE;
  if (search->next >= search->found.size()) return Fail(ERROR_NO_MORE_FILES);
  *data = search->found[search->next++];
  return TRUE;
}

}  // namespace

}  // namespace quiv

using namespace quiv;

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  return Guarded<HANDLE>(INVALID_HANDLE_VALUE, [&]() -> HANDLE {
    if (!lpFileName || !lpFindFileData) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    return Start(WideArg(lpFileName), lpFindFileData);
  });
}

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  return Guarded<HANDLE>(INVALID_HANDLE_VALUE, [&]() -> HANDLE {
    if (!lpFileName || !lpFindFileData) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    WIN32_FIND_DATAW data;
    HANDLE handle = Start(Utf16FromAnsi(lpFileName), &data);
    if (handle != INVALID_HANDLE_VALUE) ToAnsi(data, lpFindFileData);
    return handle;
  });
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  return Guarded(FALSE, [&] {
    if (!lpFindFileData) return Fail(ERROR_INVALID_PARAMETER);
    return Next(hFindFile, lpFindFileData);
  });
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  return Guarded(FALSE, [&] {
    if (!lpFindFileData) return Fail(ERROR_INVALID_PARAMETER);
    WIN32_FIND_DATAW data;
    if (!Next(hFindFile, &data)) return FALSE;
    ToAnsi(data, lpFindFileData);
    return TRUE;
  });
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  return Guarded(FALSE, [&] {
    if (!ReferenceHandleAs<CFindObject>(hFindFile)) return FALSE;
    return RemoveHandle(hFindFile) ? TRUE : FALSE;
  });
}
