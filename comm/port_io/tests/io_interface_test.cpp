// IoInterface over the port-driver stand-ins: the factory by OS kind and
// port, the VxD's controls with the port handle in the place of a pointer,
// the WDM devices, and the open counts.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "io_interface.h"
#include "kv_io_util.h"
#include "platform_probe.h"
#include "port_drivers_fixture.h"
#include "test_machine.h"

using port_io_testing::InstallPortDrivers;
using port_io_testing::InstallUsbPrinterDriver;
using port_io_testing::PortCapture;
using quiv::testing::TestMachine;

namespace {

// Runs the port library against a simulated Windows machine: a test picks an OS kind, puts the
// test drivers on the machine, opens ports through the factory and checks what reached the port.
// On the NT kinds a device exists only once StartPortDriver has run, so that call comes between
// the driver installation and OpenPort. Output is read with PortCapture after the interface object
// is destroyed. The extra byte count added to device controls is shared by the whole program, so a
// test that sets it must put it back to 0.
TestMachine::Options On(quiv::OsKind os) {
  TestMachine::Options options;
  options.os = os;
  return options;
}

// A USB printer the machine knows, as its port monitor's interface key.
void PlugInUsbPrinter(const char *product, const char *serial) {
  // The product alone names the key and the serial number is a value inside it, so a second
  // printer of the same product would replace the first one's values.
  std::string key =
      std::string("SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{455800EC-32D1-4717-94C0-776FD99A473E}\\") + product;
  HKEY k;
  // A failed ASSERT leaves this helper only; the calling test carries on, with no printer known to
  // the machine.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
  // The added 1 stores the closing zero, which belongs to the data of a REG_SZ value.
  RegSetValueExA(k, "Product", 0, REG_SZ, reinterpret_cast<const BYTE *>(product), static_cast<DWORD>(strlen(product) + 1));
  RegSetValueExA(k, "SerialNumber", 0, REG_SZ, reinterpret_cast<const BYTE *>(serial), static_cast<DWORD>(strlen(serial) + 1));
  RegCloseKey(k);
}

// Starts the NT port driver as its installer would.
void StartPortDriver() {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(manager, nullptr);
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  std::string image = std::string(system) + "\\drivers\\Dravn00.sys";
  // A demand-start service stays stopped until StartServiceA runs. CreateServiceA fails for a name
  // that already exists, so this helper can run once per machine.
  SC_HANDLE service =
      CreateServiceA(manager, "dravn00", "dravn00", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START,
                     SERVICE_ERROR_NORMAL, image.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(service, nullptr);
  ASSERT_TRUE(StartServiceA(service, 0, nullptr)) << GetLastError();
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

// The caller owns the result. Null means that the factory made nothing, which several tests
// expect, so the helper itself asserts nothing.
std::unique_ptr<IoInterface> OpenPort(const char *port) {
  return std::unique_ptr<IoInterface>(
      IoInterface::CreateRaw(port, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The library's device controls go through this (the test links with
// --wrap=DeviceIoControl), so that a driver's count can be made too large.
DWORD g_extraBytesReturned = 0;

}  // namespace

extern "C" BOOL WINAPI __real_DeviceIoControl(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
// With --wrap the linker sends calls of DeviceIoControl here and the __real_ name to the system's
// function. The count is raised only after a successful call that asked for one: with an extra of
// 1, a write of 4 bytes is reported as 5, while failures pass through unchanged.
extern "C" BOOL WINAPI __wrap_DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                                              LPDWORD returned, LPOVERLAPPED overlapped) {
  BOOL ok = __real_DeviceIoControl(device, code, in, inSize, out, outSize, returned, overlapped);
  if (ok && returned) *returned += g_extraBytesReturned;
  return ok;
}

TEST(IoInterfaceTest, TheFactoryByOsKindAndPort) {
  enum Made { None, Wdm, Vxd };
  struct Case {
    quiv::OsKind os;
    const char *port;
    Made made;
  } cases[] = {
      {quiv::OsKind::Win95, "LPT1", Vxd},    {quiv::OsKind::Win95, "USB/TL460/SN1", None},
      {quiv::OsKind::Win98, "LPT1:", Vxd},   {quiv::OsKind::Win98, "USB/TL460/SN1", Wdm},
      {quiv::OsKind::Nt4, "LPT1", Wdm},      {quiv::OsKind::Nt4, "USB/TL460/SN1", None},
      {quiv::OsKind::Win2000, "LPT2:", Wdm}, {quiv::OsKind::Win2000, "USB/TL460/SN1", Wdm},
  };
  // A fresh machine per case keeps drivers and printers of one OS kind from leaking into the next.
  // Windows 95 takes neither branch below: its LPT case needs nothing beyond the installed files.
  for (const Case &c : cases) {
    TestMachine machine(On(c.os));
    InstallPortDrivers(machine);
    if (c.os == quiv::OsKind::Nt4 || c.os == quiv::OsKind::Win2000) {
      PlugInUsbPrinter("TL460", "SN1");
      StartPortDriver();
    } else if (c.os == quiv::OsKind::Win98) {
      // Windows 98 starts the WDM driver of the USB printer that is there.
      PlugInUsbPrinter("TL460", "SN1");
      InstallUsbPrinterDriver("TL460", "SN1");
      EXPECT_EQ(quiv::testing::StartDeviceDrivers(), u"");
    }
    std::unique_ptr<IoInterface> io = OpenPort(c.port);
    switch (c.made) {
      case None:
        EXPECT_EQ(io, nullptr) << c.port;
        break;
      case Wdm:
        // A dynamic_cast of a null pointer gives null, so this fails both for a port that did not
        // open and for an object of the other class.
        EXPECT_NE(dynamic_cast<IoInterfaceWdm *>(io.get()), nullptr) << c.port << " " << GetLastError();
        break;
      case Vxd:
        EXPECT_NE(dynamic_cast<IoInterfaceVxd *>(io.get()), nullptr) << c.port << " " << GetLastError();
        break;
    }
  }
}

TEST(IoInterfaceTest, TheVxdCarriesThePortHandleInThePointersPlace) {
  TestMachine machine(On(quiv::OsKind::Win98));
  InstallPortDrivers(machine);
  // "LPT1:" reaches the open control as "LPT1" with its zero; the VxD
  // refuses any other form.
  std::unique_ptr<IoInterface> io = OpenPort("LPT1:");
  ASSERT_NE(io, nullptr) << GetLastError();
  DWORD n = 0;
  // The 19 bytes are the escape byte, 16 printable characters and the line end. The hex escape
  // stops at the percent sign because that is no hex digit.
  ASSERT_TRUE(io->Write("\x1B%-12345X@PJL JOB\r\n", 19, &n, nullptr));
  EXPECT_EQ(n, 19u);
  char back[16];
  // With nothing to read the call still succeeds, so callers must look at the count and not take
  // success as data.
  ASSERT_TRUE(io->Read(back, sizeof back, &n, nullptr));
  EXPECT_EQ(n, 0u);
  // The pass-through controls take the handle, whatever the caller gave.
  EXPECT_TRUE(io->Control(0x182000, nullptr, 0, nullptr, 0, &n, nullptr));
  EXPECT_TRUE(io->Control(0x182004, nullptr, 0, nullptr, 0, &n, nullptr));
  EXPECT_FALSE(io->Control(0x18203C, nullptr, 0, nullptr, 0, &n, nullptr));
  // Closes the port before the capture is read.
  io.reset();
  EXPECT_EQ(PortCapture(machine, "LPT1"), std::string("\x1B%-12345X@PJL JOB\r\n"));
  EXPECT_NE(OpenPort("lpt2"), nullptr);
}

TEST(IoInterfaceTest, AVxdCountBeyondTheBufferIsNotBelieved) {
  TestMachine machine(On(quiv::OsKind::Win95));
  InstallPortDrivers(machine);
  std::unique_ptr<IoInterface> io = OpenPort("LPT1");
  ASSERT_NE(io, nullptr) << GetLastError();
  g_extraBytesReturned = 1;
  char buffer[8];
  // Starting from 9 shows that the failed call itself set the count to 0.
  DWORD n = 9;
  EXPECT_FALSE(io->Write("data", 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(n, 0u);
  n = 9;
  // The size must be 0 here: the one extra byte then exceeds the buffer. With all 8 bytes offered,
  // a count of 1 would fit and be accepted.
  EXPECT_FALSE(io->Read(buffer, 0, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(n, 0u);
  // Goes back to 0 before the last write, and because the variable outlives this test.
  g_extraBytesReturned = 0;
  EXPECT_TRUE(io->Write("data", 4, &n, nullptr));
  EXPECT_EQ(n, 4u);
}

TEST(IoInterfaceTest, AVxdThatGivesNoPortHandleOpensNothing) {
  TestMachine machine(On(quiv::OsKind::Win95));
  InstallPortDrivers(machine);
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\VxD\\Dravn00\\Parameters", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  DWORD one = 1;
  // The test driver reads this setting, so it has to be in the registry before the port is opened.
  RegSetValueExA(key, "SimulateZeroHandle", 0, REG_DWORD, reinterpret_cast<BYTE *>(&one), sizeof one);
  RegCloseKey(key);
  EXPECT_EQ(OpenPort("LPT1"), nullptr);
  // An object whose open failed makes no system call.
  IoInterfaceVxd closed;
  char buffer[4];
  DWORD n = 9;
  // Clears the last error, so the ERROR_INVALID_HANDLE seen below must come from Read.
  SetLastError(0);
  EXPECT_FALSE(closed.Read(buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  IoInterfaceWdm wdm;
  EXPECT_FALSE(wdm.Write("x", 1, &n, nullptr));
  EXPECT_FALSE(wdm.Control(0x182014, nullptr, 0, buffer, 4, &n, nullptr));
}

TEST(IoInterfaceTest, OpenCountsSeeTheOtherHolders) {
  TestMachine machine(On(quiv::OsKind::Win2000));
  InstallPortDrivers(machine);
  KVIoUtil util;
  // The sevens show that a failed query overwrites both counts with 0.
  WORD first = 7, second = 7;
  // No driver: no device to ask; that is no answer, never a free port.
  EXPECT_FALSE(util.QueryPortOpenCounts("LPT1", &first, &second));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);

  StartPortDriver();
  ASSERT_TRUE(util.QueryPortOpenCounts("LPT1", &first, &second));
  EXPECT_EQ(first, 0);
  // Asking opens the port too, and the second count includes that: 0 and 1 with no holder, 1 and 2
  // with one. A caller must not take a second count of 1 for another program's use.
  EXPECT_EQ(second, 1);
  std::unique_ptr<IoInterface> holder = OpenPort("LPT1");
  ASSERT_NE(holder, nullptr);
  ASSERT_TRUE(util.QueryPortOpenCounts("LPT1:", &first, &second));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  // Another port is its own device.
  ASSERT_TRUE(util.QueryPortOpenCounts("LPT2", &first, &second));
  // LPT1 is still held at this point, yet LPT2 counts no one but the query.
  EXPECT_EQ(second, 1);
}

TEST(IoInterfaceTest, WdmDevicesReachThePort) {
  TestMachine machine(On(quiv::OsKind::Win2000));
  InstallPortDrivers(machine);
  PlugInUsbPrinter("TL460", "SN1");
  StartPortDriver();
  std::unique_ptr<IoInterface> lpt = OpenPort("LPT2");
  ASSERT_NE(lpt, nullptr);
  DWORD n = 0;
  ASSERT_TRUE(lpt->Write("page", 4, &n, nullptr));
  lpt.reset();
  EXPECT_EQ(PortCapture(machine, "LPT2"), "page");

  // The USB device's status byte: nothing attached, nothing set.
  std::unique_ptr<IoInterface> usb = OpenPort("USB/TL460/SN1");
  ASSERT_NE(usb, nullptr);
  // The status starts with all bits set, so a 0 afterwards can only have been written by the
  // device.
  BYTE query = 0, status = 0xFF;
  ASSERT_TRUE(usb->Control(0x182004, &query, 1, &status, 1, &n, nullptr));
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(usb->Write("usb", 3, &n, nullptr));
  usb.reset();
  // The capture is filed under the port name with its slashes turned into underscores.
  EXPECT_EQ(PortCapture(machine, "USB_TL460_SN1"), "usb");
}
