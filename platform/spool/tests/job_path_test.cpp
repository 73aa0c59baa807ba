// The job path through DLLs: a printer driver's spooler-side DLL
// (splfake.dll) that gets every job of its printer, and port monitor DLLs
// of both table kinds (monfake9x.dll, monfakent.dll) that get the jobs of
// their ports.
#include <cstring>

#include "module_fixtures.h"
#include "quiv/spool/engine_hook.h"
#include "spool_fixture.h"

namespace {

using namespace spool_fixture;
using quiv::testing::InstallFixture;

// Holds the one printer handle a test prints through. SplDriverTest opens it in SetUp; the port
// monitor tests open it in their bodies, once their printer stands on the monitor's port.
class JobPathTest : public SpoolTest {
 protected:
  explicit JobPathTest(quiv::OsKind os = quiv::OsKind::Win2000) : SpoolTest(os) {}

  HANDLE printer_ = nullptr;

  void TearDown() override {
    // Still null when a port monitor test stops before it has opened its printer.
    if (printer_) ClosePrinter(printer_);
  }

  // Gives the empty string for a failed read as well as for a missing value; a test that expects
  // "" checks that no log was written.
  std::string PrinterText(const char16_t *value) {
    WCHAR text[1024] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(value), &type, reinterpret_cast<LPBYTE>(text), sizeof text, &needed) !=
        ERROR_SUCCESS)
      return std::string();
    return quiv::Utf8FromUtf16(text);
  }
  // The data type decides the path: a job of this EMF type runs through the driver's DLL, a RAW
  // one goes past it. Returns the job's id, or 0 when the document is refused.
  DWORD Start() {
    DOC_INFO_1W info = {const_cast<LPWSTR>(u"Drawing"), nullptr, const_cast<LPWSTR>(u"NT EMF 1.008")};
    return StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  }
  // Hands the count back unchanged, because the driver's DLL may report a number that is not the
  // text's length.
  BOOL Write(const std::string &text, DWORD *written) {
    return WritePrinter(printer_, const_cast<char *>(text.data()), static_cast<DWORD>(text.size()), written);
  }
};

class SplDriverTest : public JobPathTest {
 protected:
  // The order matters: the printer must exist before it is opened, and the DLL lies in the driver
  // folder before the printer's data names it. The folder call gives no version folder, so "\3" is
  // added here.
  void SetUp() override {
    JobPathTest::SetUp();
    Install();
    DWORD needed = 0;
    WCHAR folder[MAX_PATH];
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed));
    InstallFixture(machine_, "splfake.dll", quiv::Utf8FromUtf16(folder) + "\\3\\splfake.dll");
    printer_ = Open(u"Tintline 460", PRINTER_ALL_ACCESS);
    const std::u16string dll = u"splfake.dll";
    // The size is in bytes and counts the terminator: 11 characters and a null make 24.
    ASSERT_EQ(DWORD{ERROR_SUCCESS}, SetPrinterDataW(printer_, const_cast<LPWSTR>(u"SPLUserModePrinterDriver"), REG_SZ,
                                                    reinterpret_cast<LPBYTE>(const_cast<char16_t *>(dll.c_str())),
                                                    static_cast<DWORD>((dll.size() + 1) * 2)));
  }
};

TEST_F(SplDriverTest, EveryJobRunsThroughTheDrvSplCalls) {
  DWORD id = Start();
  ASSERT_NE(0u, id) << GetLastError();
  ASSERT_TRUE(StartPagePrinter(printer_));
  DWORD written = 0;
  ASSERT_TRUE(Write("hello", &written));
  EXPECT_EQ(5u, written);
  // The DLL's count comes back as it is, through WritePrinter and through
  // the graphics engine's hook alike.
  ASSERT_TRUE(Write("FONT?Arial", &written));
  EXPECT_EQ(68u, written);
  char query[] = "FONT?Courier";
  // Cleared, since the 68 of the call before would otherwise pass the next check by itself.
  written = 0;
  ASSERT_TRUE(quiv::spool::EngineWritePrinter(printer_, query, sizeof query - 1, &written));
  EXPECT_EQ(68u, written);
  // The failed write must set the count to 0 and not leave the 68 in it.
  EXPECT_FALSE(Write("FAIL", &written));
  EXPECT_EQ(0u, written);
  ASSERT_TRUE(EndPagePrinter(printer_));
  ASSERT_TRUE(EndDocPrinter(printer_));
  // The numbers are the lengths handed to the DLL, not the counts it returned: "FONT?Arial" is
  // logged as 10 though the caller got 68, and the refused "FAIL" is logged as 4. Close appears
  // while printer_ is still open, so the DLL is closed with the document and not with the handle.
  EXPECT_EQ("StartDoc " + std::to_string(id) + "|StartPage|Write 5|Write 10|Write 12|Write 4|EndPage|EndDoc|Close",
            PrinterText(u"SplLog"));
  // What the DLL wrote through the spooler's handle reached the port, its
  // writes after the last page too.
  EXPECT_EQ("hello<end>", PortCapture());
  std::vector<BYTE> buffer(4096);
  DWORD needed = 0, count = 0;
  ASSERT_TRUE(EnumJobsW(printer_, 0, 9, 1, buffer.data(), 4096, &needed, &count));
  EXPECT_EQ(0u, count);
}

TEST_F(SplDriverTest, RawJobsGoStraightToThePort) {
  // Printer-ready data, such as the management library's requests.
  DOC_INFO_1W info = {const_cast<LPWSTR>(u"Printer Service Data"), nullptr, const_cast<LPWSTR>(u"RAW")};
  ASSERT_NE(0u, StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info)));
  DWORD written = 0;
  // Begins with the prefix that the DLL answers with 68. A count of 14, the text's own length,
  // shows that the DLL did not get it.
  ASSERT_TRUE(Write("FONT?raw bytes", &written));
  EXPECT_EQ(14u, written);
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ("", PrinterText(u"SplLog"));
  EXPECT_EQ("FONT?raw bytes", PortCapture());
}

TEST_F(SplDriverTest, AnAbortedJobEndsWithDrvSplAbort) {
  DWORD id = Start();
  ASSERT_NE(0u, id);
  DWORD written = 0;
  ASSERT_TRUE(Write("part", &written));
  ASSERT_TRUE(AbortPrinter(printer_));
  // Abort stands in place of EndDoc, and Close still follows it.
  EXPECT_EQ("StartDoc " + std::to_string(id) + "|Write 4|Abort|Close", PrinterText(u"SplLog"));
  DWORD needed = 0;
  // A size query for a job still in the queue would fail with ERROR_INSUFFICIENT_BUFFER; the other
  // error shows that the job is gone.
  EXPECT_FALSE(GetJobW(printer_, id, 1, nullptr, 0, &needed));
  EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, GetLastError());
}

// A port monitor DLL of each kind, on the system that loads that kind.
struct MonitorCase {
  // Used three times: as the fixture to install, as the file name in the system folder, and as the
  // DLL name given to AddMonitorW.
  const char *dll;
  quiv::OsKind os;
};

// Runs each test once per MonitorCase. The system kind is needed by the base constructor, and
// GetParam() can be called there because the test framework sets the parameter before it builds
// the fixture.
class PortMonitorTest : public JobPathTest, public ::testing::WithParamInterface<MonitorCase> {
 protected:
  PortMonitorTest() : JobPathTest(GetParam().os) {}
  // Puts the DLL into the system folder of the case's Windows before AddMonitorW names it without
  // a path. No printer is installed here; each test sets one up on FAKE1:.
  void SetUp() override {
    JobPathTest::SetUp();
    InstallFixture(
        machine_, GetParam().dll,
        std::string(GetParam().os == quiv::OsKind::Win2000 ? "C:\\WINNT\\system32\\" : "C:\\WINDOWS\\SYSTEM\\") + GetParam().dll);
    std::u16string dll = quiv::Utf16FromUtf8(GetParam().dll);
    MONITOR_INFO_2W monitor = {const_cast<LPWSTR>(u"Fake Monitor"), nullptr, dll.data()};
    ASSERT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&monitor))) << GetLastError();
  }
};

TEST_P(PortMonitorTest, TheMonitorOffersItsPortAndGetsItsJobs) {
  DWORD needed = 0, count = 0;
  // Asks for the size alone; its failure is expected and not checked, as the second call is the
  // one that must succeed.
  EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> ports(needed);
  ASSERT_TRUE(EnumPortsW(nullptr, 2, ports.data(), needed, &needed, &count));
  bool listed = false;
  for (DWORD i = 0; i < count; ++i) {
    // The names are pointers into the ports buffer, which has to outlive the loop.
    auto &port = reinterpret_cast<PORT_INFO_2W *>(ports.data())[i];
    if (std::u16string(port.pPortName) == u"FAKE1:") listed = std::u16string(port.pMonitorName) == u"Fake Monitor";
  }
  EXPECT_TRUE(listed);

  // The port was listed before this test puts a printer on it, so the entry came from the monitor.
  PrinterSetup setup = Standard();
  setup.port = u"FAKE1:";
  Install(setup);
  printer_ = Open(u"Tintline 460", PRINTER_ALL_ACCESS);
  DOC_INFO_1A info = {const_cast<LPSTR>("Doc"), nullptr, const_cast<LPSTR>("RAW")};
  DWORD id = StartDocPrinterA(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(0u, id) << GetLastError();
  DWORD written = 0;
  // The port takes 7 bytes a call; the job's bytes all get there, in order.
  ASSERT_TRUE(Write("a job of thirty-one bytes here.", &written));
  // Five calls to the port, four of 7 bytes and one of 3, come back to the caller as one total.
  EXPECT_EQ(31u, written);
  // A port that fails once is tried again.
  ASSERT_TRUE(Write("JAM cleared", &written));
  EXPECT_EQ(11u, written);
  ASSERT_TRUE(EndDocPrinter(printer_));
  // One start and one end surround both writes, and the retried text stands there once.
  EXPECT_EQ("[start Tintline 460 " + std::to_string(id) + "]a job of thirty-one bytes here.JAM cleared[end]",
            machine_.ReadFile("C:\\monfake.out"));
}

TEST_P(PortMonitorTest, ReadPrinterAndPortDataComeFromTheMonitor) {
  PrinterSetup setup = Standard();
  setup.port = u"FAKE1:";
  Install(setup);
  printer_ = Open(u"Tintline 460", PRINTER_ALL_ACCESS);
  // What text receives depends on the result: the data on success, the needed size as digits when
  // the buffer is too small, nothing otherwise. A size above 64 would overrun data.
  auto portData = [&](const char16_t *name, std::string *text, DWORD size = 64) {
    char data[64] = {};
    DWORD type = 0, needed = 0;
    DWORD result = GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(data), size, &needed);
    if (result == ERROR_SUCCESS) {
      EXPECT_EQ(DWORD{REG_BINARY}, type);
      *text = std::string(data, needed);
    } else if (result == ERROR_MORE_DATA) {
      *text = std::to_string(needed);
    }
    return result;
  };
  // A value the printer's key does not hold: the monitor is asked, on a
  // port opened for the question alone while no document has it.
  std::string text;
  EXPECT_EQ(DWORD{ERROR_SUCCESS}, portData(u"FakeStatus", &text));
  EXPECT_EQ("idle", text);
  EXPECT_EQ(DWORD{ERROR_MORE_DATA}, portData(u"FakeStatus", &text, 2));
  // "idle" without a terminator: the monitor's data is binary and its length comes from needed
  // alone.
  EXPECT_EQ("4", text);
  EXPECT_EQ(DWORD{ERROR_FILE_NOT_FOUND}, portData(u"NoSuchValue", &text));
  char answer[64] = {};
  DWORD read = 7;
  EXPECT_FALSE(ReadPrinter(printer_, answer, sizeof answer, &read));
  EXPECT_EQ(DWORD{ERROR_SPL_NO_STARTDOC}, GetLastError());
  // Inside a document both go through the document's port.
  DOC_INFO_1A info = {const_cast<LPSTR>("Query"), nullptr, const_cast<LPSTR>("RAW")};
  DWORD id = StartDocPrinterA(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(0u, id) << GetLastError();
  DWORD written = 0;
  ASSERT_TRUE(Write("?ID", &written));
  // The answer is 18 bytes long. Asking for 9 takes the first half, and the next read gets the
  // rest although it has room for 64.
  ASSERT_TRUE(ReadPrinter(printer_, answer, 9, &read)) << GetLastError();
  EXPECT_EQ("MFG:Fake;", std::string(answer, read));
  ASSERT_TRUE(ReadPrinter(printer_, answer, sizeof answer, &read));
  EXPECT_EQ("MDL:Port;", std::string(answer, read));
  // A null buffer with a size other than 0 is refused even while the document is open.
  EXPECT_FALSE(ReadPrinter(printer_, nullptr, 4, &read));
  EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, GetLastError());
  // The same value now names the job, which shows that the question went to the port the document
  // holds. After EndDocPrinter it is "idle" again.
  EXPECT_EQ(DWORD{ERROR_SUCCESS}, portData(u"FakeStatus", &text));
  EXPECT_EQ("job " + std::to_string(id), text);
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ(DWORD{ERROR_SUCCESS}, portData(u"FakeStatus", &text));
  EXPECT_EQ("idle", text);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PortMonitorTest,
                         ::testing::Values(MonitorCase{"monfake9x.dll", quiv::OsKind::Win98},
                                           MonitorCase{"monfakent.dll", quiv::OsKind::Win2000}),
                         [](const ::testing::TestParamInfo<MonitorCase> &info) {
                           // Test names must differ and may hold letters and digits, so the DLL's
                           // file name with its dot would not do.
                           return info.param.os == quiv::OsKind::Win2000 ? std::string("NtTable") : std::string("Win9xTable");
                         });

}  // namespace
