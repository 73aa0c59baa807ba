/*
 * Sets up a test machine and runs Glue on it inside the test process. A test first puts files,
 * plug-ins, printers and registry values on the machine, then calls RunGlue or a single Glue
 * function, and last reads back the log, the spooler and the registry. The helpers work through m
 * or through ordinary Windows calls. The machine in m and the global log g_Log are shared state:
 * the log has to be closed before its machine is destroyed.
 */
#include "glue_fixture.h"

#include "dat_builder.h"

#include "crlf_text.h"
#include "module_fixtures.h"

#include <fstream>
#include <sstream>

namespace {

quiv::testing::TestMachine::Options MachineOptions(GlueOptions options) {
  quiv::testing::TestMachine::Options machineOptions;
  machineOptions.os = options.os;
  machineOptions.timeScale = options.timeScale;
  return machineOptions;
}

// A log's lines ending in "\n" (on the disk they end in CR LF).
std::string Text(const std::string &bytes) { return quiv::testing::FromCrLf(bytes); }

}  // namespace

// m is declared before options_ and so is built first; it has to read the parameter, as the member
// is not set yet.
GlueTest::GlueTest(GlueOptions options)
    : m(std::make_unique<quiv::testing::TestMachine>(MachineOptions(options))), options_(options) {}

// The log is closed while its machine still exists, and the old machine is destroyed before the
// new one is built, so the two do not exist side by side. The fresh machine has no logs from
// earlier runs, so numbering starts again at 0.
void GlueTest::ResetMachine() {
  g_Log.Close();
  m.reset();
  m = std::make_unique<quiv::testing::TestMachine>(MachineOptions(options_));
  runs = 0;
}

// g_Log outlives the fixture, while m is destroyed soon after this.
void GlueTest::TearDown() { g_Log.Close(); }

void GlueTest::MakeGlueFolder() {
  m->WriteFile(std::string(kDisk) + "drivlink.exe", "Glue");
  quiv::testing::InstallProgram(*m, "npsdlib.dll", std::string(kDisk) + "npsdlib.dll");
}

// folder has to end in a backslash, as names are added to it directly. The signature follows the
// machine's Windows family, and the marker sits on a line starting with ";", a comment in an INF,
// so it can be searched for as text without changing what the INF does.
void GlueTest::MakeInf(const std::string &folder, const std::string &infName, const std::string &driver) {
  std::string inf =
      "[Version]\r\n"
      "Signature=\"" +
      std::string(OsFolder() == "Win9x_ME" ? "$Chicago$" : "$Windows NT$") +
      "\"\r\n"
      "Class=Printer\r\n"
      "Provider=%Maker%\r\n"
      "; " +
      kInfMarker +
      "\r\n\r\n"
      "[Manufacturer]\r\n"
      "%Maker%=Models\r\n\r\n"
      "[Models]\r\n"
      "\"" +
      driver +
      "\"=TL460\r\n\r\n"
      "[TL460]\r\n"
      "CopyFiles=TL460.Files\r\n"
      "DriverFile=tldraw.dll\r\n"
      "ConfigFile=tlui.dll\r\n"
      "DataFile=tl460.dat\r\n\r\n"
      "[TL460.Files]\r\n"
      "tldraw.dll\r\ntlui.dll\r\ntl460.dat\r\ntlshared.dll\r\ntlres.dll\r\n\r\n"
      "[SourceDisksNames]\r\n"
      "1=\"Driver disk\",,,\r\n\r\n"
      "[SourceDisksFiles]\r\n"
      "tldraw.dll=1\r\ntlui.dll=1\r\ntl460.dat=1\r\ntlshared.dll=1\r\ntlres.dll=1\r\n\r\n"
      "[Strings]\r\n"
      "Maker=\"Tolvane\"\r\n";
  m->WriteFile(folder + infName, inf);
  for (const char *file : {"tldraw.dll", "tlui.dll", "tlshared.dll", "tlres.dll"})
    m->WriteFile(folder + file, std::string("contents of ") + file);
  quiv::testing::DatBuilder().Model(driver, 1).WriteTo(*m, folder + "tl460.dat");
}

// Asks the running system through GetVersionExA and does not consult options_. Major version 4 of
// the NT line gives "Win_NT"; other NT versions give "Win_2K".
std::string GlueTest::OsFolder() const {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) return "Win9x_ME";
  return version.dwMajorVersion == 4 ? "Win_NT" : "Win_2K";
}

void GlueTest::MakeDiskSet() {
  MakeGlueFolder();
  MakeInf(std::string(kDisk) + "enu\\drivers\\" + OsFolder() + "\\");
}

void GlueTest::MakePlugin(const std::string &path, const std::vector<std::string> &settings) {
  quiv::testing::InstallProgram(*m, "plugprobe.exe", path);
  std::string ini = "[probe]\r\n";
  for (const std::string &line : settings) ini += line + "\r\n";
  // Drops the last four characters, so path needs an extension of three letters: "probe.exe" gives
  // "probe.ini". PluginStarts cuts in the same way to find the ".txt".
  std::string stem = path.substr(0, path.size() - 4);
  m->WriteFile(stem + ".ini", ini);
}

std::vector<std::string> GlueTest::PluginStarts(const std::string &path) const {
  std::vector<std::string> lines;
  std::string stem = path.substr(0, path.size() - 4);
  std::ifstream in(m->HostPath(stem + ".txt"));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Expects a return code of 0 but reads the log in any case. The first run reads qlxglue00.log, the
// next qlxglue01.log, so runs must keep step with the number Glue gives its log.
std::string GlueTest::RunGlue(const char *cmdLine) {
  EXPECT_EQ(GlueMain(cmdLine, "C:\\Disk\\drivlink.exe"), 0);
  char temp[MAX_PATH];
  GetEnvironmentVariableA("TEMP", temp, MAX_PATH);
  char name[MAX_PATH + 32];
  snprintf(name, sizeof name, "%s\\qlxglue%02d.log", temp, runs++);
  return Text(m->ReadFile(name));
}

void GlueTest::AddPrinterWithDriver(const std::string &printer, const std::string &driver,
                                    const std::vector<std::string> &dependentFiles) {
  char directory[MAX_PATH];
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory), sizeof directory, &needed));
  std::string folder = std::string(directory) + "\\";
  std::string dependent;
  for (const std::string &file : dependentFiles) {
    // A bare name goes into the driver folder; a name with a backslash is taken as a full path,
    // which lets a test list a file from another folder.
    std::string path = file.find('\\') == std::string::npos ? folder + file : file;
    m->WriteFile(path, "dependent");
    dependent += path;
    dependent += '\0';
  }
  // A second zero byte ends the list, the form BuildFileList reads back.
  dependent += '\0';
  std::string driverPath = folder + driver + ".drv", dataPath = folder + driver + ".dat", configPath = folder + driver + ".ui";
  for (const std::string &path : {driverPath, dataPath, configPath}) m->WriteFile(path, "driver");
  std::string name = driver;
  DRIVER_INFO_3A info = {};
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  // Gives 0 for Windows 9x, 2 for NT 4 and 3 for Windows 2000.
  info.cVersion = version.dwPlatformId != VER_PLATFORM_WIN32_NT ? 0 : version.dwMajorVersion >= 5 ? 3 : 2;
  info.pName = name.data();
  info.pDriverPath = driverPath.data();
  info.pDataFile = dataPath.data();
  info.pConfigFile = configPath.data();
  info.pDependentFiles = dependent.data();
  // info points into the local strings, so they must stay alive and unchanged until this call
  // returns. On failure ASSERT leaves this function, and no printer is added.
  ASSERT_TRUE(AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&info))) << GetLastError();
  AddPrinterOf(printer, driver);
}

void GlueTest::AddPrinterOf(const std::string &printer, const std::string &driver) {
  std::string name = driver;
  std::string printerName = printer, port = "LPT1:", processor = "WinPrint", datatype = "RAW";
  PRINTER_INFO_2A p = {};
  p.pPrinterName = printerName.data();
  p.pPortName = port.data();
  p.pDriverName = name.data();
  p.pPrintProcessor = processor.data();
  p.pDatatype = datatype.data();
  HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&p));
  ASSERT_NE(h, nullptr) << GetLastError();
  ClosePrinter(h);
}

void GlueTest::DeletePrinterNamed(const std::string &printer) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterA(printer.c_str(), &h, &defaults));
  EXPECT_TRUE(DeletePrinter(h));
  ClosePrinter(h);
}

bool GlueTest::PrinterExists(const std::string &printer) const {
  HANDLE h = nullptr;
  if (!OpenPrinterA(printer.c_str(), &h, nullptr)) return false;
  ClosePrinter(h);
  return true;
}

// Gives "driver|port|comment|location", with an empty part for a null field, or an empty string if
// the printer cannot be opened or read.
std::string GlueTest::PrinterDriverOf(const std::string &printer) const {
  HANDLE h = nullptr;
  if (!OpenPrinterA(printer.c_str(), &h, nullptr)) return std::string();
  DWORD needed = 0;
  GetPrinterA(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  std::string driver;
  if (needed && GetPrinterA(h, 2, buffer.data(), needed, &needed)) {
    auto *info = reinterpret_cast<PRINTER_INFO_2A *>(buffer.data());
    driver = std::string(info->pDriverName ? info->pDriverName : "") + "|" + (info->pPortName ? info->pPortName : "") + "|" +
             (info->pComment ? info->pComment : "") + "|" + (info->pLocation ? info->pLocation : "");
  }
  ClosePrinter(h);
  return driver;
}

// True only for a REG_DWORD. *value may have been written even when the result is false, for
// instance by a four-byte value of another type.
bool GlueTest::ReadDword(const std::string &key, const std::string &name, DWORD *value) const {
  HKEY h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = sizeof *value;
  LONG result = RegQueryValueExA(h, name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(value), &size);
  RegCloseKey(h);
  return result == ERROR_SUCCESS && type == REG_DWORD;
}

bool GlueTest::ReadString(const std::string &key, const std::string &name, std::string *value) const {
  CKvCiString text;
  if (!RegGetStringValue(key.c_str(), name.c_str(), &text, false)) return false;
  *value = text.c_str();
  return true;
}

bool GlueTest::KeyExists(const std::string &key) const {
  HKEY h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

void GlueTest::WriteString(const std::string &key, const std::string &name, const std::string &value) const {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr), ERROR_SUCCESS);
  RegSetValueExA(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()), static_cast<DWORD>(value.size() + 1));
  RegCloseKey(h);
}

// True for a folder as well.
bool GlueTest::FileExists(const std::string &path) const { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void GlueTest::OpenTestLog() { ASSERT_TRUE(g_Log.Open("C:\\test.log", 0, GlueLogFlag_AsGiven)); }

std::string GlueTest::TestLog() const { return Text(m->ReadFile("C:\\test.log")); }
