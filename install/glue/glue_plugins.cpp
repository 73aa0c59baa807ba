// The plug-ins Glue starts with its own command line: KOLT and ZEFRA, which
// it waits for, and VIRD and VIRU, which it does not.
#include "glue.h"

namespace {

// One row of data per plug-in lets the same lookup and launch code serve all four. LaunchOnePlugin
// reads the run switch, has GetPluginPathname find the executable, then hands it to LaunchPlugin,
// which creates the process and may wait for it. These steps read g_sCmdLine, g_sDriverName and
// the path globals, so those must be filled before a Launch call.
struct PluginInfo {
  const char *pszUpper;  // KOLT
  const char *pszCamel;  // Kolt
  const CKvCiString &sPathSwitch;
  const CKvCiString &sRunSwitch;
  const CKvCiString *psDefaultFilename;   // in the default plug-in folder, or none
  const CKvCiString *psTimeoutValueName;  // waited for, or not
  // Used only in the log text of a failed launch, and only when psTimeoutValueName is set, so the
  // two are given or left null together.
  const char *pszTimeoutConstant;
  DWORD statusNotFound;
  DWORD statusLaunchFailed;
};

const PluginInfo g_tKolt = {"KOLT",
                            "Kolt",
                            g_sSwitchKoltPathname,
                            g_sSwitchRunKolt,
                            &g_sKoltFilename,
                            &g_sRegVnKoltTimeout,
                            "g_sRegVnKoltTimeout",
                            QLXGLUE_STATUS_KOLT_NOT_FOUND,
                            QLXGLUE_STATUS_KOLT_LAUNCH_FAILED};
const PluginInfo g_tZefra = {"ZEFRA",
                             "Zefra",
                             g_sSwitchZefraPathname,
                             g_sSwitchRunZefra,
                             &g_sZefraFilename,
                             &g_sRegVnZefraTimeout,
                             "g_sRegVnZefraTimeout",
                             QLXGLUE_STATUS_ZEFRA_NOT_FOUND,
                             QLXGLUE_STATUS_ZEFRA_LAUNCH_FAILED};
const PluginInfo g_tVird = {"VIRD",
                            "Vird",
                            g_sSwitchVirdPathname,
                            g_sSwitchRunVird,
                            nullptr,
                            nullptr,
                            nullptr,
                            QLXGLUE_STATUS_VIRD_NOT_FOUND,
                            QLXGLUE_STATUS_VIRD_LAUNCH_FAILED};
const PluginInfo g_tViru = {"VIRU",
                            "Viru",
                            g_sSwitchViruPathname,
                            g_sSwitchRunViru,
                            nullptr,
                            nullptr,
                            nullptr,
                            QLXGLUE_STATUS_VIRU_NOT_FOUND,
                            QLXGLUE_STATUS_VIRU_LAUNCH_FAILED};

void LogCheck(const char *pszFile, int nLine, const std::string &sText) {
  g_Log.Error(0, pszFile, nLine, "Error --> %s", sText.c_str());
}
// A macro, so that __FILE__ and __LINE__ name the failed check and not LogCheck.
#define LOG_CHECK_TEXT(text) LogCheck(__FILE__, __LINE__, text)

// Writes *psPathname only on success, when the file is present; on failure the caller's string
// keeps its old value.
bool GetPluginPathname(const PluginInfo &tPlugin, CKvCiString *psPathname) {
  // Only for log texts: "Kolt" gives "sKoltPathname".
  const std::string sVariable = std::string("s") + tPlugin.pszCamel + "Pathname";
  if (psPathname == nullptr) {
    LOG_CHECK_TEXT("p" + sVariable + " == 0");
    return false;
  }
  CKvCiString sPathname;
  if (tPlugin.psDefaultFilename == nullptr) {
    // Found only through its switch.
    if (GetParameter(g_sCmdLine, g_sDriverName, tPlugin.sPathSwitch, &sPathname) == false) {
      LOG_CHECK_TEXT(std::string("GetParameter( g_sCmdLine, g_sDriverName, g_sSwitch") + tPlugin.pszCamel + "Pathname, &" +
                     sVariable + " ) == false");
      return false;
    }
  } else if (GetParameter(g_sCmdLine, g_sDriverName, tPlugin.sPathSwitch, &sPathname) == false) {
    if (LOG_CHECK(g_sGluePath.empty())) return false;
    // Filled only once a product is known; without one the fallback ends here, as if the plug-in
    // were not found.
    if (LOG_CHECK(g_sDefaultPluginPath.empty())) return false;
    // No separator is added, so the default path has to end with one.
    sPathname = g_sDefaultPluginPath + *tPlugin.psDefaultFilename;
  }
  if (IsFilePresent(sPathname) == false) {
    LOG_CHECK_TEXT("IsFilePresent( " + sVariable + " ) == false");
    return false;
  }
  *psPathname = sPathname;
  return true;
}

// GlueError is 0 while nothing has failed. With any other value each path returns
// QLXGLUE_STATUS_SUCCESS, so a plug-in's own launch trouble is only logged.
DWORD LaunchOnePlugin(const PluginInfo &tPlugin, DWORD GlueError) {
  DWORD result = QLXGLUE_STATUS_SUCCESS;
  bool fPathnameSet = IsParameterSet(g_sCmdLine, g_sDriverName, tPlugin.sPathSwitch);

  bool fSkip = false;
  if (IsParameterSet(g_sCmdLine, g_sDriverName, tPlugin.sRunSwitch)) {
    // Returned only if the switch's value can't be read; the later returns set their own status.
    if (GlueError == 0) result = QLXGLUE_STATUS_CMDLINE_INVALID;
    CKvCiString sRun;
    if (GetParameter(g_sCmdLine, g_sDriverName, tPlugin.sRunSwitch, &sRun) == false) {
      LOG_CHECK_TEXT(std::string("GetParameter( g_sCmdLine, g_sDriverName, g_sSwitchRun") + tPlugin.pszCamel + ", &sRun" +
                     tPlugin.pszCamel + " ) == false");
      return result;
    }
    // Only "false" skips the plug-in; a value such as "0" still runs it.
    fSkip = (sRun == "false");
  }

  CKvCiString sPathname;
  // The lookup comes before the skip is honoured, so a skipped plug-in can still log a failed
  // lookup, yet returns success.
  if (GetPluginPathname(tPlugin, &sPathname)) {
    if (fSkip) return QLXGLUE_STATUS_SUCCESS;
    result = GlueError == 0 ? tPlugin.statusLaunchFailed : QLXGLUE_STATUS_SUCCESS;
    g_Log.Print(0, "Launching %s plug-in...", tPlugin.pszUpper);
    bool fLaunched = tPlugin.psTimeoutValueName ? LaunchPlugin(sPathname, g_sCmdLine, GlueError, *tPlugin.psTimeoutValueName)
                                                : LaunchPlugin(sPathname, g_sCmdLine, GlueError);
    if (fLaunched) {
      g_Log.Print(0, "Done with %s plug-in", tPlugin.pszUpper);
      result = QLXGLUE_STATUS_SUCCESS;
    } else if (tPlugin.psTimeoutValueName) {
      LOG_CHECK_TEXT(std::string("LaunchPlugin( s") + tPlugin.pszCamel + "Pathname, g_sCmdLine, GlueError, " +
                     tPlugin.pszTimeoutConstant + " ) == false");
    } else {
      LOG_CHECK_TEXT(std::string("LaunchPlugin( s") + tPlugin.pszCamel + "Pathname, g_sCmdLine, GlueError ) == false");
    }
    return result;
  }

  if (fSkip) return QLXGLUE_STATUS_SUCCESS;
  if (!fPathnameSet) return QLXGLUE_STATUS_SUCCESS;  // not installed: simply not run
  LOG_CHECK_TEXT(std::string("f") + tPlugin.pszCamel + "PathnameSet == true");
  // Reached only when the pathname was set explicitly but led to no present file.
  return GlueError == 0 ? tPlugin.statusNotFound : QLXGLUE_STATUS_SUCCESS;
}

// Returns false so that a caller can log and fail in one return statement.
bool LaunchFailed() {
  g_Log.Print(0, "   Error");
  return false;
}

}  // namespace

DWORD LaunchKolt(DWORD GlueError) { return LaunchOnePlugin(g_tKolt, GlueError); }
DWORD LaunchZefra(DWORD GlueError) { return LaunchOnePlugin(g_tZefra, GlueError); }
DWORD LaunchVird(DWORD GlueError) { return LaunchOnePlugin(g_tVird, GlueError); }
DWORD LaunchViru(DWORD GlueError) { return LaunchOnePlugin(g_tViru, GlueError); }

bool GetKoltPathname(CKvCiString *psKoltPathname) { return GetPluginPathname(g_tKolt, psKoltPathname); }
bool GetZefraPathname(CKvCiString *psZefraPathname) { return GetPluginPathname(g_tZefra, psZefraPathname); }
bool GetVirdPathname(CKvCiString *psVirdPathname) { return GetPluginPathname(g_tVird, psVirdPathname); }
bool GetViruPathname(CKvCiString *psViruPathname) { return GetPluginPathname(g_tViru, psViruPathname); }

// True means that the process was created and no wait failed; the exit code is not read. With an
// empty sTimeoutValueName it returns right after the start.
bool LaunchPlugin(const CKvCiString &sPathname, const CKvCiString &sCmdLine, DWORD GlueError,
                  const CKvCiString &sTimeoutValueName) {
  if (LOG_CHECK(sPathname.empty())) return LaunchFailed();
  // The quotes keep a path with spaces together as the child's first argument.
  CKvCiString sChildCmdLine = "\"" + sPathname + "\" " + sCmdLine;
  // Tells the plug-in of the earlier failure: a GlueError of 5 is appended as 0x00000005.
  if (GlueError != 0)
    sChildCmdLine += " -" + g_sSwitchStatusCode + "=" + CGlueLog::FormatText("0x%.8x", static_cast<unsigned>(GlueError)).c_str();
  g_Log.Print(0, "   %s", sChildCmdLine.c_str());

  // CreateProcessA takes a non-const command line, hence the writable copy; the + 1 takes in the
  // terminating zero.
  std::vector<char> vCmdLine(sChildCmdLine.c_str(), sChildCmdLine.c_str() + sChildCmdLine.length() + 1);
  char *pszCmdLine = vCmdLine.data();
  if (pszCmdLine == nullptr) {
    LOG_CHECK_FAILED("pszCmdLine == 0");
    return LaunchFailed();
  }

  STARTUPINFOA tStartupInfo = {};
  tStartupInfo.cb = sizeof tStartupInfo;
  PROCESS_INFORMATION tProcessInfo = {};
  BOOL fCreate =
      CreateProcessA(sPathname.c_str(), pszCmdLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &tStartupInfo, &tProcessInfo);
  if (LOG_CHECK(fCreate == FALSE)) return LaunchFailed();
  // Closing the handle does not stop the thread. The process handle stays open for the waits and
  // is closed at the end.
  CloseHandle(tProcessInfo.hThread);

  bool fOk = true;
  if (!sTimeoutValueName.empty()) {
    // A plug-in that ends within this second never has its timeout value read.
    DWORD dwWaitResult = WaitForSingleObject(tProcessInfo.hProcess, 1000);
    if (dwWaitResult == WAIT_TIMEOUT) {
      // Still running: the plug-in tells within its first second how long
      // it may take.
      CKvCiString sRegKeyGlueDriver = GlueDriverKey();
      DWORD dwSeconds = 0;
      // Without a readable value the wait is 12 seconds.
      if (RegRetryGetDwordValue(sRegKeyGlueDriver, sTimeoutValueName, &dwSeconds, 3, 2000) == false) dwSeconds = 12;
      // Removed once read, so that a later launch does not take it for its own.
      RegDeleteValue(sRegKeyGlueDriver, sTimeoutValueName, true);
      DWORD dwTimeout = INFINITE;
      // Zero seconds means waiting without limit. The bound keeps the product within a DWORD:
      // 4294968 * 1000 would wrap round to 704 ms. Larger values get INFINITE - 1, the longest
      // finite wait.
      if (dwSeconds != 0) dwTimeout = dwSeconds < (INFINITE - 1) / 1000 ? dwSeconds * 1000 : INFINITE - 1;
      g_Log.Print(0, "   Waiting...");
      dwWaitResult = WaitForSingleObject(tProcessInfo.hProcess, dwTimeout);
      // Running out of time is only a warning: the plug-in keeps running and the launch still
      // counts as done.
      if (dwWaitResult == WAIT_TIMEOUT) g_Log.Print(0, "   Warning: %d seconds elapsed", static_cast<int>(dwSeconds));
      if (dwWaitResult != WAIT_FAILED) g_Log.Print(0, "   Done");
    }
    // Covers both waits, since a failed first one skips the block above.
    if (LOG_CHECK(dwWaitResult == WAIT_FAILED)) {
      fOk = LaunchFailed();
    }
  }
  CloseHandle(tProcessInfo.hProcess);
  return fOk;
}
