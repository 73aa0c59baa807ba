// The simulated printer's reading of print data, its status and device ID,
// scenarios and saved state.
#include "printer_model.h"

#include <gtest/gtest.h>

#include <string>

using printer_sim::LevelDigits;
using printer_sim::PrinterModel;

namespace {

// Small builders assemble a print job as raw bytes, and the tests feed it to a PrinterModel and
// compare its public counters, replies, status and device ID. Each test makes its own model, so
// none depends on another. Events and scenario lines are applied directly, without a socket or a
// state file.
const std::string kUel = "\x1B%-12345X";

// A raster row of n non-zero bytes, in the last plane (black).
std::string Row(size_t n) { return "\x1B*b" + std::to_string(n) + "W" + std::string(n, '\x55'); }
// A colour plane row.
std::string Plane(size_t n) { return "\x1B*b" + std::to_string(n) + "V" + std::string(n, '\x0F'); }

// Each page has one 200-byte colour plane and black rows of 1000 and 12 bytes, and ends with a
// form feed. The expected ink levels below depend on these sizes.
std::string Job(const std::string &name, int pages) {
  std::string job = std::string(100, '\0') + kUel + "@PJL JOB NAME=\"" + name + "\"\r\n@PJL SET RESOLUTION=600\r\n" +
                    "@PJL ENTER LANGUAGE=PCL3GUI\r\n\x1B"
                    "E";
  for (int i = 0; i < pages; ++i) job += "\x1B*r1A" + Plane(200) + Row(1000) + Row(12) + "\x1B*rC\x0C";
  // The escape and "E" are separate literals because E is a hexadecimal digit and would be read as
  // part of \x1B.
  return job +
         "\x1B"
         "E" +
         kUel + "@PJL EOJ\r\n" + kUel;
}

// A piece of 0 feeds everything in one call; otherwise the last piece may be shorter.
void Feed(PrinterModel &printer, const std::string &data, size_t piece = 0) {
  if (!piece) piece = data.size();
  for (size_t at = 0; at < data.size(); at += piece)
    printer.Feed(reinterpret_cast<const uint8_t *>(data.data() + at), std::min(piece, data.size() - at));
}

}  // namespace

TEST(PrinterModelTest, ARawJobIsCountedAsPagesWithInk) {
  // Pieces of 1 and 7 bytes cut through escape sequences and PJL lines, and must give the same
  // result as the whole job.
  for (size_t piece : {size_t(0), size_t(1), size_t(7)}) {
    PrinterModel printer;
    Feed(printer, Job("Sample page", 3), piece);
    EXPECT_EQ(printer.pagesPrinted, 3) << piece;
    EXPECT_EQ(printer.jobsDone, 1) << piece;
    EXPECT_EQ(printer.paper, 97) << piece;
    EXPECT_EQ(printer.lastJob, "Sample page");
    EXPECT_EQ(printer.language, "PCL3GUI");
    EXPECT_EQ(printer.pjlSettings["RESOLUTION"], "600");
    // 3 pages: the per-page use and 1012 black and 200 colour bytes each.
    EXPECT_NEAR(printer.pens[0].level, 100 - 3 * (0.05 + 1012 * 0.00002), 1e-9) << piece;
    // Black loses 3 * (0.05 + 0.02024) = 0.21072 percent and colour 3 * (0.05 + 0.004) = 0.162,
    // leaving 99.78928 and 99.838.
    EXPECT_NEAR(printer.pens[1].level, 100 - 3 * (0.05 + 200 * 0.00002), 1e-9) << piece;
  }
}

TEST(PrinterModelTest, OutOfPaperAtPageTwo) {
  PrinterModel printer;
  std::string message;
  ASSERT_TRUE(printer.LoadScenario("# paper runs out\npage 2 paper-out\n", &message)) << message;
  // Loading the scenario must not fire it: the printer still reports ready.
  EXPECT_NE(printer.DeviceId().find(";S:0"), std::string::npos);
  Feed(printer, Job("Three", 3));
  // The trigger acts before page 2 prints, so one page is out and two are held.
  EXPECT_EQ(printer.pagesPrinted, 1);
  EXPECT_EQ(printer.pagesHeld, 2);
  std::string id = printer.DeviceId();
  size_t s = id.find(";S:");
  // Stops the test here if the field is absent, as the next line indexes from s.
  ASSERT_NE(s, std::string::npos);
  EXPECT_EQ(id[s + 3], '3') << id;
  EXPECT_EQ(printer.StatusByte() & 0x20, 0x20);
  EXPECT_EQ(printer.StatusByte() & 0x08, 0);
  // Paper again: the held pages print.
  ASSERT_TRUE(printer.Event("paper-in", "10", &message));
  EXPECT_EQ(printer.pagesPrinted, 3);
  // 10 sheets less the 2 held pages; the 99 left before paper-out no longer count.
  EXPECT_EQ(printer.paper, 8);
  // 0x80 not busy, 0x10 selected and 0x08 no error.
  EXPECT_EQ(printer.StatusByte(), 0x98);
  EXPECT_FALSE(printer.LoadScenario("page two paper-out", &message));
  EXPECT_FALSE(printer.Event("explode", "", &message));
}

TEST(PrinterModelTest, TheDeviceIdCarriesTheStatusFields) {
  PrinterModel printer;
  std::string message;
  printer.Set("ink.black", "45", &message);
  printer.Set("ink.colour", "100", &message);
  printer.Set("cover", "open", &message);
  std::string id = printer.DeviceId();
  EXPECT_EQ(id,
            "MFG:Tolvane;MDL:Tintline 460;CMD:PCL3GUI,PJL;CLS:PRINTER;S:0010880000000000230890029310480640;"
            "VSTATUS:$CB0$,$RC0,,KP045,CP100,DP,;");
  EXPECT_EQ(id.substr(id.find(";S:") + 3).find(';'), 34u);
  struct Level {
    int level;
    const char *digits;
  } levels[] = {{100, "64"}, {50, "32"}, {45, "29"}, {9, "09"}, {0, "00"}, {160, "64"}};
  // 45 is 2D in hexadecimal, and the largest value below it with two decimal digits is 29. 160 is
  // capped at 100, which is 64.
  for (const Level &l : levels) EXPECT_EQ(LevelDigits(l.level), l.digits) << l.level;
}

TEST(PrinterModelTest, PjlInfoAndManagementRequests) {
  PrinterModel printer;
  Feed(printer, kUel + "@PJL INFO STATUS\r\n@PJL INFO ID\r\n" + kUel);
  EXPECT_EQ(printer.TakeReply(1000),
            "@PJL INFO STATUS\r\nCODE=10001\r\nDISPLAY=\"READY\"\r\nONLINE=TRUE\r\n\x0C"
            "@PJL INFO ID\r\n\"Tintline 460\"\r\n\x0C");
  EXPECT_EQ(printer.TakeReply(10), "");
  // The wake request and a negative alignment value, as the toolbox sends them.
  std::string wake("\x04\x00\x04\x01\x01\x02\x0B\x04\x01\x01", 10);
  // The explicit length keeps the zero byte, which would otherwise end the string.
  std::string align("\x04\x00\x07\x01\x04\x01\x05\x03\x02\x06\x08\x04\xFF\xFF\xFF\xF4", 16);
  // The counts include the four characters of "PML ": 4 + 10 and 4 + 16.
  Feed(printer, kUel + "\x1B&b14WPML " + wake + kUel + "\x1B&b20WPML " + align + kUel);
  EXPECT_EQ(printer.objects["1.1.2.11"], "1");
  // The id comes from the seven bytes 01 04 01 05 03 02 06, and FF FF FF F4 is -12 as a big-endian
  // signed number.
  EXPECT_EQ(printer.objects["1.4.1.5.3.2.6"], "-12");
  EXPECT_EQ(printer.pagesPrinted, 0);
}

TEST(PrinterModelTest, StateSurvivesARestart) {
  PrinterModel printer;
  std::string message;
  ASSERT_TRUE(printer.LoadScenario("page 5 jam\ntime 30 cover-open\n", &message));
  Feed(printer, Job("One", 2));
  printer.Set("tray", "1", &message);
  PrinterModel again;
  again.Load(printer.Save());
  EXPECT_EQ(again.Save(), printer.Save());
  EXPECT_EQ(again.DeviceId(), printer.DeviceId());
  EXPECT_EQ(again.triggers.size(), 2u);
  // The trigger at 30 s is 20 s away at 10 s; the page trigger has no part in this.
  EXPECT_DOUBLE_EQ(again.NextTimeTrigger(10), 20);
  again.Tick(31);
  EXPECT_TRUE(again.coverOpen);
}
