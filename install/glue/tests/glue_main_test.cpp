/*
 * Checks the entry point from the outside: the text made for a status, the key in which the status
 * and command line end up, the refusal of broken lines, and the reuse of log files. Most tests
 * reset the machine, run one command line through RunGlue and compare registry and log. The status
 * goes to the Glue key while no usable driver is known and to the driver key after that;
 * uninstallations leave none in either key. Tests of uninstallation install first, so that there
 * is something to keep or remove.
 */
#include <sstream>

#include "glue_fixture.h"

namespace {

// Kept by hand: a new status code gets its text checked once it is added here.
const DWORD kAllStatus[] = {QLXGLUE_STATUS_SUCCESS,
                            QLXGLUE_STATUS_CMDLINE_EMPTY,
                            QLXGLUE_STATUS_CMDLINE_INVALID,
                            QLXGLUE_STATUS_REG_READ_FAILED,
                            QLXGLUE_STATUS_REG_WRITE_FAILED,
                            QLXGLUE_STATUS_NO_LOCATION,
                            QLXGLUE_STATUS_INSTALL_FAILED,
                            QLXGLUE_STATUS_UNINSTALL_FAILED,
                            QLXGLUE_STATUS_KOLT_NOT_FOUND,
                            QLXGLUE_STATUS_ZEFRA_NOT_FOUND,
                            QLXGLUE_STATUS_VIRD_NOT_FOUND,
                            QLXGLUE_STATUS_VIRU_NOT_FOUND,
                            QLXGLUE_STATUS_KOLT_LAUNCH_FAILED,
                            QLXGLUE_STATUS_ZEFRA_LAUNCH_FAILED,
                            QLXGLUE_STATUS_VIRD_LAUNCH_FAILED,
                            QLXGLUE_STATUS_VIRU_LAUNCH_FAILED,
                            QLXGLUE_STATUS_NO_LANGUAGE_PATH,
                            QLXGLUE_STATUS_NO_DRIVERS_PATH,
                            QLXGLUE_STATUS_NO_OS_PATH,
                            QLXGLUE_STATUS_NO_OS_DIR,
                            QLXGLUE_STATUS_NO_INF_PATH,
                            QLXGLUE_STATUS_NO_INF};

// Splits at line feeds. Empty lines inside the text are kept as empty strings, a final line feed
// adds no extra entry, and empty text gives an empty list.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(GlueStatusTextTest, EveryCodeHasAnIndentedDescriptionAndDiagnosis) {
  const std::string stars(72, '*');
  for (DWORD status : kAllStatus) {
    SCOPED_TRACE(status);
    std::string text = GlueStatusText(status);
    // The heading takes 112 characters: 74 for the star line and its two breaks, 23 for the code,
    // 15 for the rest. A longer heading would be cut by snprintf and the comparison would fail.
    char head[128];
    snprintf(head, sizeof head, "\n%s\nStatus Code: 0x%.8x\n\nDescription:\n", stars.c_str(), static_cast<unsigned>(status));
    // rfind with position 0 tests for a prefix. It is an ASSERT because the offsets below are
    // counted from the length of this heading.
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    // The last 74 characters are the 72 stars with a line break on either side.
    ASSERT_EQ(text.substr(text.size() - stars.size() - 2), "\n" + stars + "\n");
    size_t diagnosis = text.find("\n\nDiagnosis:\n");
    ASSERT_NE(diagnosis, std::string::npos);
    std::string description = text.substr(strlen(head), diagnosis - strlen(head));
    // 13 is the length of the Diagnosis heading with its three line breaks. The length given to
    // substr leaves out the closing 74 characters, so neither part contains a star line.
    std::string advice = text.substr(diagnosis + 13, text.size() - stars.size() - 2 - diagnosis - 13);
    for (const std::string &part : {description, advice})
      for (const std::string &line : Lines(part)) {
        if (line.empty()) continue;  // a paragraph break inside a diagnosis
        EXPECT_EQ(line.rfind("  ", 0), 0u) << "[" << line << "]";
        // Together with the check above this means exactly two spaces: a third would break the
        // alignment of the text.
        EXPECT_NE(line[2], ' ') << "[" << line << "]";
      }
    EXPECT_EQ(text.find("Unknown"), std::string::npos);
  }
  // A code without a text still gets the full frame, padded to eight digits, but with a bare
  // "Unknown" that is not indented.
  std::string unknown = GlueStatusText(0x123);
  EXPECT_NE(unknown.find("Status Code: 0x00000123\n\nDescription:\nUnknown\n\nDiagnosis:\nUnknown\n"), std::string::npos);
  EXPECT_NE(GlueStatusText(QLXGLUE_STATUS_NO_INF).find("\n  A driver INF file could not be found.\n"), std::string::npos);
}

// The one place where StatusCode may be found after a run; the test also requires that the other
// key holds none.
enum class Stored { GlueKey, DriverKey, Nowhere };

class GlueMainTest : public GlueTest {};

TEST_F(GlueMainTest, StoresTheStatusWhereTheCommandLineLeadsAndClosesTheLog) {
  // The table follows the command line through its stages. An empty, unreadable or incomplete line
  // ends in the Glue key, even if it names a driver. Once the line is complete, later failures
  // such as NO_LOCATION go to the driver key. A line with -uninstall stores nothing, whether it is
  // refused or fails later.
  struct Case {
    const char *line;        // nullptr: no command line at all
    // Stands for a line left in the registry by another program; -kvregistry on the real command
    // line points to it.
    const char *handedOver;  // "CmdLine" of the 1284PnP key, or nullptr
    bool diskSet;
    Stored stored;
    DWORD status;
  } cases[] = {
      {nullptr, nullptr, true, Stored::GlueKey, QLXGLUE_STATUS_CMDLINE_EMPTY},
      {"", nullptr, true, Stored::GlueKey, QLXGLUE_STATUS_CMDLINE_EMPTY},
      {"-kvregistry=SOFTWARE\\Tolvane\\QLX\\Glue\\1284PnP", nullptr, true, Stored::GlueKey, QLXGLUE_STATUS_REG_READ_FAILED},
      {"-kvregistry= -port=LPT1:", nullptr, true, Stored::GlueKey, QLXGLUE_STATUS_CMDLINE_INVALID},
      {"-printerdriver=Tintline 460 -product=Tintline460", nullptr, true, Stored::GlueKey, QLXGLUE_STATUS_CMDLINE_INVALID},
      {"-printerdriver=Tintline 460 -product=Tintline460 -port=LPT1: -uninstall=Tintline 460", nullptr, true, Stored::Nowhere,
       QLXGLUE_STATUS_CMDLINE_INVALID},
      {"-uninstall=Tintline 460\\..\\CoInstaller", nullptr, true, Stored::Nowhere, QLXGLUE_STATUS_CMDLINE_INVALID},
      {"-printerdriver=Tintline 460 -product=Tintline460 -port=LPT1:", nullptr, false, Stored::DriverKey,
       QLXGLUE_STATUS_NO_LOCATION},
      {"-printerdriver=Tintline 460 -product=Tintline460 -port=LPT1:", nullptr, true, Stored::DriverKey, 0x0},
      {"-P -V PRINTERDRIVER=Tintline 460   -v Product=Tintline460 -v port=LPT1:", nullptr, true, Stored::DriverKey, 0x0},
      {"-kvregistry=SOFTWARE\\Tolvane\\QLX\\Glue\\1284PnP",
       "-p -v printerdriver=Tintline 460 -v product=Tintline460 -v port=LPT1:", true, Stored::DriverKey, 0x0},
      {"-uninstall=Tintline 460", nullptr, true, Stored::Nowhere, QLXGLUE_STATUS_UNINSTALL_FAILED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line ? c.line : "(none)");
    ResetMachine();
    if (c.diskSet) MakeDiskSet();
    // Written after the reset, which would otherwise take it away, and before the run that reads
    // it.
    if (c.handedOver) WriteString("SOFTWARE\\Tolvane\\QLX\\Glue\\1284PnP", "CmdLine", c.handedOver);
    std::string log = RunGlue(c.line);

    DWORD glueStatus = 0xFFFF, driverStatus = 0xFFFF;
    bool inGlueKey = ReadDword(kGlueKey, "StatusCode", &glueStatus);
    bool inDriverKey = ReadDword(kDriverKey, "StatusCode", &driverStatus);
    // Both keys are checked in every case, so a status written to two places fails as well.
    EXPECT_EQ(inGlueKey, c.stored == Stored::GlueKey);
    EXPECT_EQ(inDriverKey, c.stored == Stored::DriverKey);
    if (inGlueKey) {
      EXPECT_EQ(glueStatus, c.status);
    }
    if (inDriverKey) {
      EXPECT_EQ(driverStatus, c.status);
    }

    // The status text ends in a line break and one more follows, after which the log must hold
    // nothing.
    std::string ending = "Exiting Glue with status = " + GlueStatusText(c.status) + "\n";
    // Guards the subtraction below: with a log shorter than the ending, the unsigned difference
    // would wrap and substr would throw.
    ASSERT_GE(log.size(), ending.size());
    EXPECT_EQ(log.substr(log.size() - ending.size()), ending) << log;
    EXPECT_NE(log.find("\nGlue Path = "), std::string::npos);

    // The Glue key keeps the line as received, the driver key the line in force.
    std::string received, inForce;
    if (c.line && *c.line && c.status != QLXGLUE_STATUS_UNINSTALL_FAILED) {  // an uninstallation removes the Glue key
      EXPECT_TRUE(ReadString(kGlueKey, "CmdLine", &received));
      EXPECT_EQ(received, c.line);
    }
    // With -kvregistry the two keys differ: the Glue key holds the switch as typed, the driver key
    // the line that was read through it.
    if (c.handedOver) {
      EXPECT_TRUE(ReadString(kDriverKey, "CmdLine", &inForce));
      EXPECT_EQ(inForce, c.handedOver);
    }
  }
}

TEST_F(GlueMainTest, AnInstallationRecordsGlueAndTheProductInTheDriverKey) {
  MakeDiskSet();
  std::string log = RunGlue("-printerdriver=Tintline 460 -product=Tintline460 -port=LPT1:");
  struct Value {
    const char *name;
    const char *value;
  } values[] = {
      {"GluePath", "C:\\Disk\\"},
      {"GlueName", "drivlink.exe"},
      {"CmdLine", "-printerdriver=Tintline 460 -product=Tintline460 -port=LPT1:"},
      {"Product", "Tintline460"},
      {"PrinterFriendlyName", "Tintline 460"},
  };
  for (const Value &v : values) {
    std::string text;
    EXPECT_TRUE(ReadString(kDriverKey, v.name, &text)) << v.name;
    EXPECT_EQ(text, v.value) << v.name;
  }
  // Starts at 1 so that the expected 0 has to come from the registry.
  DWORD status = 1;
  EXPECT_TRUE(ReadDword(kDriverKey, "StatusCode", &status));
  EXPECT_EQ(status, 0u);
  // The product Tintline460 leads to the folder Tintline.460, with a dot between the letters and
  // the digits.
  EXPECT_NE(log.find("Default Plug-in Path = C:\\Disk\\util\\Tintline.460\\"), std::string::npos);
}

TEST_F(GlueMainTest, AnUninstallationWithoutProductTakesItFromTheDriverKey) {
  MakeDiskSet();
  RunGlue("-printerdriver=Tintline 460 -product=Tintline460 -port=LPT1:");
  // Keeps the driver key alive through the first uninstallation; the second one below needs it to
  // find the emptied Product.
  WriteString(kDriverKey, "registrycleanup", "false");
  std::string log = RunGlue("-uninstall=Tintline 460");
  EXPECT_NE(log.find("Default Plug-in Path = C:\\Disk\\util\\Tintline.460\\"), std::string::npos);
  // An empty Product in the key counts as none: the default plug-in path stays NULL.
  WriteString(kDriverKey, "Product", "");
  log = RunGlue("-uninstall=Tintline 460");
  EXPECT_NE(log.find("Default Plug-in Path = NULL"), std::string::npos);
}

}  // namespace

namespace {

// The driver name becomes a key below the Glue key: a name with a
// backslash would reach keys of other software, and the uninstallation
// would refuse to remove what the installation made.
TEST_F(GlueMainTest, AnInstallationRefusesADriverNameThatIsNotOneKey) {
  // Three shapes of a bad name: one that climbs to a neighbour of Tolvane if read as a path, one
  // that would nest a key in the driver's own, and a lone backslash.
  for (const char *driver : {"..\\..\\..\\Microsoft", "Tintline 460\\Extra", "\\"}) {
    SCOPED_TRACE(driver);
    ResetMachine();
    MakeDiskSet();
    std::string line = std::string("-printerdriver=") + driver + " -product=Tintline460 -port=LPT1:";
    std::string log = RunGlue(line.c_str());
    DWORD status = 0xFFFF;
    // The refused name cannot serve as a key, so the status goes to the Glue key.
    EXPECT_TRUE(ReadDword(kGlueKey, "StatusCode", &status));
    EXPECT_EQ(status, 0x302u);
    // The registry gives ".." no special meaning, so a name used unchecked would show up as a key
    // literally called "..".
    EXPECT_FALSE(KeyExists(std::string(kGlueKey) + "\\..")) << log;
    EXPECT_FALSE(KeyExists(std::string(kGlueKey) + "\\Tintline 460")) << log;
    EXPECT_FALSE(PrinterExists(driver));
    // The log quotes the condition as written in source, with two backslashes, hence the four
    // here.
    EXPECT_NE(log.find("Error --> g_sDriverName.find( '\\\\' ) != CKvCiString::npos"), std::string::npos) << log;
    EXPECT_NE(log.find("Status Code: 0x00000302"), std::string::npos) << log;
  }
}

// A product switch given without a value is a broken line, not a missing
// switch: the run ends before anything is removed.
TEST_F(GlueMainTest, AnUninstallationWithAnEmptyProductEndsWithoutRemovingAnything) {
  // The empty value at the end, in front of another switch, and made of blanks: all three have to
  // count as empty.
  for (const char *line :
       {"-uninstall=Tintline 460 -product=", "-product= -uninstall=Tintline 460", "-uninstall=Tintline 460 -product=   "}) {
    SCOPED_TRACE(line);
    ResetMachine();
    MakeDiskSet();
    // Puts a printer and a driver key in place, so that the checks below can notice a removal.
    RunGlue("-printerdriver=Tintline 460 -product=Tintline460 -port=LPT1:");
    ASSERT_TRUE(PrinterExists(kDriver));
    std::string log = RunGlue(line);
    EXPECT_TRUE(PrinterExists(kDriver)) << log;
    EXPECT_TRUE(KeyExists(kDriverKey));
    EXPECT_NE(log.find("Status Code: 0x00000302"), std::string::npos) << log;
    // The installation recorded a Product in the driver key, but an empty switch does not fall
    // back to it; leaving the switch out does.
    EXPECT_NE(log.find("Default Plug-in Path = NULL"), std::string::npos) << log;
  }
}

}  // namespace

namespace {

// Once all hundred logs exist, each run takes the one used least recently:
// runs 101 to 104 write over the logs of runs 1 to 4, and every other log
// keeps its own run.
TEST_F(GlueMainTest, AfterAHundredRunsEachLogSurvivesUntilItIsTheLeastRecentlyUsed) {
  const int kRuns = 104;
  // Every run gets a command line with its own number, which is later used to recognise its log.
  for (int run = 0; run < kRuns; ++run) {
    std::string line = "-run=" + std::to_string(run);
    ASSERT_EQ(GlueMain(line.c_str(), "C:\\Disk\\drivlink.exe"), 0);
  }
  char temp[MAX_PATH];
  ASSERT_NE(GetEnvironmentVariableA("TEMP", temp, MAX_PATH), 0u);
  for (int log = 0; log < 100; ++log) {
    char name[MAX_PATH + 32];
    // Two digits, so the hundred names run from qlxglue00.log to qlxglue99.log.
    snprintf(name, sizeof name, "%s\\qlxglue%02d.log", temp, log);
    // Counted from 0, runs 100 to 103 overwrite logs 00 to 03: log 3 holds run 103, while log 4
    // still holds run 4.
    const int run = log < kRuns - 100 ? log + 100 : log;
    // The line end is part of the search, so that run 1 is not found in the log of run 10 to 19 or
    // 100 to 103.
    EXPECT_NE(m->ReadFile(name).find("Command Line = -run=" + std::to_string(run) + "\r\n"), std::string::npos)
        << name << " should hold run " << run;
  }
}

}  // namespace
