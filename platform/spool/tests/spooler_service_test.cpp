// The spooler's calls while the machine's "Spooler" service is stopped:
// each fails with RPC_S_SERVER_UNAVAILABLE, and a job begun before the stop
// goes on once the service runs again.
#include <winsvc.h>

#include <functional>

#include "spool_fixture.h"

namespace {

using namespace spool_fixture;

class SpoolerServiceTest : public SpoolTest {
 protected:
  // Stops or starts the service and waits until it has got there.
  static void Switch(bool run) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE spooler = OpenServiceW(manager, u"Spooler", SERVICE_ALL_ACCESS);
    ASSERT_NE(nullptr, spooler) << GetLastError();
    SERVICE_STATUS status = {};
    ASSERT_TRUE(run ? StartServiceW(spooler, 0, nullptr) : ControlService(spooler, SERVICE_CONTROL_STOP, &status))
        << GetLastError();
    const DWORD wanted = run ? SERVICE_RUNNING : SERVICE_STOPPED;
    for (int i = 0; i < 200 && QueryServiceStatus(spooler, &status) && status.dwCurrentState != wanted; ++i) Sleep(20);
    EXPECT_EQ(wanted, status.dwCurrentState);
    CloseServiceHandle(spooler);
    CloseServiceHandle(manager);
  }
};

TEST_F(SpoolerServiceTest, CallsFailWhileItIsStoppedAndAJobGoesOnAfter) {
  Install();
  HANDLE printer = Open(u"Tintline 460", PRINTER_ALL_ACCESS);
  DOC_INFO_1W doc = {const_cast<LPWSTR>(u"Doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
  ASSERT_NE(0u, StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)));
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(printer, const_cast<char *>("before|"), 7, &written));
  Switch(false);
  BYTE buffer[64];
  DWORD needed = 0, count = 0;
  const struct {
    const char *name;
    std::function<BOOL()> call;
  } calls[] = {
      {"OpenPrinter",
       [&] {
         HANDLE h = nullptr;
         return OpenPrinterW(const_cast<LPWSTR>(u"Tintline 460"), &h, nullptr);
       }},
      {"GetPrinter", [&] { return GetPrinterW(printer, 2, buffer, sizeof buffer, &needed); }},
      {"EnumPrinters", [&] { return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 1, buffer, sizeof buffer, &needed, &count); }},
      {"EnumPorts", [&] { return EnumPortsW(nullptr, 1, buffer, sizeof buffer, &needed, &count); }},
      {"GetPrinterDriverDirectory",
       [&] { return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buffer, sizeof buffer, &needed); }},
      {"WritePrinter", [&] { return WritePrinter(printer, const_cast<char *>("lost"), 4, &written); }},
      {"EnumJobs", [&] { return EnumJobsW(printer, 0, 9, 1, buffer, sizeof buffer, &needed, &count); }},
      {"GetPrinterData",
       [&] {
         DWORD result = GetPrinterDataW(printer, const_cast<LPWSTR>(u"Any"), nullptr, buffer, sizeof buffer, &needed);
         SetLastError(result);
         return result == ERROR_SUCCESS;
       }},
      {"ClosePrinter", [&] { return ClosePrinter(printer); }},
  };
  for (const auto &c : calls) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(DWORD{RPC_S_SERVER_UNAVAILABLE}, GetLastError());
  }
  Switch(true);
  ASSERT_TRUE(WritePrinter(printer, const_cast<char *>("after"), 5, &written));
  ASSERT_TRUE(EndDocPrinter(printer));
  EXPECT_TRUE(ClosePrinter(printer));
  EXPECT_EQ("before|after", PortCapture());
}

}  // namespace
