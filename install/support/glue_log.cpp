/*
 * Writes trace lines to a text file that is opened only when the first line needs it. Open stores
 * the name, level and flags, then Enable writes a banner through WriteLine, and that write works
 * out the folder and number and opens the file. Print and Error drop messages by level, build one
 * line and also end in WriteLine. The helpers that split names all read sLogPathname, which
 * WriteLine rewrites in place from the given name to the final path, so the order of its steps
 * matters.
 */
#include "glue_log.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

CGlueLog g_Log;

CGlueLog::CGlueLog() : nLevel(0), dwFlags(0), dwFlagsAtOpen(0), pFile(nullptr), fEnabled(false) {}

CGlueLog::~CGlueLog() { Close(); }

// Closing first resets all state, so an empty name leaves the log closed and disabled. If the file
// cannot be opened, the name and flags stay set and a later Enable tries again.
bool CGlueLog::Open(const std::string &sName, DWORD nNewLevel, DWORD dwNewFlags) {
  Close();
  if (sName.empty()) return false;
  sLogPathname = sName;
  nLevel = nNewLevel;
  dwFlags = dwNewFlags;
  dwFlagsAtOpen = dwNewFlags;
  return Enable();
}

bool CGlueLog::Enable() {
  if (!fEnabled) {
    // WriteLine does not test fEnabled, which lets the banner go out before the flag is set. Print
    // and Error stay silent until this write has succeeded.
    if (WriteLine("\n**** " + GetTimeStamp() + " - Logging Enabled ****\n")) fEnabled = true;
  }
  return fEnabled;
}

bool CGlueLog::Print(DWORD nMessageLevel, const char *pszFormat, ...) {
  // Messages at or below nLevel pass: with nLevel 2, levels 0 to 2 are written and 3 is dropped.
  // Level 0, used by LOG_CHECK, passes whenever the log is enabled.
  if (!fEnabled || nMessageLevel > nLevel || pszFormat == nullptr) return false;
  std::string sLine;
  if (dwFlags & GlueLogFlag_TimeStamp) sLine = "[" + GetTimeStamp() + "]: ";
  va_list args;
  va_start(args, pszFormat);
  sLine += FormatTextV(pszFormat, args);
  va_end(args);
  return WriteLine(sLine);
}

bool CGlueLog::Error(DWORD nMessageLevel, const char *pszSourceFile, int nSourceLine, const char *pszFormat, ...) {
  if (!fEnabled || nMessageLevel > nLevel || pszFormat == nullptr || pszSourceFile == nullptr) return false;
  std::string sSource = pszSourceFile;
  if (!(dwFlags & GlueLogFlag_SourcePath)) {
    // Only the file's name, whichever separator the compiler used.
    size_t iSlash = sSource.find_last_of("\\/");
    if (iSlash != std::string::npos) sSource.erase(0, iSlash + 1);
  }
  std::string sLine = "[";
  if (dwFlags & GlueLogFlag_TimeStamp) sLine += GetTimeStamp() + ", ";
  sLine += sSource + ", Line " + std::to_string(nSourceLine) + "]: ";
  va_list args;
  va_start(args, pszFormat);
  sLine += FormatTextV(pszFormat, args);
  va_end(args);
  return WriteLine(sLine);
}

void CGlueLog::Close() {
  if (pFile) {
    fclose(pFile);
    pFile = nullptr;
  }
  sLogPathname.clear();
  sOpenedPathname.clear();
  nLevel = 0;
  dwFlags = 0;
  dwFlagsAtOpen = 0;
  fEnabled = false;
}

bool CGlueLog::WriteLine(const std::string &sLine) {
  if (sLine.empty()) return false;

  // The exclusive-or picks out a Numbered flag that changed since the last open. Before the first
  // write sOpenedPathname is empty, so the names differ; after an open they are equal and later
  // lines go straight to the output.
  if (((dwFlags ^ dwFlagsAtOpen) & GlueLogFlag_Numbered) || sLogPathname != sOpenedPathname) {
    if (pFile) {
      fclose(pFile);
      pFile = nullptr;
    }
    dwFlagsAtOpen = dwFlags;
  }

  if (pFile == nullptr) {
    // Only the file part of the given name survives here: "C:\logs\setup.log" becomes
    // "C:\TEMP\setup.log" if that is the temporary folder. It comes before the numbering, which
    // looks for existing files by full path.
    if (!(dwFlags & GlueLogFlag_AsGiven)) {
      std::string sDirectory;
      if (!GetLogDirectory(&sDirectory)) return false;
      sLogPathname = sDirectory + GetFilePart();
    }
    if (dwFlags & GlueLogFlag_Numbered) {
      int nNumber = 0;
      if (!GetNextLogNumber(&nNumber)) return false;
      char szNumber[16];
      snprintf(szNumber, sizeof szNumber, "%2.2d", nNumber);
      // The parts are all taken from the old name before the assignment: "C:\TEMP\setup.log" with
      // number 7 becomes "C:\TEMP\setup07.log".
      sLogPathname = GetDirectoryPart() + GetStemWithoutNumber() + szNumber + GetExtension();
    }
    if (sLogPathname.empty()) return false;
    sOpenedPathname = sLogPathname;
    // Without the Append flag an existing file is emptied, so a reused number loses its former
    // contents.
    pFile = fopen(sLogPathname.c_str(), (dwFlags & GlueLogFlag_Append) ? "a" : "w");
    if (pFile == nullptr) return false;
  }

  if (fputs(sLine.c_str(), pFile) < 0 || fputs("\n", pFile) < 0) return false;
  fflush(pFile);
  return true;
}

std::string CGlueLog::FormatText(const char *pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  std::string sText = FormatTextV(pszFormat, args);
  va_end(args);
  return sText;
}

std::string CGlueLog::FormatTextV(const char *pszFormat, va_list args) {
  if (pszFormat == nullptr) return std::string();
  // Formatting uses up a va_list, so the measuring pass gets a copy and the real pass still has
  // the caller's list.
  va_list measure;
  va_copy(measure, args);
  int nLength = vsnprintf(nullptr, 0, pszFormat, measure);
  va_end(measure);
  // An empty result and a formatting error both give an empty string.
  if (nLength <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(nLength) + 1);
  vsnprintf(buffer.data(), buffer.size(), pszFormat, args);
  return std::string(buffer.data(), static_cast<size_t>(nLength));
}

bool CGlueLog::GetLogDirectory(std::string *psDirectory) {
  std::string sDirectory;
  auto readVariable = [](const char *pszName, std::string *psValue) {
    // The first call returns the size needed, the second the length without the NUL. A variable
    // that grew in between gives a result as large as the buffer or larger and is refused.
    DWORD cch = GetEnvironmentVariableA(pszName, nullptr, 0);
    if (cch == 0) return false;
    std::vector<char> buffer(cch + 1);
    DWORD cchRead = GetEnvironmentVariableA(pszName, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (cchRead == 0 || cchRead >= buffer.size()) return false;
    psValue->assign(buffer.data(), cchRead);
    return true;
  };
  readVariable("TEMP", &sDirectory);
  if (sDirectory.empty()) readVariable("TMP", &sDirectory);
  if (sDirectory.empty()) {
    char szWindows[MAX_PATH];
    if (GetWindowsDirectoryA(szWindows, MAX_PATH) == 0) return false;
    // The first three characters are the drive root, so "C:\WINDOWS" leads to "C:\TEMP".
    sDirectory = std::string(szWindows).substr(0, 3) + "TEMP";
  }

  // CreateDirectoryA makes only the last folder of the path; a missing parent makes the call fail.
  if (!FileExists(sDirectory)) {
    if (!CreateDirectoryA(sDirectory.c_str(), nullptr)) return false;
    if (!FileExists(sDirectory)) return false;
  }
  // The folder now exists: the process's TMP names it when nothing else did.
  if (GetEnvironmentVariableA("TMP", nullptr, 0) == 0 && !SetEnvironmentVariableA("TMP", sDirectory.c_str())) return false;

  if (sDirectory.back() != '\\') sDirectory += '\\';
  *psDirectory = sDirectory;
  return true;
}

bool CGlueLog::GetNextLogNumber(int *pnNumber) {
  if (sLogPathname.empty()) return false;
  std::string sSuffix = GetNumberSuffix();
  // A name already ending in two digits moves to the next number without a look at the disk: 07
  // gives 08, and 99 wraps to 00.
  if (!sSuffix.empty()) {
    *pnNumber = (atoi(sSuffix.c_str()) + 1) % 100;
    return true;
  }
  std::string sStem = GetStemWithoutNumber();
  if (sStem.empty()) return false;
  std::string sPrefix = GetDirectoryPart() + sStem;
  std::string sExtension = GetExtension();

  // Starting at the largest value lets the first readable file become the earliest; on equal times
  // the lower number wins.
  ULONGLONG qwEarliest = ~0ull;
  int iEarliest = -1;
  for (int i = 0; i < 100; ++i) {
    char szNumber[16];
    snprintf(szNumber, sizeof szNumber, "%2.2d", i);
    std::string sCandidate = sPrefix + szNumber + sExtension;
    // A share mode of 0 makes the open fail while another handle has the file open, which keeps a
    // log in use from being picked.
    HANDLE hFile = CreateFileA(sCandidate.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
      DWORD dwError = GetLastError();
      if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND) {
        *pnNumber = i;
        return true;
      }
      // There but held by someone else (another installer writing its
      // log): neither free nor to be reused.
      continue;
    }
    FILETIME ftAccess = {0, 0};
    BOOL fTime = GetFileTime(hFile, nullptr, &ftAccess, nullptr);
    CloseHandle(hFile);
    if (!fTime) continue;
    ULONGLONG qwAccess = (static_cast<ULONGLONG>(ftAccess.dwHighDateTime) << 32) | ftAccess.dwLowDateTime;
    if (qwAccess < qwEarliest) {
      qwEarliest = qwAccess;
      iEarliest = i;
    }
  }
  // Reached with -1 when no candidate could be opened and its time read; WriteLine then fails
  // without opening a file.
  if (iEarliest < 0) return false;
  *pnNumber = iEarliest;
  return true;
}

// The machine's local time as the C runtime's ctime writes it:
// "Sun Sep 16 01:03:52 1973".
std::string CGlueLog::GetTimeStamp() {
  static const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  SYSTEMTIME tNow;
  GetLocalTime(&tNow);
  char szText[32];
  // wMonth counts from 1, so 9 gives (9 + 11) % 12 = 8, "Sep". The day is padded with a space, not
  // a zero.
  snprintf(szText, sizeof szText, "%s %s %2u %02u:%02u:%02u %u", kDays[tNow.wDayOfWeek % 7], kMonths[(tNow.wMonth + 11) % 12],
           tNow.wDay, tNow.wHour, tNow.wMinute, tNow.wSecond, tNow.wYear);
  return szText;
}

bool CGlueLog::FileExists(const std::string &sPath) {
  // A folder named with a trailing backslash is the folder itself; a drive
  // root is tested through its entries.
  std::string sName = sPath;
  while (sName.size() > 1 && sName.back() == '\\') sName.pop_back();
  if (sName.size() == 2 && sName[1] == ':') sName += "\\*";
  WIN32_FIND_DATAA tFindData;
  HANDLE hFind = FindFirstFileA(sName.c_str(), &tFindData);
  if (hFind == INVALID_HANDLE_VALUE) return false;
  FindClose(hFind);
  return true;
}

std::string CGlueLog::GetFilePart() {
  size_t iSlash = sLogPathname.rfind('\\');
  if (iSlash == std::string::npos || iSlash + 1 >= sLogPathname.size()) return sLogPathname;
  return sLogPathname.substr(iSlash + 1);
}

std::string CGlueLog::GetDirectoryPart() {
  size_t iSlash = sLogPathname.rfind('\\');
  if (iSlash == std::string::npos) return std::string();
  return sLogPathname.substr(0, iSlash + 1);
}

std::string CGlueLog::GetStem() {
  std::string sFile = GetFilePart();
  // The last dot divides stem and extension: "a.b.log" has the stem "a.b".
  size_t iDot = sFile.rfind('.');
  return iDot == std::string::npos ? sFile : sFile.substr(0, iDot);
}

std::string CGlueLog::GetExtension() {
  std::string sFile = GetFilePart();
  size_t iDot = sFile.rfind('.');
  if (iDot == std::string::npos) return std::string();
  std::string sExtension = sFile.substr(iDot);
  // A lone dot at the end counts as no extension.
  return sExtension.size() < 2 ? std::string() : sExtension;
}

std::string CGlueLog::GetNumberSuffix() {
  std::string sStem = GetStem();
  if (sStem.size() < 2) return std::string();
  std::string sSuffix = sStem.substr(sStem.size() - 2);
  // Both characters must be digits: "setup7" has no suffix, while "setup123" has "23" and leaves
  // the stem "setup1".
  if (sSuffix[0] < '0' || sSuffix[0] > '9' || sSuffix[1] < '0' || sSuffix[1] > '9') return std::string();
  return sSuffix;
}

std::string CGlueLog::GetStemWithoutNumber() {
  std::string sStem = GetStem();
  if (GetNumberSuffix().empty()) return sStem;
  return sStem.substr(0, sStem.size() - 2);
}
