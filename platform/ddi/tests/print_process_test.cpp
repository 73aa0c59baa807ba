// An application program (printdoc.exe) prints through a printer DC in a
// fresh machine: its printer's graphics driver (and configuration DLL) is
// gfxfake.dll, which writes what it got to a log beside its pages. The
// driver's calls come in GDI's order, each page it composed from its bands
// is the page a memory DC draws, and a document given up in the middle of
// a page ends its job.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "gfxfake_driver.h"
#include "module_fixtures.h"
#include "printer_setup.h"
#include "programs/print_scene.h"
#include "quiv/spool/port_session.h"

namespace {

// Prints from a child process, so the test sees only what that process leaves behind: its exit
// code, a log, page files, the port's capture and the printer's job list. SetUp installs driver,
// printer and program and sets the variables the child inherits; Run starts the child and waits
// for it; the log and pages are read only after Run has returned 0. MemoryPage draws the expected
// page in this process, at the size the configuration string gives the driver.
constexpr char16_t kPrinter[] = u"Fake Printer";
constexpr int kWidth = 64, kHeight = 40;

// A file that cannot be opened reads as an empty string, so a comparison with "" holds for a
// missing capture as well as for an empty one.
std::string HostText(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class PrintProcessTest : public ::testing::Test {
 protected:
  quiv::testing::TestMachine machine_;

  void SetUp() override {
    quiv::testing::InstallFixture(machine_, "gfxfake.dll", "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\gfxfake.dll");
    machine_.WriteFile("C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\fake.dat", "data");
    quiv::testing::PrinterSetup setup;
    setup.printer = kPrinter;
    setup.driver = u"Fake Driver";
    setup.dataFile = u"fake.dat";
    setup.driverFile = u"gfxfake.dll";
    setup.configFile = u"gfxfake.dll";
    ASSERT_EQ(quiv::testing::InstallPrinter(setup), DWORD(ERROR_SUCCESS));
    quiv::testing::InstallProgram(machine_, "printdoc.exe", "C:\\Tools\\printdoc.exe");
    SetEnvironmentVariableW(u"GFXFAKE_LOG", u"C:\\gfxfake.log");
    // The size must agree with kWidth and kHeight, or the pages could not equal MemoryPage. Bands
    // of 16 rows split the 40 rows into 16, 16 and 8.
    SetEnvironmentVariableW(u"GFXFAKE_CONFIG", u"format=1,width=64,height=40,band=16");
  }
  void TearDown() override {
    // The variables belong to the test process, so they are removed to keep the children of later
    // tests from inheriting them.
    SetEnvironmentVariableW(u"GFXFAKE_LOG", nullptr);
    SetEnvironmentVariableW(u"GFXFAKE_CONFIG", nullptr);
  }

  // Gives the program's exit code, DWORD(-1) when it did not start, or DWORD(-2) when it did not
  // finish within 60 seconds; both differ from the 0 the tests ask for.
  DWORD Run(const char16_t *mode) {
    std::u16string line = std::u16string(u"C:\\Tools\\printdoc.exe \"") + kPrinter + u"\" " + mode;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return DWORD(-1);
    CloseHandle(pi.hThread);
    DWORD code = DWORD(-2);
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return code;
  }

  std::vector<std::string> Log() {
    std::string text = machine_.ReadFile("C:\\gfxfake.log");
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find("\r\n", at);
      // A last line without CR LF is kept too: its end becomes the text's size, and the next start
      // lies past it and ends the loop.
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

  // Counts at most 10 jobs; DWORD(-1) means the printer could not be opened, so that failure is
  // not taken for an empty queue.
  DWORD Jobs() {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(kPrinter, &printer, nullptr)) return DWORD(-1);
    DWORD needed = 0, count = 0;
    EnumJobsW(printer, 0, 10, 1, nullptr, 0, &needed, &count);
    // One byte more than needed keeps the buffer non-empty when there are no jobs and needed is 0.
    std::vector<BYTE> buffer(needed + 1);
    EnumJobsW(printer, 0, 10, 1, buffer.data(), DWORD(buffer.size()), &needed, &count);
    ClosePrinter(printer);
    return count;
  }
};

std::vector<BYTE> MemoryPage(int page) {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = kWidth;
  // The negative height stores the top row first, the order in which the driver's page files are
  // compared.
  info.header.biHeight = -kHeight;
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.colours[1] = {255, 255, 255, 0};
  void *pixels = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &pixels, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, dib);
  PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
  DrawPrintPage(dc, page, kWidth, kHeight);
  GdiFlush();
  // 64 pixels at one bit are 8 bytes, a multiple of 4, so rows have no padding and the page has 8
  // * 40 = 320 bytes.
  std::vector<BYTE> out(static_cast<BYTE *>(pixels), static_cast<BYTE *>(pixels) + 8 * kHeight);
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
  return out;
}

TEST_F(PrintProcessTest, ATwoPageDocumentReachesTheDriverBandByBand) {
  ASSERT_EQ(Run(u"pages"), 0u);
  // Bands start at rows 0, 16 and 32; the answer -1,-1 says that none is left, and only then is
  // the page sent.
  std::vector<std::string> page = {"DocumentEvent 6 dc", "StartPage",     "DocumentEvent 7 dc", "StartBanding 0,0",
                                   "NextBand 0,16",      "NextBand 0,32", "NextBand -1,-1",     "SendPage"};
  std::vector<std::string> want = {"DocumentEvent 1",
                                   "EnableDriver engine=30000 size=16",
                                   "EnablePDEV device=Fake Printer devmode=- orientation=- patterns=6 printer=yes port=LPT1:",
                                   "CompletePDEV",
                                   "EnableSurface",
                                   "DocumentEvent 2 dc",
                                   "DocumentEvent 5 dc",
                                   "StartDoc name=Two pages job=yes",
                                   "DocumentEvent 13 dc"};
  want.insert(want.end(), page.begin(), page.end());
  want.insert(want.end(), page.begin(), page.end());
  for (const char *line :
       {"DocumentEvent 8 dc", "EndDoc fl=0", "DocumentEvent 12 dc", "DocumentEvent 10 dc", "DisableSurface", "DisablePDEV"})
    want.push_back(line);
  std::vector<std::string> log = Log();
  EXPECT_EQ(log, want);
  for (int p = 1; p <= 2; ++p) {
    // These files are numbered from 1, unlike the index of GfxFake::Page.
    std::string bits = machine_.ReadFile("C:\\gfxfake.log.page" + std::to_string(p));
    std::vector<BYTE> memory = MemoryPage(p);
    EXPECT_EQ(bits, std::string(memory.begin(), memory.end())) << "page " << p;
  }
  EXPECT_EQ(HostText(quiv::spool::PortCapturePath(u"LPT1:")), "gfxfake page 1\ngfxfake page 2\n");
  EXPECT_EQ(Jobs(), 0u);
}

TEST_F(PrintProcessTest, AbortDocInTheMiddleOfAPageEndsTheJob) {
  ASSERT_EQ(Run(u"abort"), 0u);
  std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 7u);
  std::vector<std::string> tail(log.end() - 7, log.end());
  // The bands are asked for only when a page ends, so an abort before that leaves no StartBanding
  // between StartPage and EndDoc.
  EXPECT_EQ(tail, (std::vector<std::string>{"DocumentEvent 6 dc", "StartPage", "DocumentEvent 9 dc", "EndDoc fl=1",
                                            "DocumentEvent 10 dc", "DisableSurface", "DisablePDEV"}));
  EXPECT_EQ(Jobs(), 0u);
  EXPECT_EQ(HostText(quiv::spool::PortCapturePath(u"LPT1:")), "");
  EXPECT_FALSE(std::filesystem::exists(machine_.HostPath("C:\\gfxfake.log.page1")));
}

}  // namespace
