// Glue's entry: the command line, the choice between installation and
// uninstallation, Glue's registry values, the status and the closing report.
#include "glue.h"

CKvCiString g_sCmdLine;
CKvCiString g_sDriverName;
CKvCiString g_sGluePath;
CKvCiString g_sDefaultPluginPath;

namespace {

enum GlueMode { GlueMode_None, GlueMode_Install, GlueMode_Uninstall };

const char *OrNull(const CKvCiString &s) { return s.empty() ? "NULL" : s.c_str(); }

// Removes a status left by an earlier run, so that nobody takes it for
// this run's outcome (the legacy plug-in waits for the fresh one).
void DropStaleStatus(const CKvCiString &sRegKeyGlueDriver) {
  HKEY hRegKey = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, sRegKeyGlueDriver.c_str(), 0, KEY_WRITE, &hRegKey) != ERROR_SUCCESS) return;
  RegDeleteValueA(hRegKey, g_sRegVnStatusCode.c_str());
  RegCloseKey(hRegKey);
}

// The driver name becomes a key that the installation writes and the
// uninstallation deletes with all its contents: it must name one key
// below the Glue key.
bool IsDriverNameOneKey() {
  if (g_sDriverName.empty() || g_sDriverName.find('\\') != CKvCiString::npos) {
    LOG_CHECK_FAILED("g_sDriverName.find( '\\\\' ) != CKvCiString::npos");
    return false;
  }
  return true;
}

struct GlueRun {
  DWORD status = QLXGLUE_STATUS_CMDLINE_EMPTY;
  GlueMode eMode = GlueMode_None;
  bool fStoreStatus = true;
  CKvCiString sGlueName;

  // One run of Glue: takes the command line (or the one a -kvregistry
  // key holds), decides between installing and uninstalling, checks the
  // driver name, records Glue's location and the command line under the
  // driver's key, finds the product's plug-in folder, then installs or
  // uninstalls. Returns with the status to store (or, with fStoreStatus
  // cleared, only to report).
  void Run(const char *lpszCmdLine, const char *pszProgram) {
    status = QLXGLUE_STATUS_CMDLINE_EMPTY;
    if (lpszCmdLine == nullptr) {
      LOG_CHECK_FAILED("lpszCmdLine == 0");
      return;
    }
    if (LOG_CHECK(*lpszCmdLine == '\0')) return;
    g_sCmdLine = lpszCmdLine;
    if (LOG_CHECK(g_sCmdLine.empty())) return;

    status = QLXGLUE_STATUS_REG_WRITE_FAILED;
    if (RegSetStringValue(g_sRegKeyGlue, g_sRegVnCmdLine, g_sCmdLine) == false) {
      LOG_CHECK_FAILED("RegSetStringValue( g_sRegKeyGlue, g_sRegVnCmdLine, g_sCmdLine ) == false");
      return;
    }

    CKvCiString sRegKeyCmdLine;
    if (FindCmdLineVar(g_sCmdLine, g_sSwitchKvRegistry, &sRegKeyCmdLine)) {
      status = QLXGLUE_STATUS_CMDLINE_INVALID;
      if (LOG_CHECK(sRegKeyCmdLine.empty())) return;
      status = QLXGLUE_STATUS_REG_READ_FAILED;
      if (RegGetStringValue(sRegKeyCmdLine, g_sRegVnCmdLine, &g_sCmdLine) == false) {
        LOG_CHECK_FAILED("RegGetStringValue( sRegKeyCmdLine, g_sRegVnCmdLine, &g_sCmdLine ) == false");
        return;
      }
      status = QLXGLUE_STATUS_CMDLINE_EMPTY;
      if (LOG_CHECK(g_sCmdLine.empty())) return;
    }

    // No driver is known yet: only the command line counts.
    bool fInstall = IsParameterSet(g_sCmdLine, "", g_sSwitchPrinterDriver) && IsParameterSet(g_sCmdLine, "", g_sSwitchProduct) &&
                    IsParameterSet(g_sCmdLine, "", g_sSwitchPort);
    bool fUninstall = IsParameterSet(g_sCmdLine, "", g_sSwitchUninstall);
    status = QLXGLUE_STATUS_CMDLINE_INVALID;
    if (LOG_CHECK((fInstall == true) && (fUninstall == true))) {
      fStoreStatus = false;
      return;
    }
    if (LOG_CHECK((fInstall == false) && (fUninstall == false))) return;
    if (fInstall) {
      eMode = GlueMode_Install;
      if (FindCmdLineVar(g_sCmdLine, g_sSwitchPrinterDriver, &g_sDriverName) == false) {
        LOG_CHECK_FAILED("FindCmdLineVar( g_sCmdLine, g_sSwitchPrinterDriver, &g_sDriverName ) == false");
        return;
      }
    } else {
      eMode = GlueMode_Uninstall;
      if (FindCmdLineVar(g_sCmdLine, g_sSwitchUninstall, &g_sDriverName) == false) {
        LOG_CHECK_FAILED("FindCmdLineVar( g_sCmdLine, g_sSwitchUninstall, &g_sDriverName ) == false");
        fStoreStatus = false;
        return;
      }
    }
    if (!IsDriverNameOneKey()) {
      // The status then goes to the Glue key, as for a run without a driver.
      g_sDriverName.clear();
      if (eMode == GlueMode_Uninstall) fStoreStatus = false;
      return;
    }

    status = QLXGLUE_STATUS_NO_LOCATION;
    CKvCiString sGluePathName;
    if (pszProgram == nullptr || GetFullPathName(pszProgram, &sGluePathName) == false) {
      LOG_CHECK_FAILED("GetFullPathName( __argv[0], &sGluePathName ) == false");
      return;
    }
    if (IsFilePresent(sGluePathName) == false) {
      LOG_CHECK_FAILED("IsFilePresent( sGluePathName ) == false");
      return;
    }
    if (GetPath(sGluePathName, &g_sGluePath) == false) {
      LOG_CHECK_FAILED("GetPath( sGluePathName, &g_sGluePath ) == false");
      return;
    }
    if (LOG_CHECK(g_sGluePath.empty())) return;
    if (IsFilePresent(g_sGluePath) == false) {
      LOG_CHECK_FAILED("IsFilePresent( g_sGluePath ) == false");
      return;
    }
    if (GetFilenameFromPathname(sGluePathName, &sGlueName) == false) {
      LOG_CHECK_FAILED("GetFilenameFromPathname( sGluePathName, &sGlueName ) == false");
      return;
    }

    CKvCiString sRegKeyGlueDriver = GlueDriverKey();
    DropStaleStatus(sRegKeyGlueDriver);
    status = QLXGLUE_STATUS_REG_WRITE_FAILED;
    if (RegSetStringValue(sRegKeyGlueDriver, g_sRegVnGluePath, g_sGluePath) == false) {
      LOG_CHECK_FAILED("RegSetStringValue( sRegKeyGlueDriver, g_sRegVnGluePath, g_sGluePath ) == false");
      return;
    }
    if (RegSetStringValue(sRegKeyGlueDriver, g_sRegVnGlueName, sGlueName) == false) {
      LOG_CHECK_FAILED("RegSetStringValue( sRegKeyGlueDriver, g_sRegVnGlueName, sGlueName ) == false");
      return;
    }
    if (RegSetStringValue(sRegKeyGlueDriver, g_sRegVnCmdLine, g_sCmdLine) == false) {
      LOG_CHECK_FAILED("RegSetStringValue( sRegKeyGlueDriver, g_sRegVnCmdLine, g_sCmdLine ) == false");
      return;
    }

    // A product switch on the line counts even with an empty value, which
    // then fails the run; only a line without the switch reads the
    // driver key.
    CKvCiString sProduct;
    if (g_sCmdLine.find(g_sSwitchProduct + "=") != CKvCiString::npos) {
      status = QLXGLUE_STATUS_CMDLINE_INVALID;
      if (FindCmdLineVar(g_sCmdLine, g_sSwitchProduct, &sProduct) == false) {
        LOG_CHECK_FAILED("FindCmdLineVar( g_sCmdLine, g_sSwitchProduct, &sProduct ) == false");
        return;
      }
      if (GetDefaultPluginPath(g_sGluePath, sProduct, &g_sDefaultPluginPath) == false) {
        LOG_CHECK_FAILED("GetDefaultPluginPath( g_sGluePath, sProduct, &g_sDefaultPluginPath ) == false");
        return;
      }
    } else if (RegGetStringValue(sRegKeyGlueDriver, g_sRegVnProduct, &sProduct, false) && !sProduct.empty()) {
      status = QLXGLUE_STATUS_REG_WRITE_FAILED;
      if (GetDefaultPluginPath(g_sGluePath, sProduct, &g_sDefaultPluginPath) == false) {
        LOG_CHECK_FAILED("GetDefaultPluginPath( g_sGluePath, sProduct, &g_sDefaultPluginPath ) == false");
        return;
      }
    }

    DWORD error;
    if (eMode == GlueMode_Install) {
      status = QLXGLUE_STATUS_REG_WRITE_FAILED;
      if (RegSetStringValue(sRegKeyGlueDriver, g_sRegVnProduct, sProduct) == false) {
        LOG_CHECK_FAILED("RegSetStringValue( sRegKeyGlueDriver, g_sRegVnProduct, sProduct ) == false");
        return;
      }
      status = error = InstallDriver();
      if (error != QLXGLUE_STATUS_SUCCESS) LOG_CHECK_FAILED("(error = InstallDriver()) != QLXGLUE_STATUS_SUCCESS");
      return;
    }
    status = error = UninstallDriver();
    if (error != QLXGLUE_STATUS_SUCCESS) LOG_CHECK_FAILED("(error = UninstallDriver()) != QLXGLUE_STATUS_SUCCESS");
    fStoreStatus = false;
  }
};

}  // namespace

CKvCiString GlueDriverKey() { return g_sRegKeyGlue + "\\" + g_sDriverName; }

bool IsRunStateSet() {
  if (LOG_CHECK(g_sCmdLine.empty())) return false;
  if (LOG_CHECK(g_sDriverName.empty())) return false;
  return true;
}

int GlueMain(const char *lpszCmdLine, const char *pszProgram) {
  g_Log.Open("qlxglue.log", 0, GlueLogFlag_Numbered);
  g_sCmdLine.clear();
  g_sDriverName.clear();
  g_sGluePath.clear();
  g_sDefaultPluginPath.clear();

  GlueRun tRun;
  tRun.Run(lpszCmdLine, pszProgram);

  // An uninstallation leaves no status: its driver key is normally gone.
  if (tRun.fStoreStatus && tRun.eMode != GlueMode_Uninstall)
    RegSetDwordValue(g_sDriverName.empty() ? g_sRegKeyGlue : GlueDriverKey(), g_sRegVnStatusCode, tRun.status, true);

  g_Log.Print(0, "\nGlue Path = %s", OrNull(g_sGluePath));
  g_Log.Print(0, "Glue Name = %s", OrNull(tRun.sGlueName));
  g_Log.Print(0, "Command Line = %s", OrNull(g_sCmdLine));
  g_Log.Print(0, "Driver Name = %s", OrNull(g_sDriverName));
  g_Log.Print(0, "Default Plug-in Path = %s", OrNull(g_sDefaultPluginPath));
  g_Log.Print(0, "Exiting Glue with status = %s", GlueStatusText(tRun.status).c_str());
  g_Log.Close();
  return 0;
}
