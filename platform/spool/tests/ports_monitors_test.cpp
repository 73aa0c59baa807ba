// Ports and port monitors.

#include "quiv/spool/spool_store.h"
#include "spool_fixture.h"

namespace {

using namespace spool_fixture;

using PortTest = SpoolTest;

std::vector<std::u16string> PortNames(DWORD level) {
  DWORD needed = 0, count = 0;
  EXPECT_FALSE(EnumPortsW(nullptr, level, nullptr, 0, &needed, &count));
  EXPECT_EQ(DWORD{ERROR_INSUFFICIENT_BUFFER}, GetLastError());
  std::vector<BYTE> buffer(needed);
  EXPECT_TRUE(EnumPortsW(nullptr, level, buffer.data(), needed, &needed, &count));
  std::vector<std::u16string> out;
  for (DWORD i = 0; i < count; ++i) {
    if (level == 1) {
      out.push_back(reinterpret_cast<PORT_INFO_1W *>(buffer.data())[i].pName);
    } else {
      auto &p = reinterpret_cast<PORT_INFO_2W *>(buffer.data())[i];
      out.push_back(std::u16string(p.pPortName) + u"|" + p.pMonitorName + u"|" + p.pDescription);
    }
  }
  return out;
}

std::vector<std::u16string> MonitorNames() {
  DWORD needed = 0, count = 0;
  EnumMonitorsW(nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  EXPECT_TRUE(EnumMonitorsW(nullptr, 2, buffer.data(), needed, &needed, &count));
  std::vector<std::u16string> out;
  for (DWORD i = 0; i < count; ++i) {
    auto &m = reinterpret_cast<MONITOR_INFO_2W *>(buffer.data())[i];
    out.push_back(std::u16string(m.pName) + u"|" + m.pDLLName);
  }
  return out;
}

TEST_F(PortTest, LocalPortsAreThere) {
  std::vector<std::u16string> ports = PortNames(1);
  for (const char16_t *port : {u"LPT1:", u"LPT2:", u"COM1:", u"FILE:"})
    EXPECT_NE(ports.end(), std::find(ports.begin(), ports.end(), port)) << quiv::Utf8FromUtf16(port);
  std::vector<std::u16string> detailed = PortNames(2);
  EXPECT_NE(detailed.end(), std::find(detailed.begin(), detailed.end(), u"LPT1:|Local Port|Local Port"));
  // The narrow form and the levels it refuses.
  DWORD needed = 0, count = 0;
  EXPECT_FALSE(EnumPortsA(nullptr, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(DWORD{ERROR_INSUFFICIENT_BUFFER}, GetLastError());
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumPortsA(nullptr, 1, buffer.data(), needed, &needed, &count));
  EXPECT_EQ(ports.size(), count);
  EXPECT_FALSE(EnumPortsW(nullptr, 3, nullptr, 0, &needed, &count));
  EXPECT_EQ(DWORD{ERROR_INVALID_LEVEL}, GetLastError());
}

TEST_F(PortTest, MonitorsComeAndGo) {
  MONITOR_INFO_2A info = {const_cast<LPSTR>("SN0042"), const_cast<LPSTR>("Windows 4.0"), const_cast<LPSTR>("usbportmon.dll")};
  ASSERT_TRUE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  std::vector<std::u16string> monitors = MonitorNames();
  EXPECT_NE(monitors.end(), std::find(monitors.begin(), monitors.end(), u"SN0042|usbportmon.dll"));
  EXPECT_FALSE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(DWORD{ERROR_PRINT_MONITOR_ALREADY_INSTALLED}, GetLastError());
  EXPECT_FALSE(AddMonitorA(nullptr, 1, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(DWORD{ERROR_INVALID_LEVEL}, GetLastError());

  // A printer on one of its ports keeps it.
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                            u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\SN0042\\Ports\\USB/Ravelle/SN0042", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegCloseKey(key);
  PrinterSetup usb = Standard();
  usb.port = u"USB/Ravelle/SN0042";
  Install(usb);
  EXPECT_FALSE(DeleteMonitorA(nullptr, "Windows 4.0", "SN0042"));
  EXPECT_EQ(DWORD{ERROR_PRINT_MONITOR_IN_USE}, GetLastError());
  HANDLE h = Open(u"Tintline 460", PRINTER_ALL_ACCESS);
  // Its DLL is not there: a job waits with an error, and its bytes go to
  // no file named like the port.
  machine_.WriteFile("C:\\Work\\USB\\Ravelle\\keep.txt", "");
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Work"));
  DOC_INFO_1W doc = {const_cast<LPWSTR>(u"Doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
  DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(0u, id);
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, const_cast<char *>("bytes"), 5, &written));
  ASSERT_TRUE(EndDocPrinter(h));
  std::vector<BYTE> job(4096);
  DWORD needed = 0;
  ASSERT_TRUE(GetJobW(h, id, 1, job.data(), 4096, &needed));
  EXPECT_EQ(DWORD{JOB_STATUS_ERROR}, reinterpret_cast<JOB_INFO_1W *>(job.data())->Status);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"C:\\Work\\USB\\Ravelle\\SN0042"));
  ASSERT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_DELETE));
  ASSERT_TRUE(DeletePrinter(h));
  ClosePrinter(h);
  ASSERT_TRUE(DeleteMonitorA(nullptr, "Windows 4.0", "SN0042"));
  EXPECT_FALSE(DeleteMonitorA(nullptr, "Windows 4.0", "SN0042"));
  EXPECT_EQ(DWORD{ERROR_UNKNOWN_PRINT_MONITOR}, GetLastError());
  monitors = MonitorNames();
  EXPECT_EQ(monitors.end(), std::find(monitors.begin(), monitors.end(), u"SN0042|usbportmon.dll"));
}

TEST_F(PortTest, LocalPortsNamedByFilePaths) {
  ASSERT_EQ(ERROR_SUCCESS, quiv::spool::AddLocalPort(u"C:\\Out\\file.prn"));
  ASSERT_EQ(ERROR_SUCCESS, quiv::spool::AddLocalPort(u"\\\\OFFICE\\Laser"));
  std::vector<std::u16string> ports = PortNames(2);
  for (const char16_t *port :
       {u"C:\\Out\\file.prn|Local Port|Local Port", u"\\\\OFFICE\\Laser|Local Port|Local Port", u"LPT1:|Local Port|Local Port"})
    EXPECT_NE(ports.end(), std::find(ports.begin(), ports.end(), port)) << quiv::Utf8FromUtf16(port);
  // A printer may use it; a name with a comma would be two ports.
  PrinterSetup onFile = Standard();
  onFile.port = u"C:\\Out\\file.prn";
  Install(onFile);
  EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, quiv::spool::AddLocalPort(u"LPT1:,LPT2:"));
  EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, quiv::spool::AddLocalPort(u""));
}

TEST_F(PortTest, UsersCannotAddMonitors) {
  SetAdmin(false);
  MONITOR_INFO_2W info = {const_cast<LPWSTR>(u"M"), nullptr, const_cast<LPWSTR>(u"m.dll")};
  EXPECT_FALSE(AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(DWORD{ERROR_ACCESS_DENIED}, GetLastError());
}

}  // namespace
