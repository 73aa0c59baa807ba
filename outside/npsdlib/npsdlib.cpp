// The printer-add DLL: judges whether an INF can install a driver, copies
// the driver files into the printer-driver directory (and the files of
// sections that [DestinationDirs] sends elsewhere, such as port drivers,
// into their folders), adds the driver and the printer through the spooler.
#include "npsdlib.h"

#include <winspool.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "inf_file.h"
#include "model_data.h"

namespace {

std::string g_sUtilPath;

int Refuse(int eResult, const std::string &sWhy) {
  OutputDebugStringA(("npsdlib: " + sWhy + "\n").c_str());
  return eResult;
}

bool Empty(const char *psz) { return psz == nullptr || *psz == '\0'; }

struct CopyName {
  std::string sName;
  std::string sFolder;  // the folder it goes to, ending in '\'; empty: the driver directory
};

struct DriverFile {
  std::string sName;    // name in its folder
  std::string sSource;  // full path on the disk
  std::string sFolder;  // as CopyName's
};

struct DriverPlan {
  std::string sDriverFile, sConfigFile, sDataFile, sHelpFile, sDefaultDataType;
  std::vector<CopyName> vCopyNames;  // the files the install section copies
  std::vector<DriverFile> vFiles;    // the same, found on the disk
  bool fNt = true;                   // an NT INF, else a Windows 9x one
};

std::string FolderOf(const std::string &sPathname) {
  size_t slash = sPathname.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : sPathname.substr(0, slash + 1);
}

// Whether the driver directory gets the file.
bool HasName(const std::vector<CopyName> &vNames, const std::string &sName) {
  for (const CopyName &tHeld : vNames)
    if (tHeld.sFolder.empty() && EqualNoCase(tHeld.sName, sName)) return true;
  return false;
}

bool HasFile(const DriverPlan &tPlan, const CopyName &tName) {
  for (const DriverFile &tFile : tPlan.vFiles)
    if (EqualNoCase(tFile.sName, tName.sName) && EqualNoCase(tFile.sFolder, tName.sFolder)) return true;
  return false;
}

// The folder a [DestinationDirs] entry ("dirid[,subdir]") names: 66000 the
// printer-driver directory (an empty folder), 10 the Windows folder, 11 the
// system folder, 12 the drivers folder (System32\drivers on NT, the system
// folder's IOSUBSYS on Windows 9x). False for another id, or a sub-folder
// that climbs out of its folder or names a drive.
bool DestinationFolder(const InfLine &tEntry, bool fNt, std::string *psFolder) {
  if (tEntry.values.empty() || tEntry.values.size() > 2) return false;
  const std::string &sId = tEntry.values[0];
  psFolder->clear();
  if (sId == "66000") return tEntry.values.size() == 1;
  char szFolder[MAX_PATH];
  UINT cch = 0;
  if (sId == "10")
    cch = GetWindowsDirectoryA(szFolder, MAX_PATH);
  else if (sId == "11" || sId == "12")
    cch = GetSystemDirectoryA(szFolder, MAX_PATH);
  else
    return false;
  if (cch == 0 || cch >= MAX_PATH) return false;
  std::string sFolder = szFolder;
  if (sId == "12") sFolder += fNt ? "\\drivers" : "\\IOSUBSYS";
  if (tEntry.values.size() == 2 && !tEntry.values[1].empty()) {
    const std::string &sSub = tEntry.values[1];
    if (sSub.find("..") != std::string::npos || sSub.find(':') != std::string::npos || sSub[0] == '\\') return false;
    sFolder += "\\" + sSub;
  }
  *psFolder = sFolder + "\\";
  return true;
}

// Reads what the INF says about the driver: its model, its install
// section and the files that section copies; 0 when the INF holds the
// driver in a form this DLL can install. Whether the files are on the disk
// is the add's concern (LocateFiles).
int ReadDriver(const CInfFile &tInf, const char *pszDriverName, const std::string &sWhere, DriverPlan *ptPlan) {
  const InfSection *ptVersion = tInf.Find("Version");
  if (ptVersion == nullptr) return Refuse(eNPSD_INF_UNSUPPORTED, sWhere + "no [Version] section");
  const InfLine *ptSignature = tInf.FindKey(*ptVersion, "Signature");
  if (ptSignature == nullptr || ptSignature->values.size() != 1)
    return Refuse(eNPSD_INF_UNSUPPORTED, sWhere + "no Signature in [Version]");
  if (EqualNoCase(ptSignature->values[0], "$Chicago$"))
    ptPlan->fNt = false;
  else if (!EqualNoCase(ptSignature->values[0], "$Windows NT$"))
    return Refuse(eNPSD_INF_UNSUPPORTED, sWhere + "signature " + ptSignature->values[0] + " is not understood");
  OSVERSIONINFOA tVersion = {};
  tVersion.dwOSVersionInfoSize = sizeof tVersion;
  if (!GetVersionExA(&tVersion)) return Refuse(eNPSD_INF_UNSUPPORTED, "the Windows version is unknown");
  if ((tVersion.dwPlatformId == VER_PLATFORM_WIN32_NT) != ptPlan->fNt)
    return Refuse(eNPSD_INF_UNSUPPORTED, sWhere + "the INF is for the other Windows family");
  const InfLine *ptClass = tInf.FindKey(*ptVersion, "Class");
  if (ptClass && (ptClass->values.size() != 1 || !EqualNoCase(ptClass->values[0], "Printer")))
    return Refuse(eNPSD_INF_UNSUPPORTED, sWhere + "not a printer INF");

  const InfSection *ptManufacturer = tInf.Find("Manufacturer");
  if (ptManufacturer == nullptr) return Refuse(eNPSD_INF_UNSUPPORTED, sWhere + "no [Manufacturer] section");
  std::string sInstallSection;
  for (const InfLine &tMaker : ptManufacturer->lines) {
    if (tMaker.values.size() != 1)
      return Refuse(eNPSD_INF_UNSUPPORTED,
                    sWhere + "line " + std::to_string(tMaker.lineNumber) + ": decorated model sections are not supported");
    const InfSection *ptModels = tInf.Find(tMaker.values[0]);
    if (ptModels == nullptr)
      return Refuse(eNPSD_INF_UNSUPPORTED, sWhere + "models section [" + tMaker.values[0] + "] is missing");
    for (const InfLine &tModel : ptModels->lines)
      if (EqualNoCase(tModel.key, pszDriverName) && !tModel.values.empty()) {
        sInstallSection = tModel.values[0];
        break;
      }
    if (!sInstallSection.empty()) break;
  }
  if (sInstallSection.empty()) return Refuse(eNPSD_NO_DRIVER, sWhere + "no model " + pszDriverName);

  const InfSection *ptInstall = tInf.Find(sInstallSection);
  if (ptInstall == nullptr) return Refuse(eNPSD_INF_UNSUPPORTED, sWhere + "install section [" + sInstallSection + "] is missing");
  std::vector<CopyName> &vCopyNames = ptPlan->vCopyNames;
  const InfSection *ptDestinations = tInf.Find("DestinationDirs");
  for (const InfLine &tLine : ptInstall->lines) {
    std::string sAt = sWhere + "line " + std::to_string(tLine.lineNumber) + ": ";
    if (EqualNoCase(tLine.key, "CopyFiles")) {
      for (const std::string &sValue : tLine.values) {
        if (sValue.empty()) continue;
        if (sValue[0] == '@') {
          vCopyNames.push_back(CopyName{sValue.substr(1), std::string()});
          continue;
        }
        const InfSection *ptFiles = tInf.Find(sValue);
        if (ptFiles == nullptr) return Refuse(eNPSD_INF_UNSUPPORTED, sAt + "file section [" + sValue + "] is missing");
        std::string sFolder;
        const InfLine *ptDestination = nullptr;
        if (ptDestinations) {
          ptDestination = tInf.FindKey(*ptDestinations, sValue);
          if (ptDestination == nullptr) ptDestination = tInf.FindKey(*ptDestinations, "DefaultDestDir");
        }
        if (ptDestination && !DestinationFolder(*ptDestination, ptPlan->fNt, &sFolder))
          return Refuse(eNPSD_INF_UNSUPPORTED,
                        sWhere + "line " + std::to_string(ptDestination->lineNumber) + ": destination is not supported");
        for (const InfLine &tFile : ptFiles->lines) {
          if (!tFile.key.empty() || tFile.values.empty() || tFile.values.size() > 2 || tFile.values[0].empty())
            return Refuse(eNPSD_INF_UNSUPPORTED,
                          sWhere + "line " + std::to_string(tFile.lineNumber) + ": file entry is not understood");
          if (tFile.values.size() == 2 && !tFile.values[1].empty() && !EqualNoCase(tFile.values[0], tFile.values[1]))
            return Refuse(eNPSD_INF_UNSUPPORTED,
                          sWhere + "line " + std::to_string(tFile.lineNumber) + ": renamed copies are not supported");
          vCopyNames.push_back(CopyName{tFile.values[0], sFolder});
        }
      }
      continue;
    }
    std::string *psTarget = nullptr;
    if (EqualNoCase(tLine.key, "DriverFile"))
      psTarget = &ptPlan->sDriverFile;
    else if (EqualNoCase(tLine.key, "ConfigFile"))
      psTarget = &ptPlan->sConfigFile;
    else if (EqualNoCase(tLine.key, "DataFile"))
      psTarget = &ptPlan->sDataFile;
    else if (EqualNoCase(tLine.key, "HelpFile"))
      psTarget = &ptPlan->sHelpFile;
    else if (EqualNoCase(tLine.key, "DefaultDataType"))
      psTarget = &ptPlan->sDefaultDataType;
    if (psTarget == nullptr)
      return Refuse(eNPSD_INF_UNSUPPORTED,
                    sAt + "directive " + (tLine.key.empty() ? tLine.values[0] : tLine.key) + " is not supported");
    if (tLine.values.size() != 1) return Refuse(eNPSD_INF_UNSUPPORTED, sAt + tLine.key + " takes one file");
    *psTarget = tLine.values[0];
  }
  if (ptPlan->sDriverFile.empty() || ptPlan->sConfigFile.empty() || ptPlan->sDataFile.empty())
    return Refuse(eNPSD_INF_UNSUPPORTED, sWhere + "[" + sInstallSection + "] needs DriverFile, ConfigFile and DataFile");
  for (const std::string *psRole : {&ptPlan->sDriverFile, &ptPlan->sConfigFile, &ptPlan->sDataFile, &ptPlan->sHelpFile})
    if (!psRole->empty() && !HasName(vCopyNames, *psRole))
      return Refuse(eNPSD_INF_UNSUPPORTED, sWhere + *psRole + " is named but not copied");
  return eSUCCESS;
}

// Finds every copied file on the disk, as [SourceDisksNames] and
// [SourceDisksFiles] place it; eNPSD_FILE_MISSING names the first that is
// not listed or not there.
int LocateFiles(const CInfFile &tInf, const char *pszInfPathname, const std::string &sWhere, DriverPlan *ptPlan) {
  const InfSection *ptSourceFiles = tInf.Find("SourceDisksFiles");
  const InfSection *ptSourceNames = tInf.Find("SourceDisksNames");
  if (ptSourceFiles == nullptr) return Refuse(eNPSD_FILE_MISSING, sWhere + "no [SourceDisksFiles] section");
  std::string sInfFolder = FolderOf(pszInfPathname);
  for (const CopyName &tName : ptPlan->vCopyNames) {
    const std::string &sName = tName.sName;
    if (HasFile(*ptPlan, tName)) continue;
    const InfLine *ptSource = tInf.FindKey(*ptSourceFiles, sName);
    if (ptSource == nullptr || ptSource->values.empty())
      return Refuse(eNPSD_FILE_MISSING, sWhere + sName + " is not listed in [SourceDisksFiles]");
    std::string sFolder = sInfFolder;
    if (ptSourceNames) {
      const InfLine *ptDisk = tInf.FindKey(*ptSourceNames, ptSource->values[0]);
      if (ptDisk == nullptr) return Refuse(eNPSD_INF_UNSUPPORTED, sWhere + "disk " + ptSource->values[0] + " is not described");
      if (ptDisk->values.size() >= 4 && !ptDisk->values[3].empty()) {
        std::string sPath = ptDisk->values[3];
        while (!sPath.empty() && sPath[0] == '\\') sPath.erase(0, 1);
        if (!sPath.empty()) sFolder += sPath + "\\";
      }
    }
    if (ptSource->values.size() >= 2 && !ptSource->values[1].empty()) sFolder += ptSource->values[1] + "\\";
    std::string sSource = sFolder + sName;
    DWORD dwAttributes = GetFileAttributesA(sSource.c_str());
    if (dwAttributes == INVALID_FILE_ATTRIBUTES || (dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
      return Refuse(eNPSD_FILE_MISSING, sWhere + sSource + " is missing");
    ptPlan->vFiles.push_back(DriverFile{sName, sSource, tName.sFolder});
  }
  return eSUCCESS;
}

// The data file is the model data every part of the driver reads: a file
// that does not open as model data would give a printer that adds fine and
// then reports no papers and nonsense extents, so the add stops here.
int CheckDataFile(const DriverPlan &tPlan, const std::string &sWhere) {
  for (const DriverFile &tFile : tPlan.vFiles) {
    if (!tFile.sFolder.empty() || !EqualNoCase(tFile.sName, tPlan.sDataFile)) continue;
    CDatFile tDat;
    HRESULT hr = tDat.Open(tFile.sSource.c_str(), FALSE, 0);
    if (hr != S_OK) {
      char szCode[16];
      snprintf(szCode, sizeof szCode, "0x%08X", static_cast<unsigned>(hr));
      return Refuse(eNPSD_DATA_DAMAGED, sWhere + tFile.sSource + " does not open as model data (" + szCode + ")");
    }
    return eSUCCESS;
  }
  return Refuse(eNPSD_FILE_MISSING, sWhere + "the data file " + tPlan.sDataFile + " is not among the copied files");
}

// Reads the INF and what it says about the driver; with fLocateFiles also
// finds the driver's files on the disk and checks its data file.
int PlanDriver(const char *pszDriverName, const char *pszInfPathname, bool fLocateFiles, DriverPlan *ptPlan) {
  CInfFile tInf;
  std::string sError;
  std::string sWhere = std::string(pszInfPathname) + ": ";
  if (!tInf.Load(pszInfPathname, &sError)) return Refuse(eNPSD_INF_UNREADABLE, sWhere + sError);
  int eResult = ReadDriver(tInf, pszDriverName, sWhere, ptPlan);
  if (eResult == eSUCCESS && fLocateFiles) eResult = LocateFiles(tInf, pszInfPathname, sWhere, ptPlan);
  if (eResult == eSUCCESS && fLocateFiles) eResult = CheckDataFile(*ptPlan, sWhere);
  return eResult;
}

bool ReadWholeFile(const std::string &sPathname, std::string *psContent) {
  HANDLE hFile = CreateFileA(sPathname.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  psContent->clear();
  char achBuffer[4096];
  DWORD cbRead = 0;
  bool fOk = true;
  while ((fOk = ReadFile(hFile, achBuffer, sizeof achBuffer, &cbRead, nullptr) != FALSE) && cbRead > 0)
    psContent->append(achBuffer, cbRead);
  CloseHandle(hFile);
  return fOk;
}

void DeleteFiles(const std::vector<std::string> &vPathnames) {
  for (const std::string &sPathname : vPathnames) DeleteFileA(sPathname.c_str());
}

// Keeps a copy of the INF in the Windows INF folder as the next oemN.inf,
// as the system's setup does for an INF from a disk; an oemN.inf that is
// the same INF already is kept instead of a second copy.
void KeepInfCopy(const char *pszInfPathname) {
  char szWindows[MAX_PATH];
  UINT cch = GetWindowsDirectoryA(szWindows, MAX_PATH);
  if (cch == 0 || cch >= MAX_PATH) return;
  std::string sInf;
  if (!ReadWholeFile(pszInfPathname, &sInf)) return;
  std::string sInfFolder = std::string(szWindows) + "\\INF\\";
  CreateDirectoryA(sInfFolder.c_str(), nullptr);
  for (int i = 0; i < 1000; ++i) {
    std::string sCopy = sInfFolder + "oem" + std::to_string(i) + ".inf";
    if (GetFileAttributesA(sCopy.c_str()) != INVALID_FILE_ATTRIBUTES) {
      std::string sKept;
      if (ReadWholeFile(sCopy, &sKept) && sKept == sInf) return;
      continue;
    }
    CopyFileA(pszInfPathname, sCopy.c_str(), TRUE);
    return;
  }
}

}  // namespace

extern "C" {

int INPW_printerNameIsUnique(const char *pszPrinterName) {
  if (Empty(pszPrinterName)) return Refuse(eNPSD_BAD_ARGUMENT, "no printer name");
  DWORD cbNeeded = 0;
  DWORD nPrinters = 0;
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &cbNeeded, &nPrinters) &&
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return Refuse(eNPSD_SPOOLER_FAILED, "the printers cannot be listed");
  if (cbNeeded == 0) return eSUCCESS;
  std::vector<BYTE> vBuffer(cbNeeded);
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, vBuffer.data(), cbNeeded, &cbNeeded, &nPrinters))
    return Refuse(eNPSD_SPOOLER_FAILED, "the printers cannot be listed");
  const PRINTER_INFO_2A *ptInfo = reinterpret_cast<const PRINTER_INFO_2A *>(vBuffer.data());
  for (DWORD i = 0; i < nPrinters; ++i)
    if (ptInfo[i].pPrinterName && EqualNoCase(ptInfo[i].pPrinterName, pszPrinterName)) return eNPSD_NAME_TAKEN;
  return eSUCCESS;
}

int INPW_InfHasDriver(const char *pszDriverName, const char *pszInfPathname) {
  if (Empty(pszDriverName) || Empty(pszInfPathname)) return Refuse(eNPSD_BAD_ARGUMENT, "no driver name or INF");
  DriverPlan tPlan;
  return PlanDriver(pszDriverName, pszInfPathname, false, &tPlan);
}

int INPW_addPrinter(const char *pszDriverName, const char *pszInfPathname, const char *pszPort, const char *pszComment,
                    const char *pszLocation, const char *pszPrinterName, int nFlags) {
  if (Empty(pszDriverName) || Empty(pszInfPathname) || Empty(pszPort) || Empty(pszPrinterName) || pszComment == nullptr ||
      pszLocation == nullptr)
    return Refuse(eNPSD_BAD_ARGUMENT, "a printer needs a driver, an INF, a port and a name");
  if (nFlags != NPSD_ADD_DRIVER_AND_PRINTER) return Refuse(eNPSD_BAD_ARGUMENT, "flags " + std::to_string(nFlags) + " unknown");
  int eResult = INPW_printerNameIsUnique(pszPrinterName);
  if (eResult != eSUCCESS) return Refuse(eResult, std::string("printer ") + pszPrinterName + " exists");

  DriverPlan tPlan;
  if ((eResult = PlanDriver(pszDriverName, pszInfPathname, true, &tPlan)) != eSUCCESS) return eResult;

  char szDriverDirectory[MAX_PATH];
  DWORD cbNeeded = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(szDriverDirectory), sizeof szDriverDirectory,
                                  &cbNeeded))
    return Refuse(eNPSD_DRIVER_FAILED, "no printer-driver directory");
  std::string sDirectory = szDriverDirectory;
  if (!sDirectory.empty() && sDirectory.back() != '\\') sDirectory += '\\';
  // The files are staged in the driver directory for the spooler. A
  // failure before the spooler took the driver removes the copies this
  // call made (a file that was there before is left as it is).
  std::vector<std::string> vStaged, vStagedNew;
  for (const DriverFile &tFile : tPlan.vFiles) {
    if (!tFile.sFolder.empty()) continue;
    std::string sTarget = sDirectory + tFile.sName;
    bool fWasThere = GetFileAttributesA(sTarget.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!CopyFileA(tFile.sSource.c_str(), sTarget.c_str(), FALSE)) {
      DeleteFiles(vStagedNew);
      return Refuse(eNPSD_COPY_FAILED, "cannot copy " + tFile.sSource + " to " + sTarget);
    }
    vStaged.push_back(sTarget);
    if (!fWasThere) vStagedNew.push_back(sTarget);
  }

  // The files that go elsewhere (port drivers in the system's folders) are
  // the machine's, not the driver's: copied in place, and no dependent
  // files of the driver. A failure takes back what this call made.
  std::vector<std::string> vPlacedNew;
  for (const DriverFile &tFile : tPlan.vFiles) {
    if (tFile.sFolder.empty()) continue;
    std::string sTarget = tFile.sFolder + tFile.sName;
    bool fWasThere = GetFileAttributesA(sTarget.c_str()) != INVALID_FILE_ATTRIBUTES;
    // The folder and those above it, as setup makes a destination.
    for (size_t at = tFile.sFolder.find('\\', 3); at != std::string::npos; at = tFile.sFolder.find('\\', at + 1))
      CreateDirectoryA(tFile.sFolder.substr(0, at).c_str(), nullptr);
    if (!CopyFileA(tFile.sSource.c_str(), sTarget.c_str(), FALSE)) {
      DeleteFiles(vStagedNew);
      DeleteFiles(vPlacedNew);
      return Refuse(eNPSD_COPY_FAILED,
                    "cannot copy " + tFile.sSource + " to " + sTarget + " (error " + std::to_string(GetLastError()) + ")");
    }
    if (!fWasThere) vPlacedNew.push_back(sTarget);
  }

  std::string sDependent;
  for (const DriverFile &tFile : tPlan.vFiles) {
    if (!tFile.sFolder.empty()) continue;
    if (EqualNoCase(tFile.sName, tPlan.sDriverFile) || EqualNoCase(tFile.sName, tPlan.sConfigFile) ||
        EqualNoCase(tFile.sName, tPlan.sDataFile) || EqualNoCase(tFile.sName, tPlan.sHelpFile))
      continue;
    sDependent += sDirectory + tFile.sName;
    sDependent += '\0';
  }
  sDependent += '\0';
  std::string sDriverPath = sDirectory + tPlan.sDriverFile;
  std::string sConfigPath = sDirectory + tPlan.sConfigFile;
  std::string sDataPath = sDirectory + tPlan.sDataFile;
  std::string sHelpPath = tPlan.sHelpFile.empty() ? std::string() : sDirectory + tPlan.sHelpFile;
  std::string sDriverName = pszDriverName;

  OSVERSIONINFOA tVersion = {};
  tVersion.dwOSVersionInfoSize = sizeof tVersion;
  GetVersionExA(&tVersion);
  bool fNtSystem = tVersion.dwPlatformId == VER_PLATFORM_WIN32_NT;

  DRIVER_INFO_3A tDriver = {};
  tDriver.cVersion = !fNtSystem ? 0 : tVersion.dwMajorVersion >= 5 ? 3 : 2;
  tDriver.pName = sDriverName.data();
  tDriver.pEnvironment = nullptr;
  tDriver.pDriverPath = sDriverPath.data();
  tDriver.pDataFile = sDataPath.data();
  tDriver.pConfigFile = sConfigPath.data();
  tDriver.pHelpFile = sHelpPath.empty() ? nullptr : sHelpPath.data();
  tDriver.pDependentFiles = sDependent.data();
  tDriver.pMonitorName = nullptr;
  tDriver.pDefaultDataType = tPlan.sDefaultDataType.empty() ? nullptr : tPlan.sDefaultDataType.data();
  if (!AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&tDriver))) {
    DWORD dwError = GetLastError();
    DeleteFiles(vStagedNew);
    DeleteFiles(vPlacedNew);
    return Refuse(eNPSD_DRIVER_FAILED, "the spooler refused driver " + sDriverName + " (error " + std::to_string(dwError) + ")");
  }
  KeepInfCopy(pszInfPathname);
  // Windows NT keeps a driver's files in a folder of its version below the
  // driver directory: from here on the staged copies are debris, whether
  // the printer is added or not. On Windows 9x the driver directory is the
  // driver's own folder and the copies are the driver.
  if (fNtSystem) DeleteFiles(vStaged);

  std::string sPrinterName = pszPrinterName;
  std::string sPort = pszPort;
  std::string sComment = pszComment;
  std::string sLocation = pszLocation;
  std::string sProcessor = "WinPrint";
  std::string sDatatype = "RAW";
  PRINTER_INFO_2A tPrinter = {};
  tPrinter.pPrinterName = sPrinterName.data();
  tPrinter.pPortName = sPort.data();
  tPrinter.pDriverName = sDriverName.data();
  tPrinter.pComment = sComment.data();
  tPrinter.pLocation = sLocation.data();
  tPrinter.pPrintProcessor = sProcessor.data();
  tPrinter.pDatatype = sDatatype.data();
  tPrinter.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE hPrinter = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&tPrinter));
  if (hPrinter == nullptr)
    return Refuse(eNPSD_PRINTER_FAILED, "the spooler refused printer " + sPrinterName + " on " + sPort + " (error " +
                                            std::to_string(GetLastError()) + ")");
  ClosePrinter(hPrinter);
  return eSUCCESS;
}

int INPW_setUtilDllPath(const char *pszUtilPath) {
  if (Empty(pszUtilPath)) return Refuse(eNPSD_BAD_ARGUMENT, "no support-DLL folder");
  DWORD dwAttributes = GetFileAttributesA(pszUtilPath);
  if (dwAttributes == INVALID_FILE_ATTRIBUTES || !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return Refuse(eNPSD_FILE_MISSING, std::string("support-DLL folder ") + pszUtilPath + " is missing");
  g_sUtilPath = pszUtilPath;
  return eSUCCESS;
}

}  // extern "C"
