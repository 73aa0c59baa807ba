// Glue, the driver installer: installs a printer driver and adds a printer
// for it, or uninstalls a driver with its printers, files, INF files and
// registry entries; runs the plug-ins before and after; leaves its outcome
// as "StatusCode" in the registry and in its log.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "install_support.h"

// Outcomes of a run.
enum : DWORD {
  QLXGLUE_STATUS_SUCCESS = 0x0,
  QLXGLUE_STATUS_CMDLINE_EMPTY = 0x301,
  QLXGLUE_STATUS_CMDLINE_INVALID = 0x302,
  QLXGLUE_STATUS_REG_READ_FAILED = 0x401,
  QLXGLUE_STATUS_REG_WRITE_FAILED = 0x402,
  QLXGLUE_STATUS_NO_LOCATION = 0x501,
  QLXGLUE_STATUS_INSTALL_FAILED = 0x901,
  QLXGLUE_STATUS_UNINSTALL_FAILED = 0xD01,
  QLXGLUE_STATUS_KOLT_NOT_FOUND = 0x1001,
  QLXGLUE_STATUS_ZEFRA_NOT_FOUND = 0x1002,
  QLXGLUE_STATUS_VIRD_NOT_FOUND = 0x1003,
  QLXGLUE_STATUS_VIRU_NOT_FOUND = 0x1004,
  QLXGLUE_STATUS_KOLT_LAUNCH_FAILED = 0x1101,
  QLXGLUE_STATUS_ZEFRA_LAUNCH_FAILED = 0x1102,
  QLXGLUE_STATUS_VIRD_LAUNCH_FAILED = 0x1103,
  QLXGLUE_STATUS_VIRU_LAUNCH_FAILED = 0x1104,
  QLXGLUE_STATUS_NO_LANGUAGE_PATH = 0x2001,
  QLXGLUE_STATUS_NO_DRIVERS_PATH = 0x2002,
  QLXGLUE_STATUS_NO_OS_PATH = 0x2003,
  QLXGLUE_STATUS_NO_OS_DIR = 0x2004,
  QLXGLUE_STATUS_NO_INF_PATH = 0x2005,
  QLXGLUE_STATUS_NO_INF = 0x2006,
};

// The run's state, set by the entry point.
extern CKvCiString g_sCmdLine;            // the command line in force
extern CKvCiString g_sDriverName;         // driver to install or uninstall
extern CKvCiString g_sGluePath;           // Glue's folder, with its backslash
extern CKvCiString g_sDefaultPluginPath;  // Glue folder + util\<product 8.3>\, or empty

// The whole run: lpszCmdLine as the program received it, pszProgram the
// program's first argument. Always returns 0.
int GlueMain(const char *lpszCmdLine, const char *pszProgram);

// The closing block of the log for a status.
std::string GlueStatusText(DWORD status);

// The driver key below the Glue key.
CKvCiString GlueDriverKey();

// Whether the command line and the driver name a run works on are both
// there; logs the first one missing.
bool IsRunStateSet();

// Installation.
DWORD InstallDriver();
bool GetLanguagePath(CKvCiString *psLanguagePath);
bool GetDriversPath(const CKvCiString &sLanguagePath, CKvCiString *psDriversPath);
bool GetOsPath(const CKvCiString &sDriversPath, CKvCiString *psOsPath);
bool GetInfPath(const CKvCiString &sOsPath, CKvCiString *psInfPath);
bool GetInfPathname(const CKvCiString &sInfPath, CKvCiString *psInfPathname);
bool MakeUniquePrinterName(const CKvCiString &sDriverName, CKvCiString *psUniquePrinterName);
bool NpsdIsPrinterNameUnique(const CKvCiString &sPrinterName);
bool NpsdInfHasDriver(const CKvCiString &sInfPathname, const CKvCiString &sDriverName);
bool NpsdAddPrinter(const CKvCiString &sDriverName, const CKvCiString &sInfPathname, const CKvCiString &sPort,
                    const CKvCiString &sComment, const CKvCiString &sLocation, const CKvCiString &sPrinterName);
bool NpsdSetWindows95UtilPath(HMODULE hNpsdDll);

// Plug-ins. GlueError is 0 for a normal start, else the status of the
// failure being reported to them; then the result is always 0.
DWORD LaunchKolt(DWORD GlueError);
DWORD LaunchZefra(DWORD GlueError);
DWORD LaunchVird(DWORD GlueError);
DWORD LaunchViru(DWORD GlueError);
bool GetKoltPathname(CKvCiString *psKoltPathname);
bool GetZefraPathname(CKvCiString *psZefraPathname);
bool GetVirdPathname(CKvCiString *psVirdPathname);
bool GetViruPathname(CKvCiString *psViruPathname);
bool LaunchPlugin(const CKvCiString &sPathname, const CKvCiString &sCmdLine, DWORD GlueError,
                  const CKvCiString &sTimeoutValueName = CKvCiString());

// Uninstallation.
DWORD UninstallDriver();
bool BuildFileList(const char *pszzFileList, std::vector<CKvCiString> *pvFiles);
bool DeletePrinterDriver(const CKvCiString &sDriverName);
bool FindAndDeleteXnfFiles(const CKvCiString &sSearchCriteria, const CKvCiString &sSearchText);
bool CleanupInfDir(const CKvCiString &sDriverName);
bool CleanupRegistry(const CKvCiString &sDriverName);
bool DeleteDriverFiles(const std::vector<CKvCiString> &vDriverFiles, const std::vector<CKvCiString> &vOtherFiles);
