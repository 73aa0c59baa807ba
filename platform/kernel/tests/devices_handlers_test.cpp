// Devices of the layer's device handlers: a kernel-driver service's devices
// for the whole machine while it runs, 9x VxDs loaded on open, DeviceIoControl
// with buffered controls, open counts across processes.
#include <devhandler.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "child_programs.h"
#include "quiv/kernel/device_handlers.h"
#include "module_fixtures.h"
#include "test_machine.h"

using quiv::testing::TestMachine;

namespace {

constexpr DWORD kOpenCounts = 0x222000, kEchoPointer = 0x222004, kOverclaim = 0x222008;

HANDLE OpenDevice(const char *path, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags,
                     nullptr);
}

// A kernel-driver service "testdrv" over the fixture handler.
SC_HANDLE InstallDriver(const TestMachine &machine, SC_HANDLE manager) {
  quiv::testing::InstallFixture(machine, "testdev.sys", "C:\\WINNT\\system32\\drivers\\testdrv.sys");
  return CreateServiceA(manager, "testdrv", "testdrv", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START,
                        SERVICE_ERROR_NORMAL, "C:\\WINNT\\system32\\drivers\\testdrv.sys", nullptr, nullptr, nullptr, nullptr,
                        nullptr);
}

std::string ReadAll(HANDLE h) {
  char buffer[64];
  DWORD n = 0;
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
  return std::string(buffer, n);
}

}  // namespace

TEST(HandlerDeviceTest, ServiceDevicesExistWhileTheDriverRuns) {
  TestMachine machine;
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(manager, nullptr);
  SC_HANDLE service = InstallDriver(machine, manager);
  ASSERT_NE(service, nullptr) << GetLastError();
  EXPECT_EQ(OpenDevice("\\\\.\\testdrv"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  ASSERT_TRUE(StartServiceA(service, 0, nullptr)) << GetLastError();
  HANDLE first = OpenDevice("\\\\.\\TESTDRV");
  HANDLE alt = OpenDevice("\\\\.\\testdrvalt");
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(alt, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(first, "job", 3, &n, nullptr));
  EXPECT_EQ(ReadAll(first), "job");
  EXPECT_EQ(ReadAll(alt), "");

  // The same code means what each device makes of it, and the count is
  // the handler's (a VxD's write counts the bytes it took).
  BYTE out[16];
  EXPECT_TRUE(DeviceIoControl(first, kOverclaim, nullptr, 0, out, 8, &n, nullptr));
  EXPECT_EQ(n, 16u);
  EXPECT_TRUE(DeviceIoControl(alt, kOverclaim, nullptr, 0, out, 8, &n, nullptr));
  EXPECT_EQ(n, 1u);

  // A 32-bit value in the pointer's place reaches the handler untouched.
  DWORD echoed = 0;
  ASSERT_TRUE(
      DeviceIoControl(first, kEchoPointer, reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(0x1234)), 4, &echoed, 4, &n, nullptr));
  EXPECT_EQ(echoed, 0x1234u);
  OVERLAPPED overlapped = {};
  EXPECT_FALSE(DeviceIoControl(first, 0x222FFC, nullptr, 0, nullptr, 0, nullptr, &overlapped));
  EXPECT_EQ(overlapped.Internal, static_cast<ULONG_PTR>(ERROR_INVALID_FUNCTION));

  // Stopped: no new open, the handles already open go on working.
  SERVICE_STATUS status;
  ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(OpenDevice("\\\\.\\testdrv"), INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteFile(first, "x", 1, &n, nullptr));
  CloseHandle(first);
  CloseHandle(alt);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

TEST(HandlerDeviceTest, DeviceIoControlOnOtherHandles) {
  TestMachine machine;
  HANDLE file = CreateFileA("C:\\x.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD n = 7;
  EXPECT_FALSE(DeviceIoControl(file, 0x222000, nullptr, 0, nullptr, 0, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  EXPECT_EQ(n, 0u);
  CloseHandle(file);
  EXPECT_FALSE(DeviceIoControl(reinterpret_cast<HANDLE>(0x7FF0), 0x222000, nullptr, 0, nullptr, 0, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(HandlerDeviceTest, OpenCountsTakeInEveryProcessOfTheMachine) {
  TestMachine machine;
  quiv::testing::InstallProgram(machine, "quivkid.exe", "C:\\quivkid.exe");
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = InstallDriver(machine, manager);
  ASSERT_TRUE(StartServiceA(service, 0, nullptr));
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "DeviceHeld");
  PROCESS_INFORMATION child = quiv::testing::StartChild(u"C:\\quivkid.exe hold-device testdrv DeviceHeld");
  ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);

  HANDLE mine = OpenDevice("\\\\.\\testdrv");
  ASSERT_NE(mine, INVALID_HANDLE_VALUE);
  DWORD counts[2] = {}, n = 0;
  ASSERT_TRUE(DeviceIoControl(mine, kOpenCounts, nullptr, 0, counts, sizeof counts, &n, nullptr));
  EXPECT_EQ(counts[0], 1u);
  EXPECT_EQ(counts[1], 2u);

  // A holder that dies holds nothing.
  TerminateProcess(child.hProcess, 9);
  WaitForSingleObject(child.hProcess, 30000);
  ASSERT_TRUE(DeviceIoControl(mine, kOpenCounts, nullptr, 0, counts, sizeof counts, &n, nullptr));
  EXPECT_EQ(counts[1], 1u);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  CloseHandle(mine);
  CloseHandle(ready);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

TEST(HandlerDeviceTest, AFailedLoadFailsTheStart) {
  TestMachine machine;
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = InstallDriver(machine, manager);
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\testdrv", 0, KEY_ALL_ACCESS, &key), 0);
  DWORD fail = ERROR_GEN_FAILURE;
  RegSetValueExA(key, "FailLoad", 0, REG_DWORD, reinterpret_cast<BYTE *>(&fail), sizeof fail);
  RegCloseKey(key);
  EXPECT_FALSE(StartServiceA(service, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  SERVICE_STATUS status;
  ASSERT_TRUE(QueryServiceStatus(service, &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(OpenDevice("\\\\.\\testdrv"), INVALID_HANDLE_VALUE);

  // A driver file that is not there.
  DeleteFileA("C:\\WINNT\\system32\\drivers\\testdrv.sys");
  EXPECT_FALSE(StartServiceA(service, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

TEST(HandlerDeviceTest, WindowsNineLoadsTheVxdWhenItIsOpened) {
  TestMachine::Options options;
  options.os = quiv::OsKind::Win98;
  TestMachine machine(options);
  quiv::testing::InstallFixture(machine, "testdev.sys", "C:\\WINDOWS\\SYSTEM\\VMM32\\TESTVXD.VXD");
  EXPECT_EQ(OpenDevice("\\\\.\\NOSUCH"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // Without FILE_FLAG_DELETE_ON_CLOSE the VxD stays loaded after the close.
  HANDLE h = OpenDevice("\\\\.\\TestVxd");
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD n = 0;
  WriteFile(h, "kept", 4, &n, nullptr);
  CloseHandle(h);
  // The full path of the file opens the same device.
  h = OpenDevice("\\\\.\\C:\\WINDOWS\\SYSTEM\\VMM32\\TESTVXD.VXD", FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_EQ(ReadAll(h), "kept");
  WriteFile(h, "lost", 4, &n, nullptr);
  CloseHandle(h);
  // That close unloaded it: a new load starts empty.
  h = OpenDevice("\\\\.\\TestVxd");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(h), "");
  CloseHandle(h);
}

namespace {

void SetText(const char *key, const char *name, const char *value) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
  RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value), static_cast<DWORD>(strlen(value) + 1));
  RegCloseKey(k);
}

}  // namespace

TEST(HandlerDeviceTest, Windows98StartsTheWdmDriversOfItsUsbDevices) {
  TestMachine::Options options;
  options.os = quiv::OsKind::Win98;
  TestMachine machine(options);
  quiv::testing::InstallFixture(machine, "testdev.sys", "C:\\WINDOWS\\System32\\drivers\\testwdm.sys");
  SetText("Enum\\USB\\PROD\\SN1", "Driver", "Image\\0000");
  SetText("System\\CurrentControlSet\\Services\\Class\\Image\\0000", "NTMPDriver", "testwdm.sys, missing.sys, ..\\x.sys");
  // A device whose driver key would lie outside the class keys is passed by.
  SetText("Enum\\USB\\PROD\\SN2", "Driver", "..\\..\\Enum\\USB");
  EXPECT_EQ(OpenDevice("\\\\.\\testwdm"), INVALID_HANDLE_VALUE);

  EXPECT_EQ(quiv::StartDeviceDrivers(), u"missing");
  // Machine-wide, with the driver's key below Services, as NT has it.
  HANDLE h = OpenDevice("\\\\.\\testwdm");
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(h);
  EXPECT_EQ(quiv::StartDeviceDrivers(), u"missing");

  // Windows 95 has no WDM drivers.
  options.os = quiv::OsKind::Win95;
  machine.Reconfigure(options);
  EXPECT_EQ(quiv::StartDeviceDrivers(), u"");
}
