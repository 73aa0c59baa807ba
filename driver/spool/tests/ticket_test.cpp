// The job ticket and the page records, from the job's DEVMODE and the
// sample model's data.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver_devmode.h"
#include "job_context.h"
#include "model_data.h"
#include "pdl_format.h"
#include "printer_setup.h"
#include "spool_test_support.h"
#include "test_machine.h"
#include "ticket.h"

namespace {

// Checks the job ticket and page records against a real model data file installed on a simulated
// machine. The fixture installs and opens a printer and prepares a default DEVMODE. Most tests
// adjust that DEVMODE, select its options in the model data and inspect the entries built in
// memory. The last test instead drives a whole spool job and reads back the segments it wrote,
// which covers the ticket-once rule and the record counts. Sizes depend on the model's current
// selection, so the selection has to follow the DEVMODE changes.
const char16_t kPrinter[] = u"Tintline 460";

class TicketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Binary mode keeps the bytes of the data file exact; text mode could translate line ends on
    // some hosts.
    std::ifstream in(std::string(QUIV_MODELS_DIR) + "/tintline460.dat", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    machine_.WriteFile("C:\\Setup\\tintline460.dat", bytes.str());
    quiv::testing::PrinterSetup setup;
    setup.dataFile = u"C:\\Setup\\tintline460.dat";
    // A fatal failure in SetUp skips the test body, but TearDown still runs, which is why TearDown
    // checks printer_ for null.
    ASSERT_EQ(DWORD{ERROR_SUCCESS}, quiv::testing::InstallPrinter(setup));
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, &defaults));
    SetDefaultDevMode(&dm_, kPrinter);
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }

  // The model data under the DEVMODE's selection.
  void Select() { ASSERT_TRUE(SyncModelSelection(printer_, dat_, dm_)); }
  // Compares keys as text, not as pointers, and returns the first match. A missing key records a
  // failure and returns 0 without stopping the test, so an entry expected to be 0 still fails when
  // it is absent.
  DWORD Value(const std::vector<TicketEntry> &entries, const char *key) {
    for (const TicketEntry &e : entries)
      if (std::string(e.key) == key) return e.value;
    ADD_FAILURE() << "no entry " << key;
    return 0;
  }

  // Declared first and so destroyed last: the model data object goes away while the simulated
  // machine still exists.
  quiv::testing::TestMachine machine_;
  HANDLE printer_ = nullptr;
  DriverDevMode dm_;
  CDatFile dat_;
};

TEST_F(TicketTest, TheTicketHasItsFortyEntriesInOrderFromTheDevMode) {
  dm_.dm.dmPaperSize = DMPAPER_A4;
  dm_.dm.dmCopies = 3;
  dm_.dm.dmOrientation = DMORIENT_LANDSCAPE;
  dm_.PageBorders = 1;
  dm_.Rotate180 = 1;
  dm_.LowMemoryMode = 1;
  // Stored in a WORD as 0xFFFE. The ticket must carry it as 0xFFFFFFFE, not as 65534.
  dm_.ExtraDryTime = static_cast<WORD>(-2);
  dm_.HorzRes = 600;
  dm_.VertRes = 300;
  lstrcpyW(dm_.DocumentName, u"Отчёт");
  // Comes after the DEVMODE changes because the width and height are read from the model under the
  // selected paper.
  Select();
  std::vector<TicketEntry> entries = JobTicketEntries(dm_, dat_);
  // The engine and the previewer find the entries by their keys, in this
  // order, grouped by kind.
  const char *keys[] = {
      "PageBorders",       "FlipHorizontal", "OrderedPrinting", "Banner",       "AutoDuplex",    "LowMemoryModeSupport",
      "ImageEnhancements", "Printer",        "Media",           "Quality",      "PaperSize",     "Bin",
      "CopyCount",         "Collate",        "Duplex",          "PageMode",     "PageCount",     "Intensity",
      "ColorTemp",         "Brightness",     "Vividness",       "InkLevels",    "Color",         "InputHorzRes",
      "InputVertRes",      "JobOrientation", "Units",           "ZoomFactor",   "FitwellMode",   "FitwellPhysicalPaperSize",
      "ExtraDryTime",      "PortraitAngle",  "PenType",         "PhyPageCount", "GrayScaleMode", "WidthInUnits",
      "HeightInUnits",     "PrinterName",    "PortName",        "DocumentName"};
  // Fatal on a mismatch: the loop below indexes keys by entry number, and the string checks
  // further down use fixed positions up to 39.
  ASSERT_EQ(std::size(keys), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_STREQ(keys[i], entries[i].key) << i;
  int kinds[4] = {};
  // The kind is itself the array index, so this relies on the enumerators running from 0 to 3.
  for (const TicketEntry &e : entries) ++kinds[e.kind];
  EXPECT_EQ(6, kinds[TicketEntry::Flag]);
  EXPECT_EQ(29, kinds[TicketEntry::Integer]);
  EXPECT_EQ(2, kinds[TicketEntry::Size]);
  EXPECT_EQ(3, kinds[TicketEntry::String]);

  struct Expect {
    const char *key;
    DWORD value;
  } expected[] = {
      {"PageBorders", 1},
      {"LowMemoryModeSupport", 1},
      {"Printer", 460},
      {"PaperSize", DMPAPER_A4},
      {"CopyCount", 3},
      {"JobOrientation", DMORIENT_LANDSCAPE},
      {"InputHorzRes", 600},
      {"InputVertRes", 300},
      {"ExtraDryTime", static_cast<DWORD>(-2)},  // sign-extended
      {"PortraitAngle", 180},
      {"PhyPageCount", 0},
      {"Units", 1},  // A4 is in millimetres
      {"WidthInUnits", 2100000},
      {"HeightInUnits", 2970000},
  };
  for (const Expect &e : expected) EXPECT_EQ(e.value, Value(entries, e.key)) << e.key;
  // The strings are checked by position, since Value returns just the numeric part of an entry,
  // which is 0 for a string.
  EXPECT_EQ(u"Tintline 460", entries[37].text);
  // Whatever port the printer is on.
  EXPECT_EQ(u"LPT1:", entries[38].text);
  EXPECT_EQ(u"Отчёт", entries[39].text);
}

// Mode 6 changes the quality only together with DMRES_HIGH, giving 2; with DMRES_MEDIUM it is
// ignored and the entry stays -3. The model data is not selected here because this entry is
// computed from the DEVMODE alone.
TEST_F(TicketTest, TheHighQualityModeIsCarriedAsItsOwnQuality) {
  struct Case {
    SHORT printQuality, qualityMode;
    LONG expected;
  } cases[] = {{DMRES_HIGH, 6, 2}, {DMRES_HIGH, 0, -4}, {DMRES_MEDIUM, 6, -3}, {DMRES_DRAFT, 0, -1}};
  for (const Case &c : cases) {
    dm_.dm.dmPrintQuality = c.printQuality;
    dm_.QualityMode = c.qualityMode;
    // Entry values are unsigned, so an expected -4 is compared as 0xFFFFFFFC.
    EXPECT_EQ(static_cast<DWORD>(c.expected), Value(JobTicketEntries(dm_, dat_), "Quality"))
        << c.printQuality << "/" << c.qualityMode;
  }
}

// The ticket takes the bin from the DEVMODE, so 99 goes through unchanged. PaperSize is selected
// after Bin, so the A4 width also shows that the failed bin choice did not stop the later
// selection.
TEST_F(TicketTest, AnOptionTheModelDoesNotKnowStillPrints) {
  dm_.dm.dmPaperSize = DMPAPER_A4;
  dm_.dm.dmDefaultSource = 99;
  ASSERT_TRUE(SyncModelSelection(printer_, dat_, dm_));
  std::vector<TicketEntry> entries = JobTicketEntries(dm_, dat_);
  EXPECT_EQ(99u, Value(entries, "Bin"));
  EXPECT_EQ(2100000u, Value(entries, "WidthInUnits"));
}

// Sizes are in units times 10000. A custom width of 85 is 8.5 in tenths, hence 85000, and 0.85 in
// hundredths, hence 8500.
TEST_F(TicketTest, PageUnitsComeFromTheModelOrTheCustomSize) {
  struct Case {
    const char *what;
    SHORT paper;
    LONG metric, width, height;
    PageUnits expected;
  } cases[] = {
      {"Letter, in inches", DMPAPER_LETTER, 0, 0, 0, {0, 85000, 110000}},
      {"A4, in millimetres", DMPAPER_A4, 0, 0, 0, {1, 2100000, 2970000}},
      {"custom size in tenths", 256, 1, 85, 110, {1, 85000, 110000}},
      {"custom size in hundredths", 256, 0, 85, 110, {0, 8500, 11000}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    dm_.dm.dmPaperSize = c.paper;
    dm_.CustomPaperMetric = c.metric;
    dm_.CustomPaperWidth = c.width;
    dm_.CustomPaperHeight = c.height;
    // A fresh object for each case, so a selection left by the previous paper cannot hide a failed
    // one.
    CDatFile dat;
    SyncModelSelection(printer_, dat, dm_);
    PageUnits page = PageUnitsOf(dm_, dat);
    EXPECT_EQ(c.expected.units, page.units);
    EXPECT_EQ(c.expected.width, page.width);
    EXPECT_EQ(c.expected.height, page.height);
  }
}

TEST_F(TicketTest, TheTicketIsWrittenOnceAndEveryPageGetsItsRecord) {
  struct Case {
    const char *what;
    LONG banner;
    BYTE pageSizes;
  } cases[] = {{"plain job", 0, 2}, {"banner job", 1, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DriverDevMode dm = spooltest::PageDevMode(0, 0);
    lstrcpyW(dm.PrinterName, kPrinter);
    dm.Banner = c.banner;
    // Starts out off so that the banner case can show the page start turning it on.
    dm.dm.dmCollate = DMCOLLATE_FALSE;
    // No return path and no renderer: the pages only.
    dm.dm.dmDuplex = DMDUP_VERTICAL;
    spooltest::Job job(printer_);
    job.BeginPage(dm);
    ASSERT_TRUE(job.Context()->pWriter->TicketWritten());
    // Read from the job's own DEVMODE: the forced collation is stored there, not just written to
    // the ticket.
    EXPECT_EQ(c.banner ? DMCOLLATE_TRUE : DMCOLLATE_FALSE, job.Context()->devMode.dm.dmCollate);
    ASSERT_TRUE(WritePageStart(job.Context()));  // a second page record, no second ticket
    std::vector<spooltest::Segment> segments = job.Finish();
    ASSERT_FALSE(segments.empty());
    std::vector<BYTE> tags;
    for (const spooltest::Segment &s : segments)
      for (const spooltest::Record &r : s.records) {
        tags.push_back(r.tag);
        // The order is flags, integers, sizes, strings. A banner page has 4 sizes because the top
        // and bottom margins join the width and height.
        std::vector<BYTE> counts(r.counts, r.counts + 4);
        if (r.tag == pdl::PDL_JOB) {
          EXPECT_EQ((std::vector<BYTE>{6, 29, 2, 3}), counts);
        } else if (r.tag == pdl::PDL_PAGE) {
          EXPECT_EQ((std::vector<BYTE>{0, 4, c.pageSizes, 0}), counts);
        }
      }
    // Guards the two index reads below; one ticket and two page records make at least three.
    ASSERT_GE(tags.size(), 3u);
    EXPECT_EQ(pdl::PDL_JOB, tags[0]);
    EXPECT_EQ(pdl::PDL_PAGE, tags[1]);
    EXPECT_EQ(1, std::count(tags.begin(), tags.end(), pdl::PDL_JOB));
    EXPECT_EQ(2, std::count(tags.begin(), tags.end(), pdl::PDL_PAGE));
  }
}

}  // namespace
