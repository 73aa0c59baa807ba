#include "install_utils.h"

#include <stdio.h>

#include <vector>

#include "glue_log.h"
#include "install_constants.h"
#include "install_registry.h"

#ifndef _MAX_PATH
#define _MAX_PATH 260
#endif

namespace {

const char *OrNull(const CKvCiString &s) { return s.empty() ? "NULL" : s.c_str(); }

void AppendBackslash(CKvCiString *ps) {
  if (ps->empty() || ps->back() != '\\') *ps += '\\';
}

}  // namespace

bool FindCmdLineVar(const CKvCiString &sCmdLine, const CKvCiString &sKey, CKvCiString *psValue) {
  if (LOG_CHECK(sCmdLine.empty())) return false;
  if (LOG_CHECK(sKey.empty())) return false;
  if (psValue == nullptr) {
    LOG_CHECK_FAILED("psValue == 0");
    return false;
  }
  CKvCiString::size_type isCmdLine = sCmdLine.find(sKey + "=");
  if (LOG_CHECK(isCmdLine == CKvCiString::npos)) return false;
  isCmdLine += sKey.length() + 1;
  if (LOG_CHECK(isCmdLine >= sCmdLine.length())) return false;
  isCmdLine = sCmdLine.find_first_not_of(" ", isCmdLine);
  if (LOG_CHECK(isCmdLine == CKvCiString::npos)) return false;
  CKvCiString sValue = sCmdLine.substr(isCmdLine);
  CKvCiString::size_type isEquals = sValue.find('=');
  if (isEquals != CKvCiString::npos) {
    // Another name=value follows: the value ends before the dash of its
    // switch, less the blanks in between.
    sValue.erase(isEquals);
    CKvCiString::size_type isValue = sValue.rfind('-');
    if (LOG_CHECK(isValue == CKvCiString::npos)) return false;
    sValue.erase(isValue);
    CKvCiString::size_type isLast = sValue.find_last_not_of(" ");
    sValue.erase(isLast == CKvCiString::npos ? 0 : isLast + 1);
  }
  *psValue = sValue;
  return true;
}

bool GetParameter(const CKvCiString &sCmdLine, const CKvCiString &sDriverName, const CKvCiString &sParameterName,
                  CKvCiString *psParameterValue) {
  if (LOG_CHECK(sParameterName.empty())) return false;
  if (psParameterValue == nullptr) {
    LOG_CHECK_FAILED("psParameterValue == 0");
    return false;
  }
  CKvCiString sParameterValue;
  if (!FindCmdLineVar(sCmdLine, sParameterName, &sParameterValue)) {
    if (LOG_CHECK(sDriverName.empty())) return false;
    if (!RegGetStringValue(g_sRegKeyGlue + "\\" + sDriverName, sParameterName, &sParameterValue, false)) return false;
  }
  if (LOG_CHECK(sParameterValue.empty())) return false;
  *psParameterValue = sParameterValue;
  return true;
}

bool IsParameterSet(const CKvCiString &sCmdLine, const CKvCiString &sDriverName, const CKvCiString &sParameterName) {
  CKvCiString sScratch;
  return GetParameter(sCmdLine, sDriverName, sParameterName, &sScratch);
}

bool IsFilePresent(const CKvCiString &sPathname) {
  if (sPathname.empty()) return false;
  CKvCiString sSearch = sPathname;
  if (sSearch.back() == '\\') sSearch += '*';
  WIN32_FIND_DATAA tFindData;
  HANDLE hFindFile = FindFirstFileA(sSearch.c_str(), &tFindData);
  if (hFindFile == INVALID_HANDLE_VALUE) return false;
  FindClose(hFindFile);
  return true;
}

bool IsTextInFile(const CKvCiString &sPathname, const CKvCiString &sText) {
  if (sPathname.empty() || sText.empty() || !IsFilePresent(sPathname)) return false;
  FILE *pFile = fopen(sPathname.c_str(), "rb");
  if (pFile == nullptr) return false;
  bool fFound = false;
  if (fseek(pFile, 0, SEEK_END) == 0) {
    long cbFile = ftell(pFile);
    if (cbFile > 0 && fseek(pFile, 0, SEEK_SET) == 0) {
      std::vector<char> vContent(static_cast<size_t>(cbFile));
      if (fread(vContent.data(), 1, vContent.size(), pFile) == vContent.size()) {
        size_t cchContent = 0;
        while (cchContent < vContent.size() && vContent[cchContent] != 0) ++cchContent;
        CKvCiString sContent(vContent.data(), cchContent);
        fFound = sContent.find(sText) != CKvCiString::npos;
      }
    }
  }
  fclose(pFile);
  return fFound;
}

bool GetFullPathName(const CKvCiString &sFilename, CKvCiString *psPathname) {
  if (LOG_CHECK(sFilename.empty())) return false;
  if (psPathname == nullptr) {
    LOG_CHECK_FAILED("psPathname == 0");
    return false;
  }
  char szBuffer[_MAX_PATH];
  char *pszFilePart = nullptr;
  DWORD dwResult = GetFullPathNameA(sFilename.c_str(), _MAX_PATH, szBuffer, &pszFilePart);
  if (dwResult == 0 || dwResult >= _MAX_PATH) {
    DWORD dwError = GetLastError();
    LOG_CHECK_FAILED("dwResult == 0");
    g_Log.Print(0, "GetFullPathName Failed, Last Error = 0x%.8x", static_cast<unsigned>(dwError));
    return false;
  }
  *psPathname = szBuffer;
  return true;
}

bool GetPath(const CKvCiString &sPathname, CKvCiString *psPath) {
  if (LOG_CHECK(sPathname.empty())) return false;
  if (psPath == nullptr) {
    LOG_CHECK_FAILED("psPath == 0");
    return false;
  }
  CKvCiString::size_type isPathname = sPathname.rfind('\\');
  if (LOG_CHECK(isPathname == CKvCiString::npos)) return false;
  *psPath = sPathname.substr(0, isPathname + 1);
  return true;
}

bool GetFilenameFromPathname(const CKvCiString &sPathname, CKvCiString *psFilename) {
  if (LOG_CHECK(sPathname.empty())) return false;
  if (psFilename == nullptr) {
    LOG_CHECK_FAILED("psFilename == 0");
    return false;
  }
  CKvCiString::size_type isPathname = sPathname.rfind('\\');
  if (isPathname == CKvCiString::npos) {
    *psFilename = sPathname;
    return true;
  }
  if (isPathname + 1 >= sPathname.length()) {
    LOG_CHECK_FAILED("isPathname >= sPathname.length()");
    return false;
  }
  *psFilename = sPathname.substr(isPathname + 1);
  return true;
}

bool GetWindowsPath(CKvCiString *psWindowsPath) {
  if (psWindowsPath == nullptr) {
    LOG_CHECK_FAILED("psWindowsPath == 0");
    return false;
  }
  char szBuffer[_MAX_PATH];
  UINT cch = GetWindowsDirectoryA(szBuffer, _MAX_PATH);
  if (cch == 0 || cch >= _MAX_PATH) {
    LOG_CHECK_FAILED("GetWindowsDirectory( szBuffer, _MAX_PATH ) == 0");
    return false;
  }
  CKvCiString sWindowsPath = szBuffer;
  if (LOG_CHECK(sWindowsPath.empty())) return false;
  AppendBackslash(&sWindowsPath);
  *psWindowsPath = sWindowsPath;
  return true;
}

bool GetSystemPath(CKvCiString *psSystemPath) {
  if (psSystemPath == nullptr) {
    LOG_CHECK_FAILED("psSystemPath == 0");
    return false;
  }
  char szBuffer[_MAX_PATH];
  UINT cch = GetSystemDirectoryA(szBuffer, _MAX_PATH);
  if (cch == 0 || cch >= _MAX_PATH) {
    LOG_CHECK_FAILED("GetSystemDirectory( szBuffer, _MAX_PATH ) == 0");
    return false;
  }
  CKvCiString sSystemPath = szBuffer;
  if (LOG_CHECK(sSystemPath.empty())) return false;
  AppendBackslash(&sSystemPath);
  *psSystemPath = sSystemPath;
  return true;
}

bool GetWindowsInfPath(CKvCiString *psWindowsInfPath) {
  if (psWindowsInfPath == nullptr) {
    LOG_CHECK_FAILED("psWindowsInfPath == 0");
    return false;
  }
  CKvCiString sWindowsPath;
  if (GetWindowsPath(&sWindowsPath) == false) {
    LOG_CHECK_FAILED("GetWindowsPath( &sWindowsPath ) == false");
    return false;
  }
  *psWindowsInfPath = sWindowsPath + "inf\\";
  return true;
}

bool GetDefaultPluginPath(const CKvCiString &sGluePath, const CKvCiString &sProduct, CKvCiString *psDefaultPluginPath) {
  if (LOG_CHECK(sProduct.empty())) return false;
  if (psDefaultPluginPath == nullptr) {
    LOG_CHECK_FAILED("psDefaultPluginPath == 0");
    return false;
  }
  CKvCiString sShortName = sProduct;
  if (sShortName.length() > 8) sShortName = (sProduct.substr(0, 8) + "." + sProduct.substr(8)).substr(0, 12);
  *psDefaultPluginPath = sGluePath + g_sDirUtil + "\\" + sShortName + "\\";
  return true;
}

OsVersionType GetOsVersion() {
  OSVERSIONINFOA tOsVersion = {};
  tOsVersion.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  if (GetVersionExA(&tOsVersion) == 0) {
    LOG_CHECK_FAILED("GetVersionEx( &tOsVersion ) == 0");
    return OsVersionType_Unknown;
  }
  if (tOsVersion.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    switch (tOsVersion.dwMinorVersion) {
      case 0:
        return OsVersionType_Win95;
      case 10:
        return OsVersionType_Win98;
      case 90:
        return OsVersionType_WinMe;
      default:
        return OsVersionType_Unknown;
    }
  }
  if (tOsVersion.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    if (LOG_CHECK(tOsVersion.dwMajorVersion < 4)) return OsVersionType_Unknown;
    return tOsVersion.dwMajorVersion == 4 ? OsVersionType_WinNT4 : OsVersionType_Win2K;
  }
  LOG_CHECK_FAILED(
      "(tOsVersion.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS) && (tOsVersion.dwPlatformId != VER_PLATFORM_WIN32_NT)");
  return OsVersionType_Unknown;
}

bool ForceDeleteFile(const CKvCiString &sPathname) {
  bool fOk = false;
  if (LOG_CHECK(sPathname.empty())) {
  } else if (IsFilePresent(sPathname) == false) {
    LOG_CHECK_FAILED("IsFilePresent( sPathname ) == false");
  } else if (SetFileAttributesA(sPathname.c_str(), FILE_ATTRIBUTE_NORMAL) == FALSE) {
    LOG_CHECK_FAILED("SetFileAttributes( sPathname.c_str(), FILE_ATTRIBUTE_NORMAL ) == FALSE");
  } else if (DeleteFileA(sPathname.c_str()) == FALSE) {
    LOG_CHECK_FAILED("DeleteFile( sPathname.c_str() ) == FALSE");
  } else {
    fOk = true;
  }
  if (fOk)
    g_Log.Print(0, "ForceDeleteFile (%s) Success", sPathname.c_str());
  else
    g_Log.Print(0, "ForceDeleteFile (%s) Failed", OrNull(sPathname));
  return fOk;
}

bool DeleteDrvDataFiles() {
  CKvCiString sWindowsInfPath;
  if (GetWindowsInfPath(&sWindowsInfPath) == false) {
    LOG_CHECK_FAILED("GetWindowsInfPath( &sWindowsInfPath ) == false");
    return false;
  }
  if (LOG_CHECK(sWindowsInfPath.empty())) return false;
  ForceDeleteFile(sWindowsInfPath + "drvidx.bin");
  ForceDeleteFile(sWindowsInfPath + "drvdata.bin");
  return true;
}

bool DeleteFilesHoldingText(const CKvCiString &sSearchCriteria, const CKvCiString &sSearchText, bool fPnfTwin) {
  CKvCiString sPath;
  if (GetPath(sSearchCriteria, &sPath) == false) {
    LOG_CHECK_FAILED("GetPath( sSearchCriteria, &sPath ) == false");
    return false;
  }
  if (LOG_CHECK(sPath.empty())) return false;
  WIN32_FIND_DATAA tFindData;
  HANDLE hFindFile = FindFirstFileA(sSearchCriteria.c_str(), &tFindData);
  if (LOG_CHECK(hFindFile == INVALID_HANDLE_VALUE)) return false;
  bool fOk = true;
  do {
    if (tFindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    CKvCiString sPathname = sPath + tFindData.cFileName;
    if (LOG_CHECK(sPathname.empty())) {
      fOk = false;
      break;
    }
    if (IsTextInFile(sPathname, sSearchText)) {
      ForceDeleteFile(sPathname);
      if (fPnfTwin) {
        // The precompiled twin: .pnf beside .inf.
        CKvCiString sPnfPathname = sPathname;
        if (sPnfPathname.length() >= 3) sPnfPathname[sPnfPathname.length() - 3] = 'p';
        ForceDeleteFile(sPnfPathname);
      }
    }
  } while (FindNextFileA(hFindFile, &tFindData));
  FindClose(hFindFile);
  return fOk;
}

bool FindAndDeleteFiles(const CKvCiString &sSearchCriteria, const CKvCiString &sSearchText) {
  bool fOk = false;
  if (LOG_CHECK(sSearchCriteria.empty())) {
  } else if (sSearchText.empty()) {
    // Without a text every file of the mask would go.
    LOG_CHECK_FAILED("sSearchText.empty()");
  } else {
    fOk = DeleteFilesHoldingText(sSearchCriteria, sSearchText, false);
  }
  if (fOk)
    g_Log.Print(0, "FindAndDeleteFiles (%s, %s) Successful", sSearchCriteria.c_str(), sSearchText.c_str());
  else
    g_Log.Print(0, "FindAndDeleteFiles (%s, %s) Failed", OrNull(sSearchCriteria), OrNull(sSearchText));
  return fOk;
}
