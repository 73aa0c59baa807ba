// The real drivlink.exe in a fresh machine on the sample model's disk set:
// it installs the sample printer, and uninstalls it again.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "crlf_text.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;
using quiv::OsKind;
using quiv::testing::TestMachine;

const char kMedia[] = "C:\\Media\\Tintline460\\";
const char kDriver[] = "Tintline 460";
const char kDriverKey[] = "SOFTWARE\\Tolvane\\QLX\\Glue\\Tintline 460";

// The disk set as the build laid it out, linked file by file into the
// machine.
void PlaceMedia(const TestMachine &machine) {
  fs::path source = QUIV_MEDIA_DIR "/tintline460";
  fs::path target = machine.HostPath(std::string(kMedia).substr(0, strlen(kMedia) - 1));
  fs::create_directories(target);
  for (const auto &entry : fs::recursive_directory_iterator(source)) {
    fs::path to = target / fs::relative(entry.path(), source);
    if (entry.is_directory())
      fs::create_directories(to);
    else
      fs::create_symlink(fs::canonical(entry.path()), to);
  }
}

// Runs drivlink.exe as a program of the machine and waits for it.
DWORD RunGlue(const std::string &arguments) {
  std::string program = std::string(kMedia) + "drivlink.exe";
  std::string line = "\"" + program + "\" " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return GetLastError();
  CloseHandle(process.hThread);
  DWORD wait = WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return wait == WAIT_OBJECT_0 ? code : 0xFFFFFFFF;
}

bool ReadStatus(DWORD *status) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = sizeof *status;
  LONG result = RegQueryValueExA(key, "StatusCode", nullptr, &type, reinterpret_cast<BYTE *>(status), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS && type == REG_DWORD;
}

// The closing block of a log, its lines ending in "\n" (CR LF on the disk).
std::string ClosingBlock(const std::string &bytes) {
  std::string log = quiv::testing::FromCrLf(bytes);
  size_t at = log.rfind("Exiting Glue with status = ");
  return at == std::string::npos ? std::string() : log.substr(at);
}

// Each OS kind installs from its own OS folder of the disk set into its
// own driver folder, and keeps its logs in its own temporary folder.
struct SystemCase {
  const char *name;
  OsKind os;
  const char *windowsFolder;
  const char *driverFolder;
  // Only DeletePrinterDriverEx (Windows 2000) removes the driver's own
  // files; elsewhere the uninstallation removes its dependent files.
  bool removesDriverFiles;
  // Where the disk set's port drivers go (the port-driver installer's
  // folders, not the driver's).
  std::vector<const char *> portFiles;
};

const std::vector<const char *> kPortFiles9x = {
    "C:\\WINDOWS\\SYSTEM\\VMM32\\Dravn00.vxd", "C:\\WINDOWS\\SYSTEM\\VMM32\\Dravp00.vxd",
    "C:\\WINDOWS\\SYSTEM\\VMM32\\Dravl00.vxd", "C:\\WINDOWS\\SYSTEM\\VMM32\\Dravu00.dll",
    "C:\\WINDOWS\\SYSTEM\\Dravu00.dll",        "C:\\WINDOWS\\System32\\drivers\\Dravn00.sys"};
const std::vector<const char *> kPortFilesNt = {"C:\\WINNT\\system32\\drivers\\Dravn00.sys",
                                                "C:\\WINNT\\system32\\drivers\\Dravp00.sys",
                                                "C:\\WINNT\\system32\\drivers\\Dravu00.dll", "C:\\WINNT\\system32\\Dravu00.dll"};

const SystemCase kSystems[] = {
    {"Win95", OsKind::Win95, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM\\", false, kPortFiles9x},
    {"Win98", OsKind::Win98, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM\\", false, kPortFiles9x},
    {"WinMe", OsKind::WinMe, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM\\", false, kPortFiles9x},
    {"Nt4", OsKind::Nt4, "C:\\WINNT", "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2\\", false, kPortFilesNt},
    {"Win2000", OsKind::Win2000, "C:\\WINNT", "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\", true, kPortFilesNt},
};

TestMachine::Options OnSystem(OsKind os) {
  TestMachine::Options options;
  options.os = os;
  return options;
}

class GlueSystemTest : public ::testing::TestWithParam<SystemCase> {};

TEST_P(GlueSystemTest, InstallsTheSamplePrinterFromItsDiskSetAndRemovesItAgain) {
  const SystemCase &system = GetParam();
  TestMachine machine(OnSystem(system.os));
  PlaceMedia(machine);
  const std::string temp = std::string(system.windowsFolder) + "\\TEMP\\";

  ASSERT_EQ(RunGlue("-printerdriver=Tintline 460 -product=Tintline460 -port=LPT1:"), 0u);
  std::string log = machine.ReadFile(temp + "qlxglue00.log");
  EXPECT_NE(ClosingBlock(log).find("Status Code: 0x00000000\n\nDescription:\n  Glue was successful.\n"), std::string::npos)
      << log;
  DWORD status = 0xFFFF;
  ASSERT_TRUE(ReadStatus(&status));
  EXPECT_EQ(status, 0u);

  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterA(kDriver, &printer, nullptr));
  DWORD needed = 0;
  GetPrinterDriverA(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverA(printer, nullptr, 3, buffer.data(), needed, &needed));
  ClosePrinter(printer);
  auto *driver = reinterpret_cast<DRIVER_INFO_3A *>(buffer.data());
  EXPECT_STREQ(driver->pName, kDriver);
  const std::vector<std::string> roleFiles = {driver->pDriverPath, driver->pDataFile, driver->pConfigFile};
  std::vector<std::string> dependentFiles;
  for (const char *p = driver->pDependentFiles; p && *p; p += strlen(p) + 1) dependentFiles.push_back(p);
  EXPECT_FALSE(dependentFiles.empty());
  std::vector<std::string> files = roleFiles;
  files.insert(files.end(), dependentFiles.begin(), dependentFiles.end());
  for (const std::string &file : files) {
    EXPECT_EQ(file.rfind(system.driverFolder, 0), 0u) << file;
    EXPECT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << file;
  }
  for (const char *file : system.portFiles) EXPECT_NE(GetFileAttributesA(file), INVALID_FILE_ATTRIBUTES) << file;

  // The outside installer's mark of the driver's INF files.
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
  const char infId[] = "QLX-TL460-INF";
  RegSetValueExA(key, "InfID", 0, REG_SZ, reinterpret_cast<const BYTE *>(infId), sizeof infId);
  RegCloseKey(key);

  ASSERT_EQ(RunGlue("-uninstall=Tintline 460"), 0u);
  log = machine.ReadFile(temp + "qlxglue01.log");
  EXPECT_NE(ClosingBlock(log).find("Status Code: 0x00000000\n"), std::string::npos) << log;
  EXPECT_FALSE(OpenPrinterA(kDriver, &printer, nullptr));
  for (const std::string &file : dependentFiles) EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << file;
  for (const std::string &file : roleFiles)
    EXPECT_EQ(GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES, system.removesDriverFiles) << file;
  EXPECT_EQ(GetFileAttributesA((std::string(system.windowsFolder) + "\\INF\\oem0.inf").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolvane", 0, KEY_READ, &key), ERROR_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Systems, GlueSystemTest, ::testing::ValuesIn(kSystems),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
