// Uninstallation: the driver's printers, the driver, its INF files, the
// installers' registry keys and the driver files no other printer needs.
#include "glue.h"

#include <string.h>

namespace {

const char *OrNull(const CKvCiString &s) { return s.empty() ? "NULL" : s.c_str(); }

bool IsIn(const std::vector<CKvCiString> &vFiles, const CKvCiString &sFile) {
  for (const CKvCiString &s : vFiles)
    if (s == sFile) return true;
  return false;
}

// Cuts after the last separator of either kind: "C:\spool\a.dll" gives "a.dll", a bare "a.dll"
// comes back whole and a path ending in a separator gives an empty string.
CKvCiString FilePart(const CKvCiString &sPathname) {
  CKvCiString::size_type isSlash = sPathname.find_last_of("\\/");
  return isSlash == CKvCiString::npos ? sPathname : sPathname.substr(isSlash + 1);
}

// A file another printer uses under the same name, from whatever folder,
// may be the very file that would be deleted by name.
bool IsSharedByName(const std::vector<CKvCiString> &vOtherFiles, const CKvCiString &sFile) {
  CKvCiString sName = FilePart(sFile);
  for (const CKvCiString &s : vOtherFiles)
    if (FilePart(s) == sName) return true;
  return false;
}

bool IsWin9xFamily(OsVersionType eOsVersion) {
  return eOsVersion == OsVersionType_Win95 || eOsVersion == OsVersionType_Win98 || eOsVersion == OsVersionType_WinMe;
}

// Delete the driver's files that no other driver uses.
const DWORD kDeleteUnusedFiles = 0x00000001;

typedef BOOL (*PFN_DELETE_PRINTER_DRIVER_EX)(LPCSTR pName, LPCSTR pEnvironment, LPCSTR pDriverName, DWORD dwDeleteFlag,
                                             DWORD dwVersionFlag);

// One uninstallation, used once: Run, then Finish, whatever Run returned. Run removes the printers
// and collects two file lists; Finish does the cleanup from what Run left in the members. An early
// return from Run therefore passes its state on through status, fWalkStopped and hPrinter.
struct CUninstallation {
  DWORD status = QLXGLUE_STATUS_CMDLINE_EMPTY;
  bool fInfCleanup = true;
  bool fRegistryCleanup = true;
  bool fDriverFilesCleanup = true;
  bool fWalkStopped = false;  // some listed printers were not looked at
  // A member so that Finish can close it when Run returns with a printer still open; null means
  // there is nothing for Finish to close.
  HANDLE hPrinter = nullptr;
  std::vector<CKvCiString> vDriverFiles;
  std::vector<CKvCiString> vOtherFiles;

  // An absent switch leaves *pfOn alone, and so does a value other than "false". After one switch
  // fails to parse, *pfOk is false and the later calls return at once, so one failure is logged
  // and not three.
  void ReadSwitch(const CKvCiString &sSwitch, const char *pszCheck, bool *pfOn, bool *pfOk) {
    if (!*pfOk || !IsParameterSet(g_sCmdLine, g_sDriverName, sSwitch)) return;
    CKvCiString sValue;
    if (GetParameter(g_sCmdLine, g_sDriverName, sSwitch, &sValue) == false) {
      LOG_CHECK_FAILED(pszCheck);
      *pfOk = false;
      return;
    }
    if (sValue == "false") *pfOn = false;
  }

  // Steps up to the end of the printer walk; false stops them early.
  bool Run() {
    status = QLXGLUE_STATUS_CMDLINE_EMPTY;
    if (!IsRunStateSet()) return false;
    DWORD error;
    if ((status = error = LaunchZefra(0)) != QLXGLUE_STATUS_SUCCESS) {
      LOG_CHECK_FAILED("(error = LaunchZefra()) != QLXGLUE_STATUS_SUCCESS");
      return false;
    }
    bool fOk = true;
    ReadSwitch(g_sSwitchInfCleanup, "GetParameter( g_sCmdLine, g_sDriverName, g_sSwitchInfCleanup, &sInfCleanup ) == false",
               &fInfCleanup, &fOk);
    ReadSwitch(g_sSwitchRegistryCleanup,
               "GetParameter( g_sCmdLine, g_sDriverName, g_sSwitchRegistryCleanup, &sRegistryCleanup ) == false",
               &fRegistryCleanup, &fOk);
    ReadSwitch(g_sSwitchDriverFilesCleanup,
               "GetParameter( g_sCmdLine, g_sDriverName, g_sSwitchDriverFilesCleanup, &sDriverFilesCleanup ) == false",
               &fDriverFilesCleanup, &fOk);
    if (!fOk) return false;

    // Set before the work starts, so each early return from here to the end of the walk reports a
    // failed uninstallation without setting the code itself.
    status = QLXGLUE_STATUS_UNINSTALL_FAILED;
    DWORD cbNeeded = 0;
    DWORD cbReceived = 0;
    DWORD nPrinters = 0;
    // Called without a buffer to learn the size, so its failure is expected and only cbNeeded
    // counts. With no local printers that size is 0, and the run ends here with the status set
    // above.
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &cbNeeded, &nPrinters);
    if (LOG_CHECK(cbNeeded == 0)) return false;
    std::vector<BYTE> vPrinterInfo(cbNeeded);
    BYTE *pbPrinterInfo = vPrinterInfo.data();
    if (pbPrinterInfo == nullptr) {
      LOG_CHECK_FAILED("pbPrinterInfo == 0");
      return false;
    }
    if (EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, pbPrinterInfo, cbNeeded, &cbReceived, &nPrinters) == FALSE) {
      LOG_CHECK_FAILED("EnumPrinters( PRINTER_ENUM_LOCAL, 0, 2, pbPrinterInfo, cbNeeded, &cbReceived, &nPrinters ) == FALSE");
      return false;
    }
    if (LOG_CHECK(cbReceived != cbNeeded)) return false;
    if (LOG_CHECK(nPrinters == 0)) return false;

    const bool fWin9x = IsWin9xFamily(GetOsVersion());
    // The entries lie one after another at the start of the buffer and their strings point into
    // the same buffer, so vPrinterInfo has to outlive the walk.
    const PRINTER_INFO_2A *ptPrinterInfo = reinterpret_cast<const PRINTER_INFO_2A *>(pbPrinterInfo);
    for (DWORD iPrinter = 0; iPrinter < nPrinters; ++iPrinter, ++ptPrinterInfo) {
      // Raised at the start of each pass and cleared at its end, so each return in between leaves
      // it set. If the second of three printers cannot be opened, vOtherFiles lacks the files of
      // the second and third, and Finish then skips DeleteDriverFiles.
      fWalkStopped = true;
      PRINTER_DEFAULTSA tPrinterDefaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
      if (OpenPrinterA(ptPrinterInfo->pPrinterName, &hPrinter, &tPrinterDefaults) == FALSE) {
        hPrinter = nullptr;
        LOG_CHECK_FAILED("OpenPrinter( ptPrinterInfo->pPrinterName, &hPrinter, &tPrinterDefaults ) == FALSE");
        return false;
      }
      if (hPrinter == nullptr) {
        LOG_CHECK_FAILED("hPrinter == 0");
        return false;
      }
      DWORD cbDriverNeeded = 0;
      DWORD cbDriverReceived = 0;
      GetPrinterDriverA(hPrinter, nullptr, 3, nullptr, 0, &cbDriverNeeded);
      if (LOG_CHECK(cbDriverNeeded == 0)) return false;
      std::vector<BYTE> vDriverInfo(cbDriverNeeded);
      BYTE *pbDriverInfo = vDriverInfo.data();
      if (pbDriverInfo == nullptr) {
        LOG_CHECK_FAILED("pbDriverInfo == 0");
        return false;
      }
      if (GetPrinterDriverA(hPrinter, nullptr, 3, pbDriverInfo, cbDriverNeeded, &cbDriverReceived) == FALSE) {
        LOG_CHECK_FAILED("GetPrinterDriver( hPrinter, 0, 3, pbDriverInfo, cbDriverNeeded, &cbDriverReceived ) == FALSE");
        return false;
      }
      if (LOG_CHECK(cbDriverReceived != cbDriverNeeded)) return false;
      const DRIVER_INFO_3A *ptDriverInfo = reinterpret_cast<const DRIVER_INFO_3A *>(pbDriverInfo);
      // A driver without dependent files has an empty list.
      const char *pszzDependentFiles = ptDriverInfo->pDependentFiles ? ptDriverInfo->pDependentFiles : "\0";
      bool fDeleted = false;
      if (ptDriverInfo->pName && g_sDriverName == ptDriverInfo->pName) {
        // The files are listed while the printer still exists; if the list fails, the printer is
        // left in place. Several printers of this driver add to one list without repeats.
        if (BuildFileList(pszzDependentFiles, &vDriverFiles) == false) {
          LOG_CHECK_FAILED("BuildFileList( ptDriverInfo->pDependentFiles, &vDriverFiles ) == false");
          return false;
        }
        if (DeletePrinter(hPrinter) == FALSE) {
          LOG_CHECK_FAILED("DeletePrinter( hPrinter ) == FALSE");
          return false;
        }
        fDeleted = true;
      } else if (BuildFileList(pszzDependentFiles, &vOtherFiles) == false) {
        LOG_CHECK_FAILED("BuildFileList( ptDriverInfo->pDependentFiles, &vOtherFiles ) == false");
        return false;
      }
      if (fDeleted && fWin9x) {
        // Windows 9x: the handle of a deleted printer is not closed.
        hPrinter = nullptr;
      } else {
        HANDLE hClose = hPrinter;
        // Cleared before the close, so a failing ClosePrinter does not lead Finish to close the
        // same handle again.
        hPrinter = nullptr;
        if (ClosePrinter(hClose) == FALSE) {
          LOG_CHECK_FAILED("ClosePrinter( hPrinter ) == FALSE");
          return false;
        }
      }
      fWalkStopped = false;
    }
    status = QLXGLUE_STATUS_SUCCESS;
    return true;
  }

  // Follows Run in success and failure alike. The order matters: CleanupInfDir reads the INF id
  // from the driver's registry key, which CleanupRegistry deletes, and the driver is removed after
  // Run has deleted its printers. The results of the cleanup calls are not taken into status, so a
  // failure there does not change what UninstallDriver returns.
  void Finish() {
    if (hPrinter) {
      ClosePrinter(hPrinter);
      hPrinter = nullptr;
    }
    if (fInfCleanup) CleanupInfDir(g_sDriverName);
    // Launched with 0 even when Run has failed. Its code is taken only over a success, so the
    // first error is the one returned.
    DWORD error = LaunchViru(0);
    if (status == QLXGLUE_STATUS_SUCCESS) status = error;
    if (status != QLXGLUE_STATUS_SUCCESS) {
      g_Log.Print(0, "Error -- Launching Plug-ins with status = 0x%.8x", static_cast<unsigned>(status));
      LaunchZefra(status);
      LaunchViru(status);
    }
    DeletePrinterDriver(g_sDriverName);
    if (fRegistryCleanup) CleanupRegistry(g_sDriverName);
    if (fDriverFilesCleanup) {
      // Printers the walk did not reach may need any of the files.
      if (fWalkStopped)
        LOG_CHECK_FAILED("fPrinterWalkStopped == true");
      else
        DeleteDriverFiles(vDriverFiles, vOtherFiles);
    }
  }
};

}  // namespace

DWORD UninstallDriver() {
  CUninstallation tUninstallation;
  tUninstallation.Run();
  tUninstallation.Finish();
  return tUninstallation.status;
}

// Appends to *pvFiles without clearing it, which lets Run gather the files of many printers in one
// list. The input must end in an empty string, since that is the only thing that stops the loop.
bool BuildFileList(const char *pszzFileList, std::vector<CKvCiString> *pvFiles) {
  if (pszzFileList == nullptr) {
    LOG_CHECK_FAILED("pszzFileList == 0");
    return false;
  }
  if (pvFiles == nullptr) {
    LOG_CHECK_FAILED("pvFiles == 0");
    return false;
  }
  // For "a.dll\0b.dll\0\0" the pointer moves by 5 + 1 to "b.dll", by 6 more to the closing zero
  // byte, and stops.
  for (const char *psz = pszzFileList; *psz; psz += strlen(psz) + 1)
    if (!IsIn(*pvFiles, psz)) pvFiles->push_back(psz);
  return true;
}

// On Windows 2000 the driver goes through DeletePrinterDriverExA, which can remove its unused
// files too; other known systems use DeletePrinterDriverA. The checks form one chain: a failed one
// leaves fDeleteOk FALSE and falls through to the shared log line at the end.
bool DeletePrinterDriver(const CKvCiString &sDriverName) {
  BOOL fDeleteOk = FALSE;
  DWORD dwLastError = 0;
  std::vector<char> vDriverName(sDriverName.c_str(), sDriverName.c_str() + sDriverName.length() + 1);
  char *pszDriverName = vDriverName.data();
  OsVersionType eOsVersion = GetOsVersion();
  if (LOG_CHECK(sDriverName.empty())) {
  } else if (pszDriverName == nullptr) {
    LOG_CHECK_FAILED("pszDriverName == 0");
  } else if (LOG_CHECK(eOsVersion == OsVersionType_Unknown)) {
  } else if (eOsVersion == OsVersionType_Win2K) {
    // The function is looked up because older spoolers lack it. The module
    // is the one the program imports already, so no other file of that
    // name is loaded.
    PFN_DELETE_PRINTER_DRIVER_EX pfnDeletePrinterDriverEx = nullptr;
    HMODULE hWinSpoolDrv = LoadLibraryA("winspool.drv");
    if (hWinSpoolDrv != nullptr) {
      pfnDeletePrinterDriverEx = reinterpret_cast<PFN_DELETE_PRINTER_DRIVER_EX>(
          reinterpret_cast<void (*)()>(GetProcAddress(hWinSpoolDrv, "DeletePrinterDriverExA")));
      if (pfnDeletePrinterDriverEx == nullptr) LOG_CHECK_FAILED("pfnDeletePrinterDriverEx == 0");
    }
    if (pfnDeletePrinterDriverEx != nullptr) {
      fDeleteOk = pfnDeletePrinterDriverEx(nullptr, nullptr, pszDriverName, kDeleteUnusedFiles, 0);
      // Read at once, because logging or FreeLibrary could change the thread's last error.
      dwLastError = GetLastError();
      if (fDeleteOk == FALSE) LOG_CHECK_FAILED("fDeleteOk == FALSE");
    }
    if (hWinSpoolDrv != nullptr) FreeLibrary(hWinSpoolDrv);
  } else {
    fDeleteOk = DeletePrinterDriverA(nullptr, nullptr, pszDriverName);
    dwLastError = GetLastError();
    if (fDeleteOk == FALSE) LOG_CHECK_FAILED("fDeleteOk == FALSE");
  }
  if (fDeleteOk)
    g_Log.Print(0, "DeletePrinterDriver (%s) Successful", sDriverName.c_str());
  else
    g_Log.Print(0, "DeletePrinterDriver (%s) Failed, LastError = %d", OrNull(sDriverName), static_cast<int>(dwLastError));
  return fDeleteOk != FALSE;
}

// Guards the deletion by pattern: the criteria must have at least five characters and end in
// "inf", and the search text must not be empty. "*.inf" has exactly five and passes. Testing the
// length first also keeps length() - 3 from wrapping around in substr.
bool FindAndDeleteXnfFiles(const CKvCiString &sSearchCriteria, const CKvCiString &sSearchText) {
  bool fOk = false;
  if (LOG_CHECK(sSearchCriteria.empty())) {
  } else if (LOG_CHECK(sSearchCriteria.length() < 5)) {
  } else if (LOG_CHECK(sSearchText.empty())) {
  } else if (sSearchCriteria.substr(sSearchCriteria.length() - 3) != "inf") {
    LOG_CHECK_FAILED("sExtension != \"inf\"");
  } else {
    fOk = DeleteFilesHoldingText(sSearchCriteria, sSearchText, true);
  }
  if (fOk)
    g_Log.Print(0, "FindAndDeleteXnfFiles (%s, %s) Successful", sSearchCriteria.c_str(), sSearchText.c_str());
  else
    g_Log.Print(0, "FindAndDeleteXnfFiles (%s, %s) Failed", OrNull(sSearchCriteria), OrNull(sSearchText));
  return fOk;
}

// Needs the driver's registry key, so it has to run before CleanupRegistry. The result says that
// the search was reached, not that an INF was deleted: the results of the deletions are not looked
// at.
bool CleanupInfDir(const CKvCiString &sDriverName) {
  bool fOk = false;
  CKvCiString sRegKeyGlueDriver = sDriverName.empty() ? CKvCiString() : g_sRegKeyGlue + "\\" + sDriverName;
  CKvCiString sInfId;
  CKvCiString sInfPath;
  char szBuffer[MAX_PATH];
  if (LOG_CHECK(sDriverName.empty())) {
  } else if (LOG_CHECK(sRegKeyGlueDriver.empty())) {
  } else if (RegGetStringValue(sRegKeyGlueDriver, g_sRegVnInfId, &sInfId) == false) {
    LOG_CHECK_FAILED("RegGetStringValue( sRegKeyGlueDriver, g_sRegVnInfId, &sInfId ) == false");
  } else if (LOG_CHECK(sInfId.empty())) {
  } else if (GetWindowsDirectoryA(szBuffer, MAX_PATH) == 0) {
    LOG_CHECK_FAILED("GetWindowsDirectory( szBuffer, _MAX_PATH ) == 0");
  } else {
    sInfPath = szBuffer;
    // The Windows folder carries a closing backslash when it is a drive's root, and gets one here
    // otherwise. "C:\WINNT" becomes "C:\WINNT\INF\".
    if (!sInfPath.empty() && sInfPath.back() != '\\') sInfPath += '\\';
    sInfPath += "INF\\";
    OsVersionType eOsVersion = GetOsVersion();
    if (LOG_CHECK(sInfPath.empty())) {
    } else if (IsFilePresent(sInfPath) == false) {
      LOG_CHECK_FAILED("IsFilePresent( sInfPath ) == false");
    } else if (LOG_CHECK(eOsVersion == OsVersionType_Unknown)) {
    } else {
      if (IsWin9xFamily(eOsVersion)) {
        DeleteDrvDataFiles();
        FindAndDeleteFiles(sInfPath + "OTHER\\" + "*.inf", sInfId);
      }
      FindAndDeleteXnfFiles(sInfPath + "oem*.inf", sInfId);
      FindAndDeleteXnfFiles(sInfPath + "kv*.inf", sInfId);
      FindAndDeleteXnfFiles(sInfPath + "zorvik*.inf", sInfId);
      fOk = true;
    }
  }
  if (fOk)
    g_Log.Print(0, "CleanupInfDir (%s) Successful", sDriverName.c_str());
  else
    g_Log.Print(0, "CleanupInfDir (%s) Failed", OrNull(sDriverName));
  return fOk;
}

bool CleanupRegistry(const CKvCiString &sDriverName) {
  // An empty name would leave a path ending right after the backslash of the Glue key, and the
  // recursive delete below would then aim at that key instead of one driver's.
  if (LOG_CHECK(sDriverName.empty())) {
    g_Log.Print(0, "CleanupRegistry (%s) Failed", OrNull(sDriverName));
    return false;
  }
  // The driver key is deleted with all its contents: the name must be one
  // key, not a path to another.
  if (sDriverName.find('\\') != CKvCiString::npos) {
    LOG_CHECK_FAILED("sDriverName.find( '\\\\' ) != CKvCiString::npos");
    g_Log.Print(0, "CleanupRegistry (%s) Failed", sDriverName.c_str());
    return false;
  }
  RegDeleteKey(g_sRegKeyCoInstaller, true);
  CKvCiString sRegKeyGlueDriver = g_sRegKeyGlue + "\\" + sDriverName;
  if (sRegKeyGlueDriver.empty())
    LOG_CHECK_FAILED("sRegKeyGlueDriver.empty()");
  else
    RegDeleteKey(sRegKeyGlueDriver, true);
  // Works from the inside out, since a parent can become empty only after its child is gone. A key
  // left by another driver keeps the Glue key in place.
  if (RegKeyIsEmpty(g_sRegKeyGlue, false)) RegDeleteKey(g_sRegKeyGlue, false);
  if (RegKeyIsEmpty(g_sRegKeyQlx, true)) RegDeleteKey(g_sRegKeyQlx, false);
  if (RegKeyIsEmpty(g_sRegKeyCompany, true)) RegDeleteKey(g_sRegKeyCompany, false);
  g_Log.Print(0, "CleanupRegistry (%s) Successful", sDriverName.c_str());
  return true;
}

// Deletes by name in the system's driver folder and not at the listed path. The result is false if
// the list is empty, a step before the loop fails or a name cannot be taken; whether
// ForceDeleteFile succeeded is not part of it.
bool DeleteDriverFiles(const std::vector<CKvCiString> &vDriverFiles, const std::vector<CKvCiString> &vOtherFiles) {
  bool fOk = false;
  CKvCiString sDriverFilesPath;
  OsVersionType eOsVersion = GetOsVersion();
  if (LOG_CHECK(vDriverFiles.size() == 0)) {
  } else if (GetSystemPath(&sDriverFilesPath) == false) {
    LOG_CHECK_FAILED("GetSystemPath( &sDriverFilesPath ) == false");
  } else if (LOG_CHECK(eOsVersion == OsVersionType_Unknown)) {
  } else {
    // GetSystemPath has to give a closing backslash, as the subfolder is added directly. On
    // Windows 9x nothing is added and the files are sought in the system folder itself.
    if (eOsVersion == OsVersionType_WinNT4)
      sDriverFilesPath += "spool\\drivers\\w32x86\\";
    else if (eOsVersion == OsVersionType_Win2K)
      sDriverFilesPath += "spool\\drivers\\w32x86\\3\\";
    fOk = true;
    for (const CKvCiString &sFile : vDriverFiles) {
      if (IsSharedByName(vOtherFiles, sFile)) continue;
      CKvCiString sPathname = sFile;
      // A failure ends the loop; files handled before it are not brought back.
      if (GetFilenameFromPathname(sPathname, &sPathname) == false) {
        LOG_CHECK_FAILED("GetFilenameFromPathname( sPathname, &sPathname ) == false");
        fOk = false;
        break;
      }
      ForceDeleteFile(sDriverFilesPath + sPathname);
      if (eOsVersion == OsVersionType_WinNT4) ForceDeleteFile(sDriverFilesPath + "2\\" + sPathname);
    }
  }
  if (fOk)
    g_Log.Print(0, "DeleteDriverFiles Success");
  else
    g_Log.Print(0, "DeleteDriverFiles Failed");
  return fOk;
}
