// When the print engine starts for a job the spooler hands to
// spoolside.dll: at the first page of a simplex job or at the end of the
// document, once; never for a job that was aborted or whose first segment
// is gone.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "sample_printer.h"
#include "spool_test_support.h"
#include "test_machine.h"

namespace {

using namespace spooltest;
using namespace drawrec;

class RendererStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnvironmentVariableW(u"TL460ENG_LOG", u"C:\\engine.log");
    const std::string bin = quiv::testing::BinPath("");
    ASSERT_EQ(DWORD{ERROR_SUCCESS},
              quiv::testing::InstallSamplePrinter(machine_, bin.substr(0, bin.size() - 1), QUIV_MODELS_DIR));
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Tintline 460"), &printer_, &defaults));
  }
  void TearDown() override {
    SetEnvironmentVariableW(u"TL460ENG_LOG", nullptr);
    if (printer_) ClosePrinter(printer_);
  }

  // The printer's own DEVMODE with the duplex setting.
  DriverDevMode DevMode(short duplex) {
    DriverDevMode dm = {};
    EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(u"Tintline 460"), &dm.dm, nullptr, DM_OUT_BUFFER));
    dm.dm.dmDuplex = duplex;
    return dm;
  }
  BOOL Write(const Bytes &bytes) {
    DWORD written = 0;
    return WritePrinter(printer_, const_cast<BYTE *>(bytes.data()), static_cast<DWORD>(bytes.size()), &written);
  }
  // How many times the engine started.
  int Starts() {
    if (GetFileAttributesW(u"C:\\engine.log") == INVALID_FILE_ATTRIBUTES) return 0;
    const std::string log = machine_.ReadFile("C:\\engine.log");
    int n = 0;
    for (size_t at = log.find("start "); at != std::string::npos; at = log.find("start ", at + 1)) ++n;
    return n;
  }

  quiv::testing::TestMachine machine_;
  HANDLE printer_ = nullptr;
};

TEST_F(RendererStartTest, TheEngineStartsOnceAndNeverForAJobThatFailed) {
  enum JobEnd { kEnded, kAborted, kFirstSegmentGone };
  struct Case {
    const char *what;
    short duplex;
    JobEnd ending;
    int starts;
  } cases[] = {
      {"simplex: at the first page, not again at the end", DMDUP_SIMPLEX, kEnded, 1},
      {"two-sided: at the end", DMDUP_VERTICAL, kEnded, 1},
      {"aborted by a recorder's error", DMDUP_VERTICAL, kAborted, 0},
      {"its first segment deleted", DMDUP_VERTICAL, kFirstSegmentGone, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(u"C:\\engine.log");
    DOC_INFO_1W info = {const_cast<LPWSTR>(u"Page"), nullptr, const_cast<LPWSTR>(u"NT EMF 1.008")};
    ASSERT_NE(0u, StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info))) << GetLastError();
    // Two pages: the first segment is closed once the second page begins.
    for (int page = 0; page < 2; ++page) {
      ASSERT_TRUE(StartPagePrinter(printer_));
      if (page == 0) {
        ASSERT_TRUE(Write(StartDocBytes(DevMode(c.duplex))));
      }
      ASSERT_TRUE(Write(Ending(TypeWord(REC_STARTPAGE))));
      ASSERT_TRUE(
          Write(Ending(Join({Of(PaintRecord{REC_PAINT, 1, {kBrushSolid, 0}, 0, {}, 0x0D0D}), ClipBytes({{0, 0, 8, 8}})}))));
      if (page == 0) EndPagePrinter(printer_);
    }
    if (c.ending == kAborted) {
      EXPECT_FALSE(Write(Of(ErrorRecord{REC_ERROR, kErrorBadParameter, kErrorMarker})));
    }
    if (c.ending == kFirstSegmentGone) {
      const std::string first = TempFolder() + "KV000000.IDX";
      ASSERT_TRUE(DeleteFileA(first.c_str())) << GetLastError();
    }
    EndPagePrinter(printer_);
    EndDocPrinter(printer_);
    EXPECT_EQ(c.starts, Starts());
  }
}

}  // namespace
