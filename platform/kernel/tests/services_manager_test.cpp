// The service control manager: services kept in the registry as Windows
// keeps them, the states a caller polls, delete while open, the spooler's
// own service, the rights of a user who is no administrator.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "module_fixtures.h"
#include "quiv/kernel/services.h"
#include "test_machine.h"

using quiv::testing::TestMachine;

namespace {

const char kDriverPath[] = "C:\\WINNT\\system32\\drivers\\testdrv.sys";

SC_HANDLE CreateDriver(SC_HANDLE manager, const char *name, DWORD start = SERVICE_DEMAND_START) {
  return CreateServiceA(manager, name, name, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, start, SERVICE_ERROR_NORMAL, kDriverPath,
                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

DWORD RegDword(const char *key, const char *value) {
  DWORD data = 0xFFFFFFFF, size = sizeof data;
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return 0xFFFFFFFF;
  RegQueryValueExA(k, value, nullptr, nullptr, reinterpret_cast<BYTE *>(&data), &size);
  RegCloseKey(k);
  return data;
}

bool KeyExists(const char *key) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// Polls as a caller waiting for a state does: the wait hint between polls.
DWORD WaitForState(SC_HANDLE service, DWORD wanted, std::vector<DWORD> *seen) {
  SERVICE_STATUS status = {};
  for (int i = 0; i < 100; ++i) {
    if (!QueryServiceStatus(service, &status)) return 0;
    if (seen->empty() || seen->back() != status.dwCurrentState) seen->push_back(status.dwCurrentState);
    if (status.dwCurrentState == wanted) return wanted;
    Sleep(status.dwWaitHint ? status.dwWaitHint / 4 : 50);
  }
  return status.dwCurrentState;
}

}  // namespace

TEST(ServiceManagerTest, WhoMayOpenTheManager) {
  struct Case {
    quiv::OsKind os;
    bool admin;
    DWORD access;
    DWORD error;  // 0: opens
  } cases[] = {
      {quiv::OsKind::Win2000, true, SC_MANAGER_ALL_ACCESS, 0},
      {quiv::OsKind::Nt4, true, SC_MANAGER_ALL_ACCESS, 0},
      {quiv::OsKind::Win2000, false, SC_MANAGER_CONNECT, 0},
      {quiv::OsKind::Win2000, false, SC_MANAGER_ALL_ACCESS, ERROR_ACCESS_DENIED},
      {quiv::OsKind::Win2000, false, GENERIC_WRITE, ERROR_ACCESS_DENIED},
      {quiv::OsKind::Win98, true, SC_MANAGER_ALL_ACCESS, ERROR_CALL_NOT_IMPLEMENTED},
      {quiv::OsKind::Win95, true, SC_MANAGER_CONNECT, ERROR_CALL_NOT_IMPLEMENTED},
  };
  for (const Case &c : cases) {
    TestMachine::Options options;
    options.os = c.os;
    options.admin = c.admin;
    TestMachine machine(options);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, c.access);
    if (c.error) {
      EXPECT_EQ(manager, nullptr);
      EXPECT_EQ(GetLastError(), c.error) << static_cast<int>(c.os) << " " << c.admin;
    } else {
      EXPECT_NE(manager, nullptr) << static_cast<int>(c.os) << " " << c.admin;
      CloseServiceHandle(manager);
    }
  }
  TestMachine machine;
  EXPECT_EQ(OpenSCManagerA("\\\\OTHERPC", nullptr, SC_MANAGER_CONNECT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
  EXPECT_NE(OpenSCManagerA("\\\\QUIVPC", "ServicesActive", SC_MANAGER_CONNECT), nullptr);
  EXPECT_EQ(OpenSCManagerA(nullptr, "Other", SC_MANAGER_CONNECT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

TEST(ServiceManagerTest, ServicesLiveInTheRegistryAsWindowsKeepsThem) {
  TestMachine machine;
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = CreateDriver(manager, "testdrv");
  ASSERT_NE(service, nullptr);
  const char *key = "SYSTEM\\CurrentControlSet\\Services\\testdrv";
  EXPECT_EQ(RegDword(key, "Type"), static_cast<DWORD>(SERVICE_KERNEL_DRIVER));
  EXPECT_EQ(RegDword(key, "Start"), static_cast<DWORD>(SERVICE_DEMAND_START));
  EXPECT_EQ(RegDword(key, "ErrorControl"), static_cast<DWORD>(SERVICE_ERROR_NORMAL));
  HKEY k;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k), 0);
  char text[MAX_PATH];
  DWORD type = 0, size = sizeof text;
  ASSERT_EQ(RegQueryValueExA(k, "ImagePath", nullptr, &type, reinterpret_cast<BYTE *>(text), &size), 0);
  EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_STREQ(text, kDriverPath);
  RegCloseKey(k);

  // Names are the registry's: without regard to case.
  EXPECT_EQ(CreateDriver(manager, "TESTDRV"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_EXISTS));
  EXPECT_EQ(CreateServiceA(manager, "other", "TestDrv", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START,
                           SERVICE_ERROR_NORMAL, kDriverPath, nullptr, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DUPLICATE_SERVICE_NAME));
  struct Bad {
    const char *name;
    DWORD type, start;
    const char *path;
    DWORD error;
  } bad[] = {
      {"a\\b", SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, kDriverPath, ERROR_INVALID_NAME},
      {"", SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, kDriverPath, ERROR_INVALID_NAME},
      {"x1", 0x40, SERVICE_DEMAND_START, kDriverPath, ERROR_INVALID_PARAMETER},
      {"x2", SERVICE_WIN32_OWN_PROCESS, SERVICE_BOOT_START, kDriverPath, ERROR_INVALID_PARAMETER},
      {"x3", SERVICE_KERNEL_DRIVER, 5, kDriverPath, ERROR_INVALID_PARAMETER},
      {"x4", SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Bad &b : bad) {
    EXPECT_EQ(CreateServiceA(manager, b.name, nullptr, SERVICE_ALL_ACCESS, b.type, b.start, SERVICE_ERROR_NORMAL, b.path, nullptr,
                             nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), b.error) << b.name;
  }

  // QueryServiceConfig: the size first, then the record with its strings.
  DWORD needed = 0;
  EXPECT_FALSE(QueryServiceConfigA(service, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_GT(needed, sizeof(QUERY_SERVICE_CONFIGA));
  std::vector<BYTE> buffer(needed);
  auto *config = reinterpret_cast<QUERY_SERVICE_CONFIGA *>(buffer.data());
  ASSERT_TRUE(QueryServiceConfigA(service, config, needed, &needed));
  EXPECT_EQ(config->dwServiceType, static_cast<DWORD>(SERVICE_KERNEL_DRIVER));
  EXPECT_STREQ(config->lpBinaryPathName, kDriverPath);
  EXPECT_STREQ(config->lpDisplayName, "testdrv");
  EXPECT_STREQ(config->lpDependencies, "");

  ASSERT_TRUE(ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, "Test driver"));
  EXPECT_EQ(RegDword(key, "Start"), static_cast<DWORD>(SERVICE_AUTO_START));
  std::vector<BYTE> wide(2048);
  auto *configW = reinterpret_cast<QUERY_SERVICE_CONFIGW *>(wide.data());
  ASSERT_TRUE(QueryServiceConfigW(service, configW, static_cast<DWORD>(wide.size()), &needed));
  EXPECT_EQ(std::u16string(configW->lpDisplayName), u"Test driver");
  EXPECT_EQ(configW->dwStartType, static_cast<DWORD>(SERVICE_AUTO_START));

  EXPECT_EQ(OpenServiceA(manager, "nosuch", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
  EXPECT_FALSE(CloseServiceHandle(reinterpret_cast<SC_HANDLE>(0x7FF0)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

TEST(ServiceManagerTest, DriverStatesAndTheControlsThatDoNotApply) {
  TestMachine machine;
  quiv::testing::InstallFixture(machine, "testdev.sys", kDriverPath);
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = CreateDriver(manager, "testdrv");
  SERVICE_STATUS status = {};
  ASSERT_TRUE(QueryServiceStatus(service, &status));
  EXPECT_EQ(status.dwServiceType, static_cast<DWORD>(SERVICE_KERNEL_DRIVER));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));

  ASSERT_TRUE(StartServiceA(service, 0, nullptr));
  ASSERT_TRUE(QueryServiceStatus(service, &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(status.dwControlsAccepted, static_cast<DWORD>(SERVICE_ACCEPT_STOP));
  EXPECT_FALSE(StartServiceA(service, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));
  EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_PAUSE, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SERVICE_CONTROL));

  // Another handle's view is the machine's.
  SC_HANDLE again = OpenServiceA(manager, "TestDrv", SERVICE_QUERY_STATUS);
  ASSERT_TRUE(QueryServiceStatus(again, &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_FALSE(ControlService(again, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  SERVICE_STATUS_PROCESS process;
  DWORD needed = 0;
  EXPECT_FALSE(QueryServiceStatusEx(again, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE *>(&process), 8, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, sizeof(SERVICE_STATUS_PROCESS));
  ASSERT_TRUE(QueryServiceStatusEx(again, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE *>(&process), sizeof process, &needed));
  EXPECT_EQ(process.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_FALSE(
      QueryServiceStatusEx(again, static_cast<SC_STATUS_TYPE>(1), reinterpret_cast<BYTE *>(&process), sizeof process, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));

  ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  ASSERT_TRUE(ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_DISABLED, SERVICE_NO_CHANGE, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(StartServiceA(service, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DISABLED));
  CloseServiceHandle(again);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

TEST(ServiceManagerTest, DeleteWaitsForTheLastHandle) {
  TestMachine machine;
  quiv::testing::InstallFixture(machine, "testdev.sys", kDriverPath);
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = CreateDriver(manager, "testdrv");
  SC_HANDLE other = OpenServiceA(manager, "testdrv", SERVICE_ALL_ACCESS);
  ASSERT_TRUE(DeleteService(service));
  EXPECT_FALSE(DeleteService(other));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));
  EXPECT_FALSE(StartServiceA(other, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));
  EXPECT_EQ(CreateDriver(manager, "testdrv"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));
  EXPECT_EQ(RegDword("SYSTEM\\CurrentControlSet\\Services\\testdrv", "DeleteFlag"), 1u);
  CloseServiceHandle(service);
  EXPECT_TRUE(KeyExists("SYSTEM\\CurrentControlSet\\Services\\testdrv"));
  CloseServiceHandle(other);
  EXPECT_FALSE(KeyExists("SYSTEM\\CurrentControlSet\\Services\\testdrv"));
  EXPECT_EQ(OpenServiceA(manager, "testdrv", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));

  // A running service marked for delete goes when it stops.
  service = CreateDriver(manager, "testdrv");
  ASSERT_TRUE(StartServiceA(service, 0, nullptr));
  ASSERT_TRUE(DeleteService(service));
  CloseServiceHandle(service);
  EXPECT_TRUE(KeyExists("SYSTEM\\CurrentControlSet\\Services\\testdrv"));
  service = OpenServiceA(manager, "testdrv", SERVICE_ALL_ACCESS);
  SERVICE_STATUS status;
  ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  CloseServiceHandle(service);
  EXPECT_FALSE(KeyExists("SYSTEM\\CurrentControlSet\\Services\\testdrv"));
  CloseServiceHandle(manager);
}

TEST(ServiceManagerTest, TheSpoolerStopsAndStartsThroughItsPendingStates) {
  TestMachine::Options options;
  options.timeScale = 10;
  TestMachine machine(options);
  EXPECT_TRUE(quiv::SpoolerServiceRunning());
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE spooler = OpenServiceA(manager, "Spooler", SERVICE_ALL_ACCESS);
  ASSERT_NE(spooler, nullptr);
  EXPECT_EQ(RegDword("SYSTEM\\CurrentControlSet\\Services\\Spooler", "Start"), static_cast<DWORD>(SERVICE_AUTO_START));
  SERVICE_STATUS status;
  ASSERT_TRUE(QueryServiceStatus(spooler, &status));
  EXPECT_EQ(status.dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));

  ASSERT_TRUE(ControlService(spooler, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOP_PENDING));
  EXPECT_GT(status.dwWaitHint, 0u);
  EXPECT_GE(status.dwCheckPoint, 1u);
  EXPECT_FALSE(ControlService(spooler, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_CANNOT_ACCEPT_CTRL));
  std::vector<DWORD> seen;
  EXPECT_EQ(WaitForState(spooler, SERVICE_STOPPED, &seen), static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(seen.front(), static_cast<DWORD>(SERVICE_STOP_PENDING));
  EXPECT_FALSE(quiv::SpoolerServiceRunning());

  ASSERT_TRUE(StartServiceA(spooler, 0, nullptr));
  ASSERT_TRUE(QueryServiceStatus(spooler, &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_START_PENDING));
  EXPECT_FALSE(quiv::SpoolerServiceRunning());
  seen.clear();
  EXPECT_EQ(WaitForState(spooler, SERVICE_RUNNING, &seen), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_TRUE(quiv::SpoolerServiceRunning());
  EXPECT_TRUE(quiv::SpoolerServiceRunning());

  // The answer kept from the running record follows the next stop.
  ASSERT_TRUE(ControlService(spooler, SERVICE_CONTROL_STOP, &status));
  EXPECT_TRUE(quiv::SpoolerServiceRunning());
  EXPECT_EQ(WaitForState(spooler, SERVICE_STOPPED, &seen), static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_FALSE(quiv::SpoolerServiceRunning());
  EXPECT_FALSE(quiv::SpoolerServiceRunning());
  CloseServiceHandle(spooler);
  CloseServiceHandle(manager);
}

TEST(ServiceManagerTest, ARestartStartsWhatStartsAutomatically) {
  TestMachine machine;
  quiv::testing::InstallFixture(machine, "testdev.sys", kDriverPath);
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE automatic = CreateDriver(manager, "testdrv", SERVICE_AUTO_START);
  // A running service marked for delete stays until the restart.
  quiv::testing::InstallFixture(machine, "testdev.sys", "C:\\WINNT\\system32\\drivers\\other.sys",
                                quiv::testing::Placement::Copy);
  SC_HANDLE demand =
      CreateServiceA(manager, "other", "other", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START,
                     SERVICE_ERROR_NORMAL, "system32\\drivers\\other.sys", nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(StartServiceA(demand, 0, nullptr)) << GetLastError();
  SC_HANDLE spooler = OpenServiceA(manager, "Spooler", SERVICE_ALL_ACCESS);
  SERVICE_STATUS status;
  ASSERT_TRUE(ControlService(spooler, SERVICE_CONTROL_STOP, &status));
  ASSERT_TRUE(DeleteService(demand));
  CloseServiceHandle(demand);
  EXPECT_TRUE(KeyExists("SYSTEM\\CurrentControlSet\\Services\\other"));

  EXPECT_EQ(quiv::RestartServices(), u"");
  ASSERT_TRUE(QueryServiceStatus(automatic, &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
  HANDLE device = CreateFileA("\\\\.\\testdrv", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(device, INVALID_HANDLE_VALUE);
  CloseHandle(device);
  ASSERT_TRUE(QueryServiceStatus(spooler, &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_TRUE(quiv::SpoolerServiceRunning());
  EXPECT_FALSE(KeyExists("SYSTEM\\CurrentControlSet\\Services\\other"));
  CloseServiceHandle(automatic);
  CloseServiceHandle(spooler);
  CloseServiceHandle(manager);
}
