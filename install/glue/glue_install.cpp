// Installation: the pre-install plug-ins, the INF of the disk set, a free
// printer name, the printer added through npsdlib, the legacy plug-in.
#include "glue.h"

#include <initializer_list>

namespace {

// Installs a printer driver and adds a printer for it. InstallDriver has CInstallation::Run go
// through the steps in order: the first two plug-ins, the chain of folders from language to INF,
// the INF that lists the driver, a free printer name, the port, the printer itself and the last
// plug-in. Each folder is built on the one before unless a switch names it, so the order of the
// getters matters. Calls into npsdlib go through CallNpsd, which loads and releases the DLL around
// each one. The global command line, driver name and Glue path must be set beforehand; a failed
// run is reported to the plug-ins with its status.
const int eSUCCESS = 0;

typedef int (*PFN_NPSD_PRINTER_NAME_IS_UNIQUE)(const char *pszPrinterName);
// The driver name comes first here, while the wrapper NpsdInfHasDriver takes the INF first; both
// are plain strings, so the compiler would not notice a mix-up.
typedef int (*PFN_NPSD_INF_HAS_DRIVER)(const char *pszDriverName, const char *pszInfPathname);
typedef int (*PFN_NPSD_ADD_PRINTER)(const char *pszDriverName, const char *pszInfPathname, const char *pszPort,
                                    const char *pszComment, const char *pszLocation, const char *pszPrinterName, int nFlags);
typedef int (*PFN_NPSD_SET_UTIL_PATH)(const char *pszUtilPath);

// For log lines only: an empty path is shown as the word NULL.
const char *OrNull(const CKvCiString &s) { return s.empty() ? "NULL" : s.c_str(); }

void AppendBackslash(CKvCiString *ps) {
  // The empty test comes first because back() must not be called on an empty string. A path that
  // already ends in a backslash is left alone, so adding one repeatedly does no harm.
  if (ps->empty() || ps->back() != '\\') *ps += '\\';
}

// WIN.INI language codes whose folder is named differently.
struct LanguageFolder {
  const char *pszCode;
  const char *pszFolder;
};
// Several codes may share a folder: "dea", "dec", "del" and "des" all lead to "deu". A code that
// is not listed, such as "enu", is used as the folder name unchanged.
const LanguageFolder g_atLanguageFolders[] = {
    {"chh", "chs"}, {"dea", "deu"}, {"dec", "deu"}, {"del", "deu"}, {"des", "deu"}, {"esn", "esm"}, {"esp", "esm"},
    {"frc", "fra"}, {"its", "ita"}, {"nor", "non"}, {"ptg", "ptb"}, {"sve", "svc"}, {"thi", "tha"},
};

// npsdlib comes from Glue's own folder, never from the search path: a DLL
// of that name planted elsewhere must not run with the installer's rights.
HMODULE LoadNpsdLibrary() {
  // Without this check the name below would be a bare "npsdlib.dll", which Windows looks for along
  // its search path.
  if (g_sGluePath.empty()) return nullptr;
  CKvCiString sNpsdPathname = g_sGluePath + "npsdlib.dll";
  return LoadLibraryA(sNpsdPathname.c_str());
}

// An argument that must not be empty, with the name its check is logged by.
struct RequiredArgument {
  // A reference, not a copy: the string must outlive the structure, which holds for the temporary
  // lists passed to ArgumentsGiven.
  const CKvCiString &s;
  const char *pszName;
};

// Logs the first empty argument.
bool ArgumentsGiven(std::initializer_list<RequiredArgument> atArguments) {
  // Follows the order of the list, so the caller decides which of several empty arguments is named
  // in the log.
  for (const RequiredArgument &tArgument : atArguments)
    if (tArgument.s.empty()) {
      LOG_CHECK_FAILED((std::string(tArgument.pszName) + ".empty()").c_str());
      return false;
    }
  return true;
}

// Loads npsdlib, looks up pszExport and has fnCall call it. fnCall returns
// false when a check of its own failed, else sets *peRet to the function's
// result. Failures end in one line naming pszCaller.
template <typename Pfn, typename Call>
bool CallNpsd(const char *pszCaller, bool fArgumentsOk, const char *pszExport, const char *pszPfnName, Call fnCall) {
  // Starts as a failure code, so that the closing log line does not show success when the function
  // was never reached.
  int eRet = 1;
  DWORD dwLastError = 0;
  bool fOk = false;
  HMODULE hNpsdDll = nullptr;
  if (fArgumentsOk) {
    // Clears an older error, which would otherwise appear in the log as the reason for this
    // failure.
    SetLastError(0);
    hNpsdDll = LoadNpsdLibrary();
    // Fetched at once, since the logging and the calls that follow may change the thread's last
    // error.
    dwLastError = GetLastError();
    if (hNpsdDll == nullptr) {
      LOG_CHECK_FAILED("hNpsdDll == 0");
    } else if (NpsdSetWindows95UtilPath(hNpsdDll) == false) {
      // The library is not used when its utility path could not be set. On systems other than
      // Windows 95 the step reports success, so this branch is not taken there.
      LOG_CHECK_FAILED("NpsdSetWindows95UtilPath( hNpsdDll ) == false");
    } else {
      // The detour through void (*)() keeps compilers from warning about a cast between unrelated
      // function types. Nothing checks that Pfn fits the export, so the typedefs above must match
      // the DLL.
      Pfn pfn = reinterpret_cast<Pfn>(reinterpret_cast<void (*)()>(GetProcAddress(hNpsdDll, pszExport)));
      // Holds the state after the lookup. An error raised inside the exported function is not
      // fetched; that function answers through eRet.
      dwLastError = GetLastError();
      if (pfn == nullptr) {
        LOG_CHECK_FAILED((std::string(pszPfnName) + " == 0").c_str());
      } else if (fnCall(pfn, &eRet)) {
        if (eRet != eSUCCESS)
          LOG_CHECK_FAILED("eRet != eSUCCESS");
        else
          fOk = true;
      }
    }
  }
  // Runs on success and failure alike once the DLL is loaded. The function pointer is invalid
  // afterwards unless someone else holds the DLL, so it must not be kept beyond fnCall.
  if (hNpsdDll) FreeLibrary(hNpsdDll);
  if (!fOk) g_Log.Print(0, "%s Failed, eRet = %d, GetLastError = %d", pszCaller, eRet, static_cast<int>(dwLastError));
  return fOk;
}

// A folder found for a step: it ends in a backslash and must exist.
// pszName is the folder's variable in the logged checks.
bool AcceptFolder(CKvCiString sFolder, const char *pszName, CKvCiString *psFolder) {
  // The parameter is a copy, so the caller's string does not get the backslash.
  AppendBackslash(&sFolder);
  if (sFolder.empty()) {
    LOG_CHECK_FAILED((std::string(pszName) + ".empty()").c_str());
    return false;
  }
  // On failure the function returns before *psFolder is assigned, so the caller's folder keeps its
  // former value.
  if (IsFilePresent(sFolder) == false) {
    LOG_CHECK_FAILED(("IsFilePresent( " + std::string(pszName) + " ) == false").c_str());
    return false;
  }
  *psFolder = sFolder;
  return true;
}

// A folder given by its switch, else made by fnDefault from the step
// before (false when it cannot be), then accepted as above.
template <typename Default>
bool FindFolder(const CKvCiString &sSwitch, const char *pszName, CKvCiString *psFolder, Default fnDefault) {
  // The name is logged with a "p" in front, which gives for example "psOsPath == 0".
  if (psFolder == nullptr) {
    LOG_CHECK_FAILED(("p" + std::string(pszName) + " == 0").c_str());
    return false;
  }
  CKvCiString sFolder;
  // The switch comes first and fnDefault is not run when it is given. That is why GetOsPath can
  // succeed with an empty drivers path as long as its switch is set.
  if (GetParameter(g_sCmdLine, g_sDriverName, sSwitch, &sFolder) == false && fnDefault(&sFolder) == false) return false;
  // A folder from a switch is checked like a default one. If it does not exist the step fails;
  // there is no second try with the default.
  return AcceptFolder(sFolder, pszName, psFolder);
}

// The step before has no folder to build on.
bool IsFolderMissing(const CKvCiString &sFolder, const char *pszName) {
  // Mind the sense: true means the folder is missing and the caller should give up.
  if (!sFolder.empty()) return false;
  LOG_CHECK_FAILED((std::string(pszName) + ".empty()").c_str());
  return true;
}

}  // namespace

bool NpsdSetWindows95UtilPath(HMODULE hNpsdDll) {
  int eRet = 1;
  // Windows 98 and Me also take this way out. It must return true although it logs a failed check,
  // because CallNpsd would otherwise refuse its work on these systems; the logged text itself says
  // to ignore it.
  if (GetOsVersion() != OsVersionType_Win95) {
    LOG_CHECK_FAILED("eOsVersion != OsVersionType_Win95");
    g_Log.Print(0, "NpsdSetWindows95UtilPath Failed, eRet = %d -- If Glue is not running on Windows 95, ignore", eRet);
    return true;
  }
  bool fOk = false;
  // The path is put together before g_sGluePath is tested, but it is not used until the tests
  // below have passed.
  CKvCiString sUtilPath = g_sGluePath + g_sDirUtil;
  if (hNpsdDll == nullptr) {
    LOG_CHECK_FAILED("hNpsdDll == 0");
  } else if (LOG_CHECK(g_sGluePath.empty())) {
  } else if (IsFilePresent(sUtilPath) == false) {
    LOG_CHECK_FAILED("IsFilePresent( sUtilPath ) == false");
  } else {
    PFN_NPSD_SET_UTIL_PATH pfnNpsdSetUtilPath =
        reinterpret_cast<PFN_NPSD_SET_UTIL_PATH>(reinterpret_cast<void (*)()>(GetProcAddress(hNpsdDll, "INPW_setUtilDllPath")));
    // From here on a failure with eRet still 1 means the function was not called, unless it
    // returned 1 itself.
    if (pfnNpsdSetUtilPath == nullptr) {
      LOG_CHECK_FAILED("pfnNpsdSetUtilPath == 0");
    } else if ((eRet = pfnNpsdSetUtilPath(sUtilPath.c_str())) != eSUCCESS) {
      LOG_CHECK_FAILED("eRet != eSUCCESS");
    } else {
      fOk = true;
    }
  }
  if (!fOk) g_Log.Print(0, "NpsdSetWindows95UtilPath Failed, eRet = %d -- If Glue is not running on Windows 95, ignore", eRet);
  return fOk;
}

// True needs a loaded library, a found export and the answer 0. False therefore covers a name in
// use as well as a library that could not be asked; the log tells the two apart.
bool NpsdIsPrinterNameUnique(const CKvCiString &sPrinterName) {
  return CallNpsd<PFN_NPSD_PRINTER_NAME_IS_UNIQUE>("NpsdIsPrinterNameUnique", ArgumentsGiven({{sPrinterName, "sPrinterName"}}),
                                                   "INPW_printerNameIsUnique", "pfnNpsdIsPrinterNameUnique",
                                                   [&](PFN_NPSD_PRINTER_NAME_IS_UNIQUE pfn, int *peRet) {
                                                     *peRet = pfn(sPrinterName.c_str());
                                                     // True only says that the call was made; the answer
                                                     // itself is in *peRet, which CallNpsd compares with
                                                     // eSUCCESS.
                                                     return true;
                                                   });
}

// True when the library finds the driver in the INF. A missing argument or an unusable library
// also gives false, so GetInfPathname treats such a file as one without the driver.
bool NpsdInfHasDriver(const CKvCiString &sInfPathname, const CKvCiString &sDriverName) {
  return CallNpsd<PFN_NPSD_INF_HAS_DRIVER>(
      "NpsdInfHasDriver", ArgumentsGiven({{sInfPathname, "sInfPathname"}, {sDriverName, "sDriverName"}}), "INPW_InfHasDriver",
      "pfnNpsdInfHasDriver", [&](PFN_NPSD_INF_HAS_DRIVER pfn, int *peRet) {
        *peRet = pfn(sDriverName.c_str(), sInfPathname.c_str());
        return true;
      });
}

bool NpsdAddPrinter(const CKvCiString &sDriverName, const CKvCiString &sInfPathname, const CKvCiString &sPort,
                    const CKvCiString &sComment, const CKvCiString &sLocation, const CKvCiString &sPrinterName) {
  // All six must be filled, including comment and location, which Run therefore always builds from
  // non-empty text.
  bool fArgumentsOk = ArgumentsGiven({{sDriverName, "sDriverName"},
                                      {sInfPathname, "sInfPathname"},
                                      {sPort, "sPort"},
                                      {sComment, "sComment"},
                                      {sLocation, "sLocation"},
                                      {sPrinterName, "sPrinterName"}});
  return CallNpsd<PFN_NPSD_ADD_PRINTER>("NpsdAddPrinter", fArgumentsOk, "INPW_addPrinter", "pfnNpsdAddPrinter",
                                        [&](PFN_NPSD_ADD_PRINTER pfn, int *peRet) {
                                          // Asked again right before adding, since the name could
                                          // have been taken after it was chosen. This is a nested
                                          // CallNpsd: it loads the DLL a second time, and its
                                          // FreeLibrary merely lowers the count, so pfn stays
                                          // valid.
                                          if (NpsdIsPrinterNameUnique(sPrinterName) == false) {
                                            LOG_CHECK_FAILED("NpsdIsPrinterNameUnique( sPrinterName ) == false");
                                            // Leaves eRet at its starting value of 1, so the
                                            // closing line of CallNpsd still reports a failure.
                                            return false;
                                          }
                                          *peRet = pfn(sDriverName.c_str(), sInfPathname.c_str(), sPort.c_str(), sComment.c_str(),
                                                       sLocation.c_str(), sPrinterName.c_str(), 1);
                                          return true;
                                        });
}

bool GetLanguagePath(CKvCiString *psLanguagePath) {
  // Without the switch, the disk set is taken to start in Glue's own folder.
  return FindFolder(g_sSwitchLanguagePath, "sLanguagePath", psLanguagePath, [](CKvCiString *psFolder) {
    if (IsFolderMissing(g_sGluePath, "g_sGluePath")) return false;
    *psFolder = g_sGluePath;
    return true;
  });
}

// Not built on FindFolder, because its switch gives a directory name below the language path and
// not a full path. The language path is thus needed in either case.
bool GetDriversPath(const CKvCiString &sLanguagePath, CKvCiString *psDriversPath) {
  if (IsFolderMissing(sLanguagePath, "sLanguagePath")) return false;
  if (psDriversPath == nullptr) {
    LOG_CHECK_FAILED("psDriversPath == 0");
    return false;
  }
  CKvCiString sLanguageDir;
  if (GetParameter(g_sCmdLine, g_sDriverName, g_sSwitchLanguageDir, &sLanguageDir) == false) {
    char szBuffer[MAX_PATH];
    // Reads sLanguage from the [intl] section of WIN.INI, with "enu" when the entry is missing.
    DWORD dwResult = GetProfileStringA("intl", "sLanguage", "enu", szBuffer, MAX_PATH);
    // The default is not empty, so a length of 0 means the entry is there without a value.
    if (LOG_CHECK(dwResult == 0)) return false;
    sLanguageDir = szBuffer;
    // Only the WIN.INI code is translated; a directory from the switch is used as given. Example:
    // "frc" becomes "fra", and below "D:\" the result is "D:\fra\".
    for (const LanguageFolder &tFolder : g_atLanguageFolders)
      if (sLanguageDir == tFolder.pszCode) {
        sLanguageDir = tFolder.pszFolder;
        break;
      }
  }
  return AcceptFolder(sLanguagePath + sLanguageDir, "sDriversPath", psDriversPath);
}

// A full path from its switch wins. Otherwise the drivers path is extended by a directory, which
// can be set by a switch of its own or else is g_sDirDrivers.
bool GetOsPath(const CKvCiString &sDriversPath, CKvCiString *psOsPath) {
  return FindFolder(g_sSwitchOsPath, "sOsPath", psOsPath, [&](CKvCiString *psFolder) {
    if (IsFolderMissing(sDriversPath, "sDriversPath")) return false;
    CKvCiString sDriversDir;
    if (GetParameter(g_sCmdLine, g_sDriverName, g_sSwitchDriversDir, &sDriversDir) == false) sDriversDir = g_sDirDrivers;
    *psFolder = sDriversPath + sDriversDir;
    return true;
  });
}

bool GetInfPath(const CKvCiString &sOsPath, CKvCiString *psInfPath) {
  return FindFolder(g_sSwitchInfPath, "sInfPath", psInfPath, [&](CKvCiString *psFolder) {
    if (IsFolderMissing(sOsPath, "sOsPath")) return false;
    CKvCiString sOsDir;
    // The system is looked at only when no directory was given, so the switch also works on a
    // version the cases below do not know.
    if (GetParameter(g_sCmdLine, g_sDriverName, g_sSwitchOsDir, &sOsDir) == false) {
      OsVersionType eOsVersion = GetOsVersion();
      switch (eOsVersion) {
        case OsVersionType_Win95:
        case OsVersionType_Win98:
        case OsVersionType_WinMe:
          sOsDir = g_sDirWin9xMe;
          break;
        case OsVersionType_WinNT4:
          sOsDir = g_sDirWinNt;
          break;
        case OsVersionType_Win2K:
          sOsDir = g_sDirWin2K;
          break;
        // Without a known system there is no folder to choose. Failing here lets Run go on if the
        // INF pathname was given separately.
        default:
          LOG_CHECK_FAILED("eOsVersion == OsVersionType_Unknown");
          return false;
      }
    }
    *psFolder = sOsPath + sOsDir;
    return true;
  });
}

bool GetInfPathname(const CKvCiString &sInfPath, CKvCiString *psInfPathname) {
  if (psInfPathname == nullptr) {
    LOG_CHECK_FAILED("psInfPathname == 0");
    return false;
  }
  CKvCiString sInfPathname;
  // With the switch the search is skipped and the INF folder may be empty; Run relies on this
  // after clearing sInfPath.
  if (GetParameter(g_sCmdLine, g_sDriverName, g_sSwitchInfPathname, &sInfPathname) == false) {
    if (IsFolderMissing(sInfPath, "sInfPath")) return false;
    CKvCiString sSearch = sInfPath + "*.inf";
    WIN32_FIND_DATAA tFindData;
    HANDLE hFindFile = FindFirstFileA(sSearch.c_str(), &tFindData);
    if (LOG_CHECK(hFindFile == INVALID_HANDLE_VALUE)) return false;
    do {
      // In a do-while loop, continue jumps to the condition, so FindNextFileA still moves on to
      // the next entry.
      if (tFindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      CKvCiString sCandidate = sInfPath + tFindData.cFileName;
      // The first INF that lists the driver wins, in whatever order the file system returns them.
      // Each candidate costs one load of npsdlib.
      if (NpsdInfHasDriver(sCandidate, g_sDriverName)) {
        sInfPathname = sCandidate;
        break;
      }
    } while (FindNextFileA(hFindFile, &tFindData));
    // Reached after a match as well as at the end of the list, since the loop is left with break
    // and not with return; a return inside it would leak the handle.
    FindClose(hFindFile);
  }
  if (IsFilePresent(sInfPathname) == false) {
    LOG_CHECK_FAILED("IsFilePresent( sInfPathname ) == false");
    return false;
  }
  // A pathname from the switch has not been looked into before this point. If the search found
  // nothing, the name is empty and ArgumentsGiven refuses it here at the latest.
  if (NpsdInfHasDriver(sInfPathname, g_sDriverName) == false) {
    LOG_CHECK_FAILED("NpsdInfHasDriver( sInfPathname, g_sDriverName ) == false");
    return false;
  }
  *psInfPathname = sInfPathname;
  return true;
}

bool MakeUniquePrinterName(const CKvCiString &sDriverName, CKvCiString *psUniquePrinterName) {
  if (LOG_CHECK(sDriverName.empty())) return false;
  if (psUniquePrinterName == nullptr) {
    LOG_CHECK_FAILED("psUniquePrinterName == 0");
    return false;
  }
  // Bounds the search: when npsdlib cannot be used, every candidate counts as taken, and a loop
  // without a limit would not end.
  const int nMaxAttempts = 20;
  int iAttempt;
  for (iAttempt = 0; iAttempt < nMaxAttempts; ++iAttempt) {
    CKvCiString sCandidate = sDriverName;
    // The number starts at 2: for "Tintline 460" the candidates are "Tintline 460", "Tintline 460
    // (2)" and so on up to "Tintline 460 (20)".
    if (iAttempt > 0) sCandidate += CGlueLog::FormatText(" (%d)", iAttempt + 1).c_str();
    if (NpsdIsPrinterNameUnique(sCandidate)) {
      *psUniquePrinterName = sCandidate;
      return true;
    }
  }
  LOG_CHECK_FAILED("iAttempt >= nMaxAttempts");
  return false;
}

namespace {

// The results are members and not locals of Run, so that InstallDriver can log how far a failed
// run came.
struct CInstallation {
  DWORD status = QLXGLUE_STATUS_CMDLINE_EMPTY;
  CKvCiString sLanguagePath, sDriversPath, sOsPath, sInfPath, sInfPathname, sPrinterName, sPort;

  // Before most steps, status is set to the code that a failure there shall leave; a return of
  // false then needs no further work. Moving a step means moving its status assignment too. True
  // is returned only after status has become QLXGLUE_STATUS_SUCCESS through the last plug-in.
  bool Run() {
    status = QLXGLUE_STATUS_CMDLINE_EMPTY;
    if (!IsRunStateSet()) return false;
    CKvCiString sRegKeyGlueDriver = GlueDriverKey();
    bool fWin2K = GetOsVersion() == OsVersionType_Win2K;
    // Written before LaunchKolt is called, so the value is in the driver key by the time the
    // plug-in step runs. On other systems the && skips the write and this check cannot fail.
    if (fWin2K && RegSetStringValue(sRegKeyGlueDriver, g_sSwitchCoRunKolt, "false") == false) {
      status = QLXGLUE_STATUS_REG_WRITE_FAILED;
      LOG_CHECK_FAILED("RegSetStringValue( sRegKeyGlueDriver, g_sSwitchCoRunKolt, \"false\" ) == false");
      return false;
    }

    DWORD error;
    // The plug-in's own code becomes the status of the run, so not-found and launch failures stay
    // distinct.
    if ((status = error = LaunchKolt(0)) != QLXGLUE_STATUS_SUCCESS) {
      LOG_CHECK_FAILED("(error = LaunchKolt()) != QLXGLUE_STATUS_SUCCESS");
      return false;
    }
    if ((status = error = LaunchZefra(0)) != QLXGLUE_STATUS_SUCCESS) {
      LOG_CHECK_FAILED("(error = LaunchZefra()) != QLXGLUE_STATUS_SUCCESS");
      return false;
    }

    // After KOLT and ZEFRA: what they wrote into the driver key counts.
    bool fLanguagePathSet = IsParameterSet(g_sCmdLine, g_sDriverName, g_sSwitchLanguagePath);
    bool fLanguageDirSet = IsParameterSet(g_sCmdLine, g_sDriverName, g_sSwitchLanguageDir);
    bool fDriversDirSet = IsParameterSet(g_sCmdLine, g_sDriverName, g_sSwitchDriversDir);
    bool fOsPathSet = IsParameterSet(g_sCmdLine, g_sDriverName, g_sSwitchOsPath);
    bool fOsDirSet = IsParameterSet(g_sCmdLine, g_sDriverName, g_sSwitchOsDir);
    bool fInfPathSet = IsParameterSet(g_sCmdLine, g_sDriverName, g_sSwitchInfPath);
    bool fInfPathnameSet = IsParameterSet(g_sCmdLine, g_sDriverName, g_sSwitchInfPathname);
    // Any of the three can replace the folders derived from the language path.
    const bool fLaterPathSet = fOsPathSet || fInfPathSet || fInfPathnameSet;

    status = QLXGLUE_STATUS_NO_LANGUAGE_PATH;
    if (!GetLanguagePath(&sLanguagePath)) {
      // LOG_CHECK hands back its condition and logs it when true. The branch is empty because the
      // status set above already fits a bad switch.
      if (LOG_CHECK(fLanguagePathSet == true)) {
      } else if (!fLaterPathSet) {
        LOG_CHECK_FAILED("(fOsPathSet == false) && (fInfPathSet == false) && (fInfPathnameSet == false)");
      } else {
        // The language path ends the run even when a later path is set; only the status differs,
        // to show that the default location failed.
        status = QLXGLUE_STATUS_NO_LOCATION;
        LOG_CHECK_FAILED("fLanguagePathSet == false");
      }
      return false;
    }

    status = QLXGLUE_STATUS_NO_DRIVERS_PATH;
    if (!GetDriversPath(sLanguagePath, &sDriversPath)) {
      // A language directory that was given but does not work is an error, even if a later path
      // would do without it.
      if (LOG_CHECK(fLanguageDirSet == true)) return false;
      if (!fLaterPathSet) {
        LOG_CHECK_FAILED("(fOsPathSet == false) && (fInfPathSet == false) && (fInfPathnameSet == false)");
        return false;
      }
      // Emptied so the next getter cannot build on it. Example with only the INF path switch set:
      // drivers path and OS path both fail and are cleared, then GetInfPath takes its folder from
      // the switch.
      sDriversPath.clear();
    }

    status = QLXGLUE_STATUS_NO_OS_PATH;
    if (!GetOsPath(sDriversPath, &sOsPath)) {
      if (LOG_CHECK((fDriversDirSet == true) || (fOsPathSet == true))) return false;
      // The OS path can be done without only if something after it is given; the INF path or the
      // INF pathname will do.
      if (LOG_CHECK((fInfPathSet == false) && (fInfPathnameSet == false))) return false;
      sOsPath.clear();
    }

    if (!GetInfPath(sOsPath, &sInfPath)) {
      // Tested first, so a wrong OS directory gets its own status even when the INF pathname is
      // given. The status from the step before is replaced in both branches.
      if (fOsDirSet == true) {
        status = QLXGLUE_STATUS_NO_OS_DIR;
        LOG_CHECK_FAILED("fOsDirSet == true");
        return false;
      }
      status = QLXGLUE_STATUS_NO_INF_PATH;
      if (LOG_CHECK(fInfPathSet == true)) return false;
      // Past this point the INF pathname is the one setting left that can still lead to an INF.
      if (LOG_CHECK(fInfPathnameSet == false)) return false;
      sInfPath.clear();
    }

    status = QLXGLUE_STATUS_NO_INF;
    if (!GetInfPathname(sInfPath, &sInfPathname)) {
      LOG_CHECK_FAILED("GetInfPathname( sInfPath, &sInfPathname ) == false");
      return false;
    }
    // Still under QLXGLUE_STATUS_NO_INF: running out of printer names is reported with the same
    // status as a missing INF.
    if (MakeUniquePrinterName(g_sDriverName, &sPrinterName) == false) {
      LOG_CHECK_FAILED("MakeUniquePrinterName( g_sDriverName, &sPrinterName ) == false");
      return false;
    }

    status = QLXGLUE_STATUS_CMDLINE_INVALID;
    // The port is looked for in the command line alone; unlike the folder lookups, no driver name
    // is passed. It is fetched after the INF steps, so a missing port shows up only once those
    // have succeeded.
    if (FindCmdLineVar(g_sCmdLine, g_sSwitchPort, &sPort) == false) {
      LOG_CHECK_FAILED("FindCmdLineVar( g_sCmdLine, g_sSwitchPort, &sPort ) == false");
      return false;
    }
    CKvCiString sPrinterComment = "This is the comment for the " + g_sDriverName;
    CKvCiString sPrinterLocation = "Printer on " + sPort;

    status = QLXGLUE_STATUS_INSTALL_FAILED;
    if (NpsdAddPrinter(g_sDriverName, sInfPathname, sPort, sPrinterComment, sPrinterLocation, sPrinterName) == false) {
      LOG_CHECK_FAILED(
          "NpsdAddPrinter( g_sDriverName, sInfPathname, sPort, sPrinterComment, sPrinterLocation, sPrinterName ) == false");
      return false;
    }

    // The printer has been added by now. The steps below record its name and run the last plug-in,
    // and a failure among them does not take the printer away again.
    status = QLXGLUE_STATUS_REG_WRITE_FAILED;
    if (RegSetStringValue(sRegKeyGlueDriver, g_sRegVnPrinterFriendlyName, sPrinterName) == false) {
      LOG_CHECK_FAILED("RegSetStringValue( sRegKeyGlueDriver, g_sRegVnPrinterFriendlyName, sPrinterName ) == false");
      return false;
    }
    // As with KOLT, the value has to be in place before the plug-in step that follows.
    if (fWin2K && RegSetStringValue(sRegKeyGlueDriver, g_sSwitchCoRunVird, "false") == false) {
      LOG_CHECK_FAILED("RegSetStringValue( sRegKeyGlueDriver, g_sSwitchCoRunVird, \"false\" ) == false");
      return false;
    }

    // On success this leaves status at 0, which InstallDriver returns as the outcome of the whole
    // run.
    if ((status = error = LaunchVird(0)) != QLXGLUE_STATUS_SUCCESS) {
      LOG_CHECK_FAILED("(error = LaunchVird()) != QLXGLUE_STATUS_SUCCESS");
      return false;
    }
    return true;
  }
};

}  // namespace

// Returns the status of the run and logs what it found in either case.
DWORD InstallDriver() {
  CInstallation tInstallation;
  if (!tInstallation.Run()) {
    g_Log.Print(0, "Error -- Launching Plug-ins with status = 0x%.8x", static_cast<unsigned>(tInstallation.status));
    // On failure the three plug-ins are started with the status instead of 0, including one whose
    // own failure ended the run. Their results are dropped, so they cannot replace the status
    // returned below.
    LaunchKolt(tInstallation.status);
    LaunchZefra(tInstallation.status);
    LaunchVird(tInstallation.status);
  }
  // Steps that were not reached appear as NULL. After a successful run NULL marks a folder that
  // was passed over because a later path was given.
  g_Log.Print(0, "\nLanguage Path = %s", OrNull(tInstallation.sLanguagePath));
  g_Log.Print(0, "Drivers Path = %s", OrNull(tInstallation.sDriversPath));
  g_Log.Print(0, "OS Path = %s", OrNull(tInstallation.sOsPath));
  g_Log.Print(0, "INF Path = %s", OrNull(tInstallation.sInfPath));
  g_Log.Print(0, "INF Pathname = %s", OrNull(tInstallation.sInfPathname));
  g_Log.Print(0, "Printer Name = %s", OrNull(tInstallation.sPrinterName));
  g_Log.Print(0, "Port = %s", OrNull(tInstallation.sPort));
  return tInstallation.status;
}
