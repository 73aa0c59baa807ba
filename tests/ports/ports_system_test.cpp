// Port I/O on a machine of each OS kind, end to end: the drivers installed
// for the sample model's port, a job's bytes through IoInterface to the
// simulated printer and its status read back, the open counts with a
// second holder, the removal with the port free and busy, the simulated
// printer's own restart, and a restart of the machine applying the renames
// left for it.
#include <windows.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "io_interface.h"
#include "kv_io_install.h"
#include "kv_io_util.h"
#include "build_paths.h"
#include "port_drivers_fixture.h"
#include "test_machine.h"

using port_io_testing::InstallPortDrivers;
using port_io_testing::InstallUsbPrinterDriver;
using quiv::testing::BinPath;
using quiv::testing::TestMachine;

namespace {

struct Kind {
  quiv::OsKind os;
  const char *name;
};

class PortsSystemTest : public ::testing::TestWithParam<Kind> {};

// quivctl on the test's machine; its standard output.
std::string Quivctl(const TestMachine &machine, const std::string &arguments, int *status = nullptr) {
  std::string out = machine.Root() + "/quivctl.out";
  std::string command = "QUIV_ROOT='" + machine.Root() + "' '" + BinPath("quivctl") + "' " + arguments + " >'" + out + "' 2>&1";
  int rc = system(command.c_str());
  if (status) *status = rc;
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Job(const std::string &name, int pages) {
  std::string uel = "\x1B%-12345X";
  std::string job = uel + "@PJL JOB NAME=\"" + name +
                    "\"\r\n@PJL ENTER LANGUAGE=PCL3GUI\r\n\x1B"
                    "E";
  for (int i = 0; i < pages; ++i) job += "\x1B*b4W\x11\x22\x33\x44\x0C";
  return job + uel + "@PJL EOJ\r\n" + uel;
}

bool KeyExists(const std::string &path) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

DWORD Install(const char *port, DWORD action) {
  std::unique_ptr<KVIoInstall> step(KVIoInstall::Create(port, "MDL:Tintline 460;ESM:0;MDLOM:6;MDLIM:4", action));
  return step ? step->GetStatus() : 0xFFFFFFFF;
}

std::unique_ptr<IoInterface> OpenPort(const char *port) {
  return std::unique_ptr<IoInterface>(
      IoInterface::CreateRaw(port, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

TEST_P(PortsSystemTest, InstallPrintQueryAndRemove) {
  TestMachine::Options options;
  options.os = GetParam().os;
  options.timeScale = 50;
  TestMachine machine(options);
  bool nt = options.os == quiv::OsKind::Nt4 || options.os == quiv::OsKind::Win2000;
  InstallPortDrivers(machine);
  std::string root = nt ? "System\\CurrentControlSet\\Services\\" : "System\\CurrentControlSet\\Services\\VxD\\";

  // Install I/O for the sample model's port.
  ASSERT_EQ(Install("LPT1:", KVIoAction_InstallReload), 0u);
  EXPECT_TRUE(KeyExists(root + "Dravn00\\Parameters\\StaticDeviceConfig\\Tintline 460"));

  // The printer on the port, and a job's bytes to it through the drivers.
  std::string said = Quivctl(machine, "printer-sim attach LPT1 --linger 5");
  ASSERT_NE(said.find("started"), std::string::npos) << said;
  {
    std::unique_ptr<IoInterface> io = OpenPort("LPT1");
    ASSERT_NE(io, nullptr) << GetLastError();
    std::string job = Job("Port test", 2) + "\x1B%-12345X@PJL INFO STATUS\r\n";
    DWORD n = 0;
    ASSERT_TRUE(io->Write(job.data(), static_cast<DWORD>(job.size()), &n, nullptr));
    EXPECT_EQ(n, job.size());
    char answer[256] = {};
    ASSERT_TRUE(io->Read(answer, sizeof answer - 1, &n, nullptr));
    EXPECT_NE(std::string(answer, n).find("CODE=10001"), std::string::npos) << std::string(answer, n);

    // The open counts with a second holder of the port.
    std::unique_ptr<IoInterface> second = OpenPort("LPT1");
    ASSERT_NE(second, nullptr);
    WORD first = 0, other = 0;
    ASSERT_TRUE(KVIoUtil().QueryPortOpenCounts("LPT1", &first, &other));
    EXPECT_GE(static_cast<int>(first) + other, 3);
  }
  std::string status = Quivctl(machine, "printer-sim status LPT1");
  EXPECT_NE(status.find("pages printed: 2"), std::string::npos) << status;
  EXPECT_NE(status.find("last job: Port test"), std::string::npos) << status;

  // Removed with the port free: the drivers go.
  EXPECT_EQ(Install("LPT1", KVIoAction_RemoveUnload), 0u);
  EXPECT_FALSE(KeyExists(root + "Dravn00"));
  EXPECT_EQ(OpenPort("LPT1"), nullptr);

  // Installed again (the set-up copies the driver files anew), then removed
  // while another program holds the port: the unload is refused, the
  // configuration goes all the same.
  InstallPortDrivers(machine);
  ASSERT_EQ(Install("LPT1", KVIoAction_InstallReload), 0u);
  {
    std::unique_ptr<IoInterface> holder = OpenPort("LPT1");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(Install("LPT1", KVIoAction_RemoveUnload), static_cast<DWORD>(ERROR_DEPENDENT_SERVICES_RUNNING));
    EXPECT_FALSE(KeyExists(root + "Dravn00\\Parameters\\StaticDeviceConfig\\Tintline 460"));
  }
  Quivctl(machine, "printer-sim stop LPT1");
}

INSTANTIATE_TEST_SUITE_P(Systems, PortsSystemTest,
                         ::testing::Values(Kind{quiv::OsKind::Win95, "Win95"}, Kind{quiv::OsKind::Win98, "Win98"},
                                           Kind{quiv::OsKind::Nt4, "Nt4"}, Kind{quiv::OsKind::Win2000, "Win2000"}),
                         [](const ::testing::TestParamInfo<Kind> &info) { return std::string(info.param.name); });

TEST(PrinterSimSystemTest, AScenarioAndAKilledPrinter) {
  TestMachine machine;
  std::string scenario = machine.Root() + "/out-of-paper.txt";
  {
    std::ofstream out(scenario);
    out << "# the tray runs dry at the second page\npage 2 paper-out\n";
  }
  ASSERT_NE(Quivctl(machine, "printer-sim attach USB/TL460/SN1 --linger 5 --scenario '" + scenario + "'").find("started"),
            std::string::npos);
  Quivctl(machine, "printer-sim set USB/TL460/SN1 ink.black 50");
  // The job through the USB printer's driver device.
  std::string job = Job("Scenario", 3);
  std::string status;
  {
    InstallPortDrivers(machine);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    std::string image = std::string(system) + "\\drivers\\Dravn00.sys";
    SC_HANDLE service =
        CreateServiceA(manager, "dravn00", "dravn00", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START,
                       SERVICE_ERROR_NORMAL, image.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(StartServiceA(service, 0, nullptr));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    std::unique_ptr<IoInterface> usb = OpenPort("USB/TL460/SN1");
    ASSERT_NE(usb, nullptr);
    DWORD n = 0;
    ASSERT_TRUE(usb->Write(job.data(), static_cast<DWORD>(job.size()), &n, nullptr));
    BYTE query = 0, byte = 0;
    ASSERT_TRUE(usb->Control(0x182004, &query, 1, &byte, 1, &n, nullptr));
    EXPECT_EQ(byte & KVIO_STATUS_PAPER_OUT, KVIO_STATUS_PAPER_OUT);
    // Out of paper: the USB device refuses more data.
    EXPECT_FALSE(usb->Write("x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
  }
  status = Quivctl(machine, "printer-sim status USB/TL460/SN1");
  EXPECT_NE(status.find("pages printed: 1 (held 2)"), std::string::npos) << status;
  EXPECT_NE(status.find(";S:3"), std::string::npos) << status;

  // kill -9: the machine starts it again on its saved state.
  std::string pidFile = machine.Root() + "/run/printer-sim/USB_TL460_SN1.pid";
  std::ifstream pidIn(pidFile);
  long pid = 0;
  pidIn >> pid;
  ASSERT_GT(pid, 0);
  ASSERT_EQ(system(("kill -9 " + std::to_string(pid)).c_str()), 0);
  for (int i = 0; i < 100 && system(("kill -0 " + std::to_string(pid) + " 2>/dev/null").c_str()) == 0; ++i) Sleep(20);
  status = Quivctl(machine, "printer-sim status USB/TL460/SN1");
  EXPECT_NE(status.find("not running"), std::string::npos) << status;
  ASSERT_NE(Quivctl(machine, "printer-sim start USB/TL460/SN1 --linger 5").find("started"), std::string::npos);
  status = Quivctl(machine, "printer-sim status USB/TL460/SN1");
  EXPECT_NE(status.find("pages printed: 1 (held 2)"), std::string::npos) << status;
  // One page took its share of ink since it was set to 50.
  EXPECT_NE(status.find("ink: black 49.95%"), std::string::npos) << status;
  Quivctl(machine, "printer-sim event USB/TL460/SN1 paper-in 20");
  status = Quivctl(machine, "printer-sim status USB/TL460/SN1");
  EXPECT_NE(status.find("pages printed: 3"), std::string::npos) << status;
  Quivctl(machine, "printer-sim stop USB/TL460/SN1");
}

TEST(PrinterSimSystemTest, AWindows98UsbPrinterThroughItsWdmDriver) {
  TestMachine::Options options;
  options.os = quiv::OsKind::Win98;
  TestMachine machine(options);
  InstallPortDrivers(machine);
  InstallUsbPrinterDriver("TL460", "SN1");
  // Plugged in: the machine starts the printer's WDM driver.
  std::string said = Quivctl(machine, "printer-sim attach USB/TL460/SN1 --linger 5");
  ASSERT_NE(said.find("started"), std::string::npos) << said;
  {
    std::unique_ptr<IoInterface> usb = OpenPort("USB/TL460/SN1");
    ASSERT_NE(dynamic_cast<IoInterfaceWdm *>(usb.get()), nullptr) << GetLastError();
    std::string job = Job("From 98", 2);
    DWORD n = 0;
    ASSERT_TRUE(usb->Write(job.data(), static_cast<DWORD>(job.size()), &n, nullptr));
    EXPECT_EQ(n, job.size());
    BYTE query = 0, byte = 0xFF;
    ASSERT_TRUE(usb->Control(0x182004, &query, 1, &byte, 1, &n, nullptr));
    EXPECT_EQ(byte & KVIO_STATUS_PAPER_OUT, 0);
  }
  std::string status = Quivctl(machine, "printer-sim status USB/TL460/SN1");
  EXPECT_NE(status.find("pages printed: 2"), std::string::npos) << status;
  EXPECT_NE(status.find("last job: From 98"), std::string::npos) << status;
  // A restart starts it again for the device that is there.
  Quivctl(machine, "reboot");
  EXPECT_NE(OpenPort("USB/TL460/SN1"), nullptr) << GetLastError();
  Quivctl(machine, "printer-sim stop USB/TL460/SN1");
}

TEST(RebootSystemTest, PendingRenamesAndServices) {
  for (quiv::OsKind os : {quiv::OsKind::Win98, quiv::OsKind::Win2000}) {
    TestMachine::Options options;
    options.os = os;
    options.timeScale = 50;
    TestMachine machine(options);
    InstallPortDrivers(machine);
    // The install leaves the string DLL's renewal for the restart.
    ASSERT_EQ(Install("LPT1", KVIoAction_InstallReload), 0u);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    std::string folder = std::string(system) + (os == quiv::OsKind::Win2000 ? "\\drivers\\" : "\\VMM32\\");
    machine.WriteFile("C:\\old.txt", "old");
    machine.WriteFile("C:\\new.txt", "new");
    ASSERT_TRUE(MoveFileExA("C:\\new.txt", "C:\\old.txt", MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING) ||
                os != quiv::OsKind::Win2000);
    if (os == quiv::OsKind::Win98) {
      WritePrivateProfileStringA("rename", "C:\\old.txt", "C:\\new.txt", "WININIT.INI");
    }
    int rc = 0;
    std::string said = Quivctl(machine, "reboot", &rc);
    EXPECT_EQ(rc, 0) << said;
    EXPECT_EQ(machine.ReadFile("C:\\old.txt"), "new") << said;
    EXPECT_EQ(GetFileAttributesA("C:\\new.txt"), INVALID_FILE_ATTRIBUTES);
    // The string DLL's copy took its place, and no copy is left over.
    EXPECT_NE(GetFileAttributesA((folder + "Dravu00.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*.dl_").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << said;
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    if (os == quiv::OsKind::Win2000) {
      // Demand-start drivers are stopped after a restart; the spooler runs.
      SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
      SC_HANDLE spooler = OpenServiceA(manager, "Spooler", SERVICE_QUERY_STATUS);
      SC_HANDLE driver = OpenServiceA(manager, "dravn00", SERVICE_QUERY_STATUS);
      SERVICE_STATUS status;
      ASSERT_TRUE(QueryServiceStatus(spooler, &status));
      EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
      ASSERT_TRUE(QueryServiceStatus(driver, &status));
      EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
      CloseServiceHandle(driver);
      CloseServiceHandle(spooler);
      CloseServiceHandle(manager);
    } else {
      EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\WININIT.INI"), INVALID_FILE_ATTRIBUTES);
      EXPECT_NE(GetFileAttributesA("C:\\WINDOWS\\WININIT.BAK"), INVALID_FILE_ATTRIBUTES);
    }
  }
}

TEST(RebootSystemTest, ARunOnceEntryIsTakenOutBeforeItRuns) {
  TestMachine machine;
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  const char command[] = "C:\\nothere.exe -once";
  RegSetValueExA(key, "Once", 0, REG_SZ, reinterpret_cast<const BYTE *>(command), sizeof command);
  RegCloseKey(key);
  int rc = 0;
  std::string said = Quivctl(machine, "reboot", &rc);
  EXPECT_NE(rc, 0);
  EXPECT_NE(said.find("RunOnce HKLM\\Once: C:\\nothere.exe -once did not start"), std::string::npos) << said;
  // A program that cannot start does not come back at every start.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0, KEY_READ, &key), 0);
  EXPECT_NE(RegQueryValueExA(key, "Once", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(RebootSystemTest, TheProgramsStillRunningAreEndedFirst) {
  TestMachine machine;
  // A program of the machine: it holds a file of the root open.
  std::string held = machine.Root() + "/held.txt", pidFile = machine.Root() + "/held.pid";
  std::ofstream(held) << "held";
  ASSERT_EQ(system(("sh -c 'sleep 600 <\"" + held + "\" & echo $! >\"" + pidFile + "\"'").c_str()), 0);
  long pid = 0;
  std::ifstream(pidFile) >> pid;
  ASSERT_GT(pid, 0);
  std::string alive = "kill -0 " + std::to_string(pid) + " 2>/dev/null";
  ASSERT_EQ(system(alive.c_str()), 0);
  int rc = 0;
  std::string said = Quivctl(machine, "reboot", &rc);
  EXPECT_EQ(rc, 0) << said;
  // Asked to end, it did; this test, which asked for the restart, runs on.
  EXPECT_NE(said.find("programs ended: 1 (0 killed)"), std::string::npos) << said;
  for (int i = 0; i < 100 && system(alive.c_str()) == 0; ++i) Sleep(20);
  EXPECT_NE(system(alive.c_str()), 0);
}
