// plugprobe.exe: a stand-in for an installer plug-in. It appends its
// command line to a record file, may write the time-out value the plug-ins
// hand to Glue, and runs for a while. Settings come from "<program>.ini",
// section [probe]: record (default "<program>.txt"), timeoutvalue (a value
// name such as kolttimeout; none by default), timeout (seconds) and runms
// (how long to run).
#include <windows.h>

#include <stdio.h>

#include <string>

#include "install_support.h"

namespace {

std::string ProgramArgument() {
  const char *psz = GetCommandLineA();
  std::string sArgument;
  if (*psz == '"') {
    for (++psz; *psz && *psz != '"'; ++psz) sArgument += *psz;
  } else {
    for (; *psz && *psz != ' ' && *psz != '\t'; ++psz) sArgument += *psz;
  }
  return sArgument;
}

std::string Setting(const std::string &sIni, const char *pszKey, const std::string &sDefault) {
  char szValue[MAX_PATH];
  GetPrivateProfileStringA("probe", pszKey, sDefault.c_str(), szValue, MAX_PATH, sIni.c_str());
  return szValue;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::string sSelf = ProgramArgument();
  std::string sStem = sSelf;
  if (sStem.size() > 4 && CKvCiString(sStem.substr(sStem.size() - 4).c_str()) == ".exe") sStem.resize(sStem.size() - 4);
  std::string sIni = sStem + ".ini";

  std::string sRecord = Setting(sIni, "record", sStem + ".txt");
  if (FILE *pFile = fopen(sRecord.c_str(), "a")) {
    fprintf(pFile, "%s\n", GetCommandLineA());
    fclose(pFile);
  }

  std::string sTimeoutValue = Setting(sIni, "timeoutvalue", "");
  if (!sTimeoutValue.empty()) {
    CKvCiString sCmdLine = GetCommandLineA();
    CKvCiString sDriver;
    if (FindCmdLineVar(sCmdLine, g_sSwitchPrinterDriver, &sDriver) || FindCmdLineVar(sCmdLine, g_sSwitchUninstall, &sDriver)) {
      UINT nSeconds = GetPrivateProfileIntA("probe", "timeout", 0, sIni.c_str());
      RegSetDwordValue(g_sRegKeyGlue + "\\" + sDriver, sTimeoutValue.c_str(), nSeconds);
    }
  }

  UINT nRunMilliseconds = GetPrivateProfileIntA("probe", "runms", 0, sIni.c_str());
  if (nRunMilliseconds) Sleep(nRunMilliseconds);
  return 0;
}
