// Registry paths, value names, switch names, plug-in files and folders
// shared by the installer programs. Every source file gets its own copy;
// all copies hold the same values. Registry paths are below
// HKEY_LOCAL_MACHINE.
#pragma once

#include "ci_string.h"

// Keys.
const CKvCiString g_sRegKeySoftware = "SOFTWARE";
// Each path is built from the constant above it, so the order of these definitions matters. The
// last one comes out as "SOFTWARE\Tolvane\QLX\Glue\CoInstaller".
const CKvCiString g_sRegKeyCompany = g_sRegKeySoftware + "\\Tolvane";
const CKvCiString g_sRegKeyQlx = g_sRegKeyCompany + "\\QLX";
const CKvCiString g_sRegKeyGlue = g_sRegKeyQlx + "\\Glue";
const CKvCiString g_sRegKeyCoInstaller = g_sRegKeyGlue + "\\CoInstaller";

// Value names.
const CKvCiString g_sRegVnStatusCode = "StatusCode";
// Lookups in the registry ignore case, so the spelling here matters only for how a newly created
// value is shown.
const CKvCiString g_sRegVnCmdLine = "CmdLine";
const CKvCiString g_sRegVnGluePath = "GluePath";
const CKvCiString g_sRegVnGlueName = "GlueName";
const CKvCiString g_sRegVnProduct = "Product";
const CKvCiString g_sRegVnPort = "Port";
const CKvCiString g_sRegVnPrinterFriendlyName = "PrinterFriendlyName";
const CKvCiString g_sRegVnInfId = "InfID";
const CKvCiString g_sRegVnKoltTimeout = "kolttimeout";
const CKvCiString g_sRegVnZefraTimeout = "zefratimeout";

// Command-line switches.
const CKvCiString g_sSwitchPrinterDriver = "printerdriver";
// Switches are held without a leading slash or dash. Some differ from a value name only in case,
// and "product" compares equal to "Product" in this string type.
const CKvCiString g_sSwitchProduct = "product";
const CKvCiString g_sSwitchPort = "port";
const CKvCiString g_sSwitchKoltPathname = "koltpathname";
const CKvCiString g_sSwitchZefraPathname = "zefrapathname";
const CKvCiString g_sSwitchVirdPathname = "virdpathname";
const CKvCiString g_sSwitchRunKolt = "runkolt";
const CKvCiString g_sSwitchRunZefra = "runzefra";
const CKvCiString g_sSwitchRunVird = "runvird";
const CKvCiString g_sSwitchLanguagePath = "languagepath";
const CKvCiString g_sSwitchLanguageDir = "languagedir";
const CKvCiString g_sSwitchDriversDir = "driversdir";
const CKvCiString g_sSwitchOsPath = "ospath";
const CKvCiString g_sSwitchOsDir = "osdir";
const CKvCiString g_sSwitchInfPath = "infpath";
// Compare switches as whole words: "infpath" is the start of this one, and a search for "runkolt"
// also succeeds inside "corunkolt".
const CKvCiString g_sSwitchInfPathname = "infpathname";
const CKvCiString g_sSwitchCoRunKolt = "corunkolt";
const CKvCiString g_sSwitchCoRunVird = "corunvird";
const CKvCiString g_sSwitchUninstall = "uninstall";
const CKvCiString g_sSwitchViruPathname = "virupathname";
const CKvCiString g_sSwitchRunViru = "runviru";
const CKvCiString g_sSwitchInfCleanup = "infcleanup";
const CKvCiString g_sSwitchRegistryCleanup = "registrycleanup";
const CKvCiString g_sSwitchDriverFilesCleanup = "driverfilescleanup";
const CKvCiString g_sSwitchKvRegistry = "kvregistry";
const CKvCiString g_sSwitchStatusCode = "statuscode";

// Plug-in files and folders.
const CKvCiString g_sKoltFilename = "prepstep.exe";
// A bare file name; the folder has to be put in front.
const CKvCiString g_sZefraFilename = "compsweep.exe";
const CKvCiString g_sDirUtil = "util";
const CKvCiString g_sDirDrivers = "drivers";
// These folder names carry no separators, so code that joins them into a path must add the
// backslashes.
const CKvCiString g_sDirWin9xMe = "Win9x_ME";
const CKvCiString g_sDirWinNt = "Win_NT";
const CKvCiString g_sDirWin2K = "Win_2K";
