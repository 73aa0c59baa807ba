// ShellExecute(Ex): a program is started for real through CreateProcess
// (its path quoted, the parameters after it as given); anything else (a
// document, a folder, an address, a verb other than "open" on a program)
// has no program of the machine's to run it, so it is written to the UI
// journal and answered by the in-process hook, the UI script's "shell"
// rules or, by default, as done.
#include <string>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"
#include "quiv/user/journal.h"
#include "quiv/user/shell.h"
#include "shell_script.h"

namespace quiv::user {

namespace {

// Only the pointer is kept, so the hook must outlive its use. Null means there is none.
const ShellHook *g_hook = nullptr;

// What a successful ShellExecute gives (any value above 32 does).
constexpr int kDone = 42;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// A drive with a colon is enough, so c:name counts too; Locate leaves it to GetFullPathNameW to
// complete such a path.
bool IsAbsolute(const std::u16string &name) {
  return (name.size() >= 2 && name[1] == u':') || (!name.empty() && IsSeparator(name[0]));
}

bool IsAddress(const std::u16string &name) {
  size_t colon = name.find(u':');
  return colon != std::u16string::npos && colon > 1 &&
         (name.compare(colon, 3, u"://") == 0 || EqualsNoCase(name.substr(0, colon), u"mailto"));
}

std::u16string Extension(const std::u16string &path) {
  size_t name = path.find_last_of(u"\\/:");
  size_t dot = path.rfind(u'.');
  // A dot before the last separator belongs to a folder: c:\a.b\run has no extension. A result is
  // in lower case, so Execute can compare it directly.
  if (dot == std::u16string::npos || (name != std::u16string::npos && dot < name)) return u"";
  return Downcase(path.substr(dot + 1));
}

bool FileExists(const std::u16string &path) {
  // Folders have attributes as well, so they count as existing.
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES;
}

std::u16string Join(const std::u16string &folder, const std::u16string &name) {
  if (folder.empty() || IsSeparator(folder.back())) return folder + name;
  return folder + u"\\" + name;
}

// The file the name means: as given when absolute, else in the folder
// given (or the current one); a name without extension may be a program.
// Empty when there is none.
std::u16string Locate(const std::u16string &file, const std::u16string &directory) {
  std::u16string candidate = IsAbsolute(file) ? file : Join(directory.empty() ? u"." : directory, file);
  WCHAR full[MAX_PATH * 2];
  DWORD n = GetFullPathNameW(candidate.c_str(), MAX_PATH * 2, full, nullptr);
  // When the buffer is too small the call returns the size it needs, so n must be below the limit.
  // If it fails or does not fit, the candidate stays as it was.
  if (n > 0 && n < MAX_PATH * 2) candidate.assign(full, n);
  if (FileExists(candidate)) return candidate;
  // Only a name without an extension gets the second try: tool may become tool.exe, but tool.txt
  // does not.
  if (Extension(candidate).empty() && FileExists(candidate + u".exe")) return candidate + u".exe";
  return u"";
}

// The values given here are all 32 or less, which callers of ShellExecute read as failure.
int ErrorResult(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND:
      return SE_ERR_PNF;
    case ERROR_ACCESS_DENIED:
      return SE_ERR_ACCESSDENIED;
    case ERROR_NOT_ENOUGH_MEMORY:
      return SE_ERR_OOM;
    case ERROR_BAD_EXE_FORMAT:
      return ERROR_BAD_FORMAT;
    default:
      return SE_ERR_NOASSOC;
  }
}

// Not an exact inverse of ErrorResult: a bad program format, for one, ends as ERROR_GEN_FAILURE.
// Besides those codes, it must also take whatever the hook or the script answered.
DWORD ErrorOfResult(int result) {
  switch (result) {
    case SE_ERR_FNF:
      return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF:
      return ERROR_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED:
      return ERROR_ACCESS_DENIED;
    case SE_ERR_OOM:
    case 0:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SE_ERR_NOASSOC:
      return ERROR_NO_ASSOCIATION;
    default:
      return ERROR_GEN_FAILURE;
  }
}

struct Request {
  HWND owner;
  // Wide text whichever width the caller used; an empty string stands for something not given.
  std::u16string verb, file, parameters, directory;
  int show;
};

// The file is journalled under its full path when it was found, else as the caller wrote it. Empty
// parameters and folders are left out of the line.
void JournalRequest(const Request &request, const std::u16string &resolved, bool program, int result) {
  JsonLine line;
  line.Add("event", "shell").Add("verb", std::u16string_view(request.verb));
  line.Add("file", std::u16string_view(resolved.empty() ? request.file : resolved));
  if (!request.parameters.empty()) line.Add("parameters", std::u16string_view(request.parameters));
  if (!request.directory.empty()) line.Add("directory", std::u16string_view(request.directory));
  line.Add("show", (long long)request.show).Add("program", program ? 1 : 0).Add("result", (long long)result);
  WriteJournal(line);
}

// Gives a value above 32 on success. The request is a copy, so filling in the default verb does
// not reach the caller. Each way out writes one journal line first.
int Execute(Request request, HANDLE *process) {
  if (request.verb.empty()) request.verb = u"open";
  if (request.file.empty()) {
    JournalRequest(request, u"", false, SE_ERR_FNF);
    return SE_ERR_FNF;
  }
  std::u16string resolved;
  // An address is not looked for on disk, so resolved stays empty and it can never count as a
  // program.
  if (!IsAddress(request.file)) {
    resolved = Locate(request.file, request.directory);
    if (resolved.empty()) {
      // The file is not there: a missing folder says so.
      std::u16string candidate = IsAbsolute(request.file) ? request.file : Join(request.directory, request.file);
      // For c:\none\a.txt the folder c:\none is tested: missing, it gives SE_ERR_PNF; present,
      // only the file is missing and SE_ERR_FNF results.
      size_t slash = candidate.find_last_of(u"\\/");
      int result =
          slash != std::u16string::npos && slash > 0 && !FileExists(candidate.substr(0, slash)) ? SE_ERR_PNF : SE_ERR_FNF;
      JournalRequest(request, u"", false, result);
      return result;
    }
  }
  std::u16string extension = Extension(resolved);
  bool program = !resolved.empty() && EqualsNoCase(request.verb, u"open") && (extension == u"exe" || extension == u"com");
  if (program) {
    // Without the quotes a path with spaces would fall apart into several arguments in the new
    // program.
    std::u16string commandLine = u"\"" + resolved + u"\"";
    if (!request.parameters.empty()) commandLine += u" " + request.parameters;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // Without this flag the new process ignores wShowWindow.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = (WORD)request.show;
    PROCESS_INFORMATION info = {};
    int result = kDone;
    // CreateProcessW may write to the command line, so it gets the string's own buffer through
    // data().
    if (!CreateProcessW(resolved.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        request.directory.empty() ? nullptr : request.directory.c_str(), &startup, &info)) {
      result = ErrorResult(GetLastError());
    } else {
      CloseHandle(info.hThread);
      // The process handle passes to the caller if one was asked for, who must then close it;
      // otherwise it is closed here. Closing it does not end the program.
      if (process)
        *process = info.hProcess;
      else
        CloseHandle(info.hProcess);
    }
    JournalRequest(request, resolved, true, result);
    return result;
  }
  std::u16string_view target = resolved.empty() ? std::u16string_view(request.file) : std::u16string_view(resolved);
  // Zero means no answer and passes the question on, first to the script and then to the default.
  // Any other value is final, so the hook can also report a failure with 32 or less.
  int result = g_hook && g_hook->execute ? g_hook->execute(request.verb, target, request.parameters) : 0;
  if (result == 0) result = ScriptShellAnswer(request.verb, target);
  if (result == 0) result = kDone;
  JournalRequest(request, resolved, false, result);
  return result;
}

// Shared by both widths: widen turns the caller's strings into wide ones, and cbSize must match
// the structure of that width.
template <class Info, class Widen>
BOOL ExecuteEx(Info *info, Widen widen) {
  if (info == nullptr || info->cbSize != sizeof(Info)) return Fail(ERROR_INVALID_PARAMETER);
  Request request{info->hwnd, widen(info->lpVerb), widen(info->lpFile), widen(info->lpParameters), widen(info->lpDirectory),
                  info->nShow};
  // Cleared first, so the caller finds null when no program was started, even if it asked for the
  // handle.
  info->hProcess = nullptr;
  int result = Execute(request, (info->fMask & SEE_MASK_NOCLOSEPROCESS) ? &info->hProcess : nullptr);
  info->hInstApp = (HINSTANCE)(INT_PTR)result;
  // The result is stored in hInstApp before this test, so a failed call also leaves its code
  // there.
  if (result <= 32) return Fail(ErrorOfResult(result));
  return TRUE;
}

// Gives the same shape as WideFromAnsiArg, so ExecuteEx can take either.
std::u16string WideText(LPCWSTR text) { return std::u16string(WideArg(text)); }

}  // namespace

// Replaces the former hook; null removes it.
void SetShellHook(const ShellHook *hook) { g_hook = hook; }

}  // namespace quiv::user

using namespace quiv;
using namespace quiv::user;

HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                               INT nShowCmd) {
  Request request{hwnd, WideText(lpOperation), WideText(lpFile), WideText(lpParameters), WideText(lpDirectory), nShowCmd};
  // The handle is only a number in disguise and refers to no module. Callers compare it with 32.
  // No process handle is asked for, so Execute closes it.
  return (HINSTANCE)(INT_PTR)Execute(request, nullptr);
}

HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                               INT nShowCmd) {
  Request request{
      hwnd,    WideFromAnsiArg(lpOperation), WideFromAnsiArg(lpFile), WideFromAnsiArg(lpParameters), WideFromAnsiArg(lpDirectory),
      nShowCmd};
  return (HINSTANCE)(INT_PTR)Execute(request, nullptr);
}

BOOL WINAPI ShellExecuteExW(LPSHELLEXECUTEINFOW lpExecInfo) { return ExecuteEx(lpExecInfo, WideText); }

BOOL WINAPI ShellExecuteExA(LPSHELLEXECUTEINFOA lpExecInfo) { return ExecuteEx(lpExecInfo, WideFromAnsiArg); }
