// The shell's special folders on the machine's drive C:, laid out as the
// machine's Windows lays them out: a profile per user under "Documents and
// Settings" (Windows 2000) or the Windows folder's "Profiles" (NT 4.0),
// and the Windows folder itself on Windows 9x, which has one user.
#include <shlobj.h>

#include <string>

#include "quiv/kernel/machine.h"
#include "quiv/kernel/unicode.h"

using namespace quiv;

namespace {

std::u16string UserName() {
  WCHAR name[256];
  DWORD size = 256;
  return GetUserNameW(name, &size) ? std::u16string(name) : std::u16string(u"User");
}

// The profile of the user (or of every user) and the Windows folder.
std::u16string ProfileFolder(bool allUsers) {
  const Machine &machine = CurrentMachine();
  std::u16string user = allUsers ? u"All Users" : UserName();
  switch (machine.settings.os) {
    case OsKind::Win2000:
      return u"C:\\Documents and Settings\\" + user;
    case OsKind::Nt4:
      return machine.WindowsDirectory() + u"\\Profiles\\" + user;
    default:
      return machine.WindowsDirectory();
  }
}

// The folder's path, or empty for a folder the machine does not have.
std::u16string FolderPath(int csidl) {
  const Machine &machine = CurrentMachine();
  bool nt = machine.IsNt();
  bool win2000 = machine.settings.os == OsKind::Win2000;
  std::u16string windows = machine.WindowsDirectory();
  std::u16string user = ProfileFolder(false), common = ProfileFolder(true);
  std::u16string appData = win2000 ? user + u"\\Application Data" : windows + u"\\Application Data";
  switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
      return user + u"\\Desktop";
    case CSIDL_PROGRAMS:
      return user + u"\\Start Menu\\Programs";
    case CSIDL_STARTMENU:
      return user + u"\\Start Menu";
    case CSIDL_STARTUP:
      return user + u"\\Start Menu\\Programs\\Startup";
    case CSIDL_PERSONAL:
      return win2000 ? user + u"\\My Documents" : u"C:\\My Documents";
    case CSIDL_FAVORITES:
      return user + u"\\Favorites";
    case CSIDL_RECENT:
      return user + u"\\Recent";
    case CSIDL_SENDTO:
      return user + u"\\SendTo";
    case CSIDL_TEMPLATES:
      return win2000 ? user + u"\\Templates" : windows + u"\\ShellNew";
    case CSIDL_PRINTHOOD:
      return user + u"\\PrintHood";
    case CSIDL_APPDATA:
      return appData;
    case CSIDL_LOCAL_APPDATA:
      return win2000 ? user + u"\\Local Settings\\Application Data" : u"";
    case CSIDL_PROFILE:
      return nt ? user : u"";
    case CSIDL_FONTS:
      return windows + u"\\Fonts";
    case CSIDL_WINDOWS:
      return windows;
    case CSIDL_SYSTEM:
      return machine.SystemDirectory();
    case CSIDL_PROGRAM_FILES:
      return u"C:\\Program Files";
    case CSIDL_PROGRAM_FILES_COMMON:
      return u"C:\\Program Files\\Common Files";
    case CSIDL_COMMON_STARTMENU:
      return nt ? common + u"\\Start Menu" : u"";
    case CSIDL_COMMON_PROGRAMS:
      return nt ? common + u"\\Start Menu\\Programs" : u"";
    case CSIDL_COMMON_STARTUP:
      return nt ? common + u"\\Start Menu\\Programs\\Startup" : u"";
    case CSIDL_COMMON_DESKTOPDIRECTORY:
      return nt ? common + u"\\Desktop" : u"";
    case CSIDL_COMMON_FAVORITES:
      return nt ? common + u"\\Favorites" : u"";
    case CSIDL_COMMON_APPDATA:
      return win2000 ? common + u"\\Application Data" : u"";
    case CSIDL_COMMON_DOCUMENTS:
      return win2000 ? common + u"\\Documents" : u"";
    default:
      return u"";
  }
}

bool Exists(const std::u16string &path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes the folder and those above it.
bool Create(const std::u16string &path) {
  if (Exists(path)) return true;
  size_t slash = path.find_last_of(u'\\');
  if (slash != std::u16string::npos && slash > 2 && !Create(path.substr(0, slash))) return false;
  return CreateDirectoryW(path.c_str(), nullptr) || Exists(path);
}

// S_OK with the path; S_FALSE when it does not exist (and was not to be
// made); E_INVALIDARG for a folder the machine does not have; E_FAIL when
// it could not be made.
HRESULT GetFolder(int csidl, std::u16string *path) {
  *path = FolderPath(csidl & ~CSIDL_FLAG_CREATE);
  if (path->empty() || path->size() >= MAX_PATH) return E_INVALIDARG;
  if (csidl & CSIDL_FLAG_CREATE) return Create(*path) ? S_OK : E_FAIL;
  return Exists(*path) ? S_OK : S_FALSE;
}

template <class Char, class Convert>
bool Copy(const std::u16string &path, Char *out, Convert convert) {
  auto text = convert(path);
  if (text.size() >= MAX_PATH) return false;
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return true;
}

std::u16string Same(const std::u16string &text) { return text; }
std::string Ansi(const std::u16string &text) { return AnsiFromUtf16(text); }

template <class Char, class Convert>
BOOL SpecialFolderPath(Char *lpszPath, int nFolder, BOOL fCreate, Convert convert) {
  if (lpszPath == nullptr) return FALSE;
  std::u16string path;
  HRESULT hr = GetFolder(nFolder | (fCreate ? CSIDL_FLAG_CREATE : 0), &path);
  return hr == S_OK && Copy(path, lpszPath, convert);
}

template <class Char, class Convert>
HRESULT FolderPathOf(int csidl, Char *pszPath, Convert convert) {
  if (pszPath == nullptr) return E_INVALIDARG;
  pszPath[0] = 0;
  std::u16string path;
  HRESULT hr = GetFolder(csidl, &path);
  if (FAILED(hr)) return hr;
  return Copy(path, pszPath, convert) ? hr : E_FAIL;
}

}  // namespace

BOOL WINAPI SHGetSpecialFolderPathW(HWND, LPWSTR lpszPath, int nFolder, BOOL fCreate) {
  return SpecialFolderPath(lpszPath, nFolder, fCreate, Same);
}

BOOL WINAPI SHGetSpecialFolderPathA(HWND, LPSTR lpszPath, int nFolder, BOOL fCreate) {
  return SpecialFolderPath(lpszPath, nFolder, fCreate, Ansi);
}

HRESULT WINAPI SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR pszPath) { return FolderPathOf(csidl, pszPath, Same); }

HRESULT WINAPI SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR pszPath) { return FolderPathOf(csidl, pszPath, Ansi); }
