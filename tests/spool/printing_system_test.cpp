// Printing end to end in a fresh machine: the sample printer installed
// with its real driver files (drawrec.dll, proppages.dll, spoolside.dll,
// the print engine tl460eng.exe), an application printing through a
// printer DC in a process of its own, and what reaches the printer's port:
// the engine's PJL job, brought back by spoolside's return path.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "module_fixtures.h"
#include "sample_printer.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;
using quiv::testing::BinPath;
using quiv::testing::TestMachine;

const char kPrinter[] = "Tintline 460";
const char kDriverFolder[] = "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\";

struct AppRun {
  DWORD exitCode = 0;
  DWORD ms = 0;
};

class PrintingTest : public ::testing::Test {
 protected:
  explicit PrintingTest(double timeScale = 1.0) : machine_(Options(timeScale)) {}
  static TestMachine::Options Options(double timeScale) {
    TestMachine::Options options;
    options.timeScale = timeScale;
    return options;
  }

  void SetUp() override {
    quiv::testing::InstallProgram(machine_, "printapp.exe", "C:\\Tools\\printapp.exe");
    SetEnvironmentVariableW(u"TL460ENG_LOG", u"C:\\engine.log");
  }
  void TearDown() override {
    for (const char16_t *name : {u"TL460ENG_LOG", u"TL460ENG_FAULT"}) SetEnvironmentVariableW(name, nullptr);
    if (printer_) ClosePrinter(printer_);
  }

  void Install(const char *port = "LPT1:") {
    std::string bin = BinPath("");
    ASSERT_EQ(DWORD{ERROR_SUCCESS},
              quiv::testing::InstallSamplePrinter(machine_, bin.substr(0, bin.size() - 1), QUIV_MODELS_DIR, port));
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>(kPrinter), &printer_, &defaults));
  }

  HANDLE StartApp(const std::u16string &arguments) {
    std::u16string line = u"C:\\Tools\\printapp.exe \"Tintline 460\" " + arguments;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
  }
  AppRun Finish(HANDLE process) {
    AppRun run;
    DWORD start = GetTickCount();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, static_cast<DWORD>(120000 * machine_.Settings().timeScale)));
    run.ms = GetTickCount() - start;
    GetExitCodeProcess(process, &run.exitCode);
    CloseHandle(process);
    return run;
  }
  AppRun Print(const std::u16string &arguments) {
    HANDLE process = StartApp(arguments);
    EXPECT_NE(nullptr, process) << GetLastError();
    return process ? Finish(process) : AppRun();
  }

  std::string PortOutput() {
    fs::path capture = fs::path(machine_.Root()) / "ports" / "LPT1.prn";
    if (!fs::exists(capture)) capture = fs::path(machine_.Root()) / "ports" / "LPT1:.prn";
    std::ifstream in(capture, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::string EngineLog() {
    if (GetFileAttributesW(u"C:\\engine.log") == INVALID_FILE_ATTRIBUTES) return std::string();
    return machine_.ReadFile("C:\\engine.log");
  }
  // What the job left in the temporary folder: segments, return files.
  std::vector<std::string> TempLeftovers() {
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(machine_.HostPath("C:\\WINNT\\TEMP"))) {
      std::string name = entry.path().filename().string();
      if (name.rfind("KV", 0) == 0 || name.rfind("kv", 0) == 0) left.push_back(name);
    }
    return left;
  }
  DWORD JobsInQueue() {
    DWORD needed = 0, count = 0;
    EnumJobsW(printer_, 0, 100, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed + 1);
    EXPECT_TRUE(EnumJobsW(printer_, 0, 100, 1, buffer.data(), needed, &needed, &count));
    return count;
  }
  static int Count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  TestMachine machine_;
  HANDLE printer_ = nullptr;
};

TEST_F(PrintingTest, ATwoPageDocumentReachesThePortAsTheEnginesJob) {
  Install();
  AppRun run = Print(u"2");
  EXPECT_EQ(0u, run.exitCode);
  std::string out = PortOutput();
  // The job header with the ticket's values, two page blocks, the footer.
  EXPECT_EQ(0u, out.find("\x1B%-12345X@PJL JOB NAME=\"Quarterly report\"\r\n")) << out.substr(0, 200);
  EXPECT_NE(std::string::npos, out.find("@PJL SET TICKET.PrinterName=\"Tintline 460\"\r\n"));
  EXPECT_NE(std::string::npos, out.find("@PJL SET TICKET.PortName=\"LPT1:\"\r\n"));
  EXPECT_NE(std::string::npos, out.find("@PJL SET TICKET.DocumentName=\"Quarterly report\"\r\n"));
  EXPECT_EQ(1, Count(out, "@PJL SET TICKET.PaperSize="));
  EXPECT_EQ(40, Count(out, "@PJL SET TICKET."));
  std::smatch page;
  std::regex pageLine(
      "PAGE ([0-9]+) PageOrientation=[0-9]+ PaperSize=[0-9]+ Bin=[0-9]+ Units=[01] WidthInUnits=[0-9.]+ "
      "HeightInUnits=[0-9.]+ RECORDS=([0-9]+) BOX=[-0-9,NOE]+ CRC32=[0-9A-F]{8}\r\n\f");
  std::vector<std::string> numbers;
  for (std::sregex_iterator it(out.begin(), out.end(), pageLine), end; it != end; ++it) numbers.push_back((*it)[1]);
  EXPECT_EQ((std::vector<std::string>{"1", "2"}), numbers);
  EXPECT_NE(std::string::npos, out.find("@PJL COMMENT PAGES=2\r\n@PJL EOJ NAME=\"Quarterly report\"\r\n\x1B%-12345X"));
  EXPECT_EQ(1, Count(out, "@PJL EOJ"));
  // The engine was started once, by its quoted path, with the spool file
  // and the model data; the queue and the temporary folder are empty.
  std::string log = EngineLog();
  EXPECT_EQ(1, Count(log, "start ")) << log;
  EXPECT_NE(std::string::npos,
            log.find(std::string("start \"") + kDriverFolder + "tl460eng.exe\" \"C:\\WINNT\\TEMP\\KV000000.IDX\" \"" +
                     kDriverFolder + "tintline460.dat\"\r\n"))
      << log;
  // It found the job's own flow-control event, named like spoolside's.
  EXPECT_NE(std::string::npos, log.find("\r\nflow-control event KV000000.PDL\r\n")) << log;
  EXPECT_NE(std::string::npos, log.find("exit 0\r\n")) << log;
  EXPECT_EQ(0u, JobsInQueue());
  EXPECT_TRUE(TempLeftovers().empty());
}

TEST_F(PrintingTest, AnEngineThatFailsLeavesNoFilesBehind) {
  Install();
  struct Case {
    const char16_t *fault;
    const char *exit;
    int pages;  // page blocks that reach the port
  } cases[] = {{u"start", "exit 2", 0}, {u"page:1", "exit 3", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.fault, c.fault + std::char_traits<char16_t>::length(c.fault)));
    fs::remove(fs::path(machine_.Root()) / "ports" / "LPT1.prn");
    DeleteFileW(u"C:\\engine.log");
    SetEnvironmentVariableW(u"TL460ENG_FAULT", c.fault);
    AppRun run = Print(u"3");
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_NE(std::string::npos, EngineLog().find(c.exit)) << EngineLog();
    std::string out = PortOutput();
    EXPECT_EQ(c.pages, Count(out, "PAGE "));
    EXPECT_EQ(0, Count(out, "@PJL EOJ"));
    EXPECT_EQ(0u, JobsInQueue());
    EXPECT_TRUE(TempLeftovers().empty());
  }
}

TEST_F(PrintingTest, AJobCancelledFromAnotherProcessStopsTheEngine) {
  Install();
  HANDLE app = StartApp(u"3 hold");
  ASSERT_NE(nullptr, app);
  for (int waited = 0; waited < 60000 && GetFileAttributesW(u"C:\\printapp.held") == INVALID_FILE_ATTRIBUTES; waited += 20)
    Sleep(20);
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"C:\\printapp.held"));
  // The job is in the queue, printing; the test cancels it as a user would.
  DWORD needed = 0, count = 0;
  EnumJobsW(printer_, 0, 10, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> jobs(needed + 1);
  ASSERT_TRUE(EnumJobsW(printer_, 0, 10, 1, jobs.data(), needed, &needed, &count));
  ASSERT_EQ(1u, count);
  DWORD id = reinterpret_cast<JOB_INFO_1W *>(jobs.data())->JobId;
  ASSERT_TRUE(SetJobW(printer_, id, 0, nullptr, JOB_CONTROL_DELETE)) << GetLastError();
  machine_.WriteFile("C:\\printapp.go", "go");
  AppRun run = Finish(app);
  // The application's next page fails; the engine ends without its job.
  EXPECT_NE(0u, run.exitCode);
  std::string log = EngineLog();
  EXPECT_EQ(1, Count(log, "start ")) << log;
  EXPECT_EQ(1, Count(log, "exit ")) << log;
  EXPECT_EQ(0, Count(log, "exit 0")) << log;
  EXPECT_EQ(0, Count(PortOutput(), "@PJL EOJ"));
  EXPECT_EQ(0u, JobsInQueue());
  EXPECT_TRUE(TempLeftovers().empty());
}

TEST_F(PrintingTest, ACancelPacketFromTheEngineDeletesTheJob) {
  Install();
  SetEnvironmentVariableW(u"TL460ENG_FAULT", u"cancel:1");
  Print(u"3");
  EXPECT_NE(std::string::npos, EngineLog().find("exit 6")) << EngineLog();
  std::string out = PortOutput();
  EXPECT_EQ(0, Count(out, "@PJL EOJ"));
  EXPECT_EQ(0u, JobsInQueue());
  EXPECT_TRUE(TempLeftovers().empty());
}

// Waits that take a minute on a real machine run twenty times faster.
class SlowPrintingTest : public PrintingTest {
 protected:
  SlowPrintingTest() : PrintingTest(20.0) {}
};

TEST_F(SlowPrintingTest, AStalledEngineIsEndedOnceTheDocumentIsDone) {
  Install();
  SetEnvironmentVariableW(u"TL460ENG_FAULT", u"stall");
  AppRun run = Print(u"2");
  EXPECT_EQ(0u, run.exitCode);
  // Ended by spoolside: no exit line of its own.
  std::string log = EngineLog();
  EXPECT_EQ(1, Count(log, "start ")) << log;
  EXPECT_EQ(0, Count(log, "exit ")) << log;
  EXPECT_EQ(0, Count(PortOutput(), "PAGE "));
  EXPECT_EQ(0u, JobsInQueue());
  EXPECT_TRUE(TempLeftovers().empty());
}

// The spooler's retries of a failing port and the engine's time to hear of
// the failure run five times faster.
class RefusingPortTest : public PrintingTest {
 protected:
  RefusingPortTest() : PrintingTest(5.0) {}
};

TEST_F(RefusingPortTest, APortThatRefusesTheDataStopsTheEngineThroughTheBroadcast) {
  quiv::testing::InstallFixture(machine_, "monfakent.dll", "C:\\WINNT\\system32\\monfakent.dll");
  MONITOR_INFO_2W monitor = {const_cast<LPWSTR>(u"Fake Monitor"), nullptr, const_cast<LPWSTR>(u"monfakent.dll")};
  ASSERT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&monitor))) << GetLastError();
  Install("FAKE1:");
  machine_.WriteFile("C:\\monfake.dead", "off");
  // The application stops on its second page: the engine, which has sent
  // the first, waits for more when the port refuses it.
  HANDLE app = StartApp(u"3 hold");
  ASSERT_NE(nullptr, app);
  for (int waited = 0; waited < 60000 && EngineLog().find("exit ") == std::string::npos; waited += 20) Sleep(20);
  // The engine heard that the printer refused its data and ended.
  EXPECT_NE(std::string::npos, EngineLog().find("exit 5")) << EngineLog();
  machine_.WriteFile("C:\\printapp.go", "go");
  Finish(app);
  EXPECT_TRUE(TempLeftovers().empty());
}

TEST_F(PrintingTest, APreviewRequestStartsThePreviewerInsteadOfTheEngine) {
  // A stand-in that records its start, under the previewer's name.
  quiv::testing::InstallProgram(machine_, "prevrec.exe", std::string(kDriverFolder) + "previewer.exe");
  Install();
  // The printer's DEVMODE asks for a preview; the job prints in order, so
  // its renderer starts when the document ends.
  LONG size = DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(u"Tintline 460"), nullptr, nullptr, 0);
  ASSERT_GT(size, 0);
  std::vector<BYTE> dm(size);
  ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(u"Tintline 460"),
                                      reinterpret_cast<DEVMODEW *>(dm.data()), nullptr, DM_OUT_BUFFER));
  DWORD on = 1;
  memcpy(dm.data() + 840, &on, 4);  // PreviewRequested
  memcpy(dm.data() + 784, &on, 4);  // OrderedPrinting
  DWORD needed = 0;
  GetPrinterW(printer_, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 2, info.data(), needed, &needed));
  reinterpret_cast<PRINTER_INFO_2W *>(info.data())->pDevMode = reinterpret_cast<DEVMODEW *>(dm.data());
  ASSERT_TRUE(SetPrinterW(printer_, 2, info.data(), 0)) << GetLastError();
  AppRun run = Print(u"2");
  EXPECT_EQ(0u, run.exitCode);
  std::string log = machine_.ReadFile("C:\\prevrec.log");
  std::u16string line(reinterpret_cast<const char16_t *>(log.data()), log.size() / 2);
  EXPECT_EQ(
      u"\"C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\previewer.exe\" \"C:\\WINNT\\TEMP\\KV000000.IDX\" "
      u"\"C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\tintline460.dat\"\r\n",
      line);
  EXPECT_EQ("", EngineLog());
  EXPECT_EQ(0u, JobsInQueue());
  EXPECT_TRUE(TempLeftovers().empty());
}

}  // namespace
