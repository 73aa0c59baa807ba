// Command-line, path, folder, OS-version and file utilities of the
// installers. Every failed check is logged; output arguments may be the
// same string as an input.
#pragma once

#include <windows.h>

#include "ci_string.h"

enum OsVersionType {
  OsVersionType_Win95 = 0,
  OsVersionType_Win98 = 1,
  OsVersionType_WinMe = 2,
  OsVersionType_WinNT4 = 3,
  OsVersionType_Win2K = 4,
  OsVersionType_Unknown = 5,
};

// The value after "key=" on the command line, in the form -name=value or
// -p -v name=value; a value may hold blanks and dashes up to the dash of
// the next switch.
bool FindCmdLineVar(const CKvCiString &sCmdLine, const CKvCiString &sKey, CKvCiString *psValue);
// The command line's value, else the REG_SZ value of that name in the
// driver's key below the Glue key. An empty answer fails.
bool GetParameter(const CKvCiString &sCmdLine, const CKvCiString &sDriverName, const CKvCiString &sParameterName,
                  CKvCiString *psParameterValue);
bool IsParameterSet(const CKvCiString &sCmdLine, const CKvCiString &sDriverName, const CKvCiString &sParameterName);

bool IsFilePresent(const CKvCiString &sPathname);
bool IsTextInFile(const CKvCiString &sPathname, const CKvCiString &sText);
bool GetFullPathName(const CKvCiString &sFilename, CKvCiString *psPathname);
bool GetPath(const CKvCiString &sPathname, CKvCiString *psPath);
bool GetFilenameFromPathname(const CKvCiString &sPathname, CKvCiString *psFilename);
bool GetWindowsPath(CKvCiString *psWindowsPath);
bool GetSystemPath(CKvCiString *psSystemPath);
bool GetWindowsInfPath(CKvCiString *psWindowsInfPath);
// Glue folder + "util\" + the product's 8.3 name + "\".
bool GetDefaultPluginPath(const CKvCiString &sGluePath, const CKvCiString &sProduct, CKvCiString *psDefaultPluginPath);
OsVersionType GetOsVersion();

bool ForceDeleteFile(const CKvCiString &sPathname);
bool DeleteDrvDataFiles();
// Deletes every file matching the mask (a path with wildcards) whose
// content holds the text.
bool FindAndDeleteFiles(const CKvCiString &sSearchCriteria, const CKvCiString &sSearchText);
// The search behind FindAndDeleteFiles and the INF cleanup, without their
// argument checks and closing log line; with fPnfTwin each deleted file's
// .pnf twin goes too. Fails when the mask's folder cannot be listed.
bool DeleteFilesHoldingText(const CKvCiString &sSearchCriteria, const CKvCiString &sSearchText, bool fPnfTwin);
