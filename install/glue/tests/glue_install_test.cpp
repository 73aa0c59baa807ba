/*
 * Runs whole installations through RunGlue and checks what they leave behind: the status in the
 * driver key, the printer, the log and the plug-in starts. A test first shapes the disk, registry
 * and printers of the machine, then runs Glue, then reads the results; tests that vary the OS call
 * Reset before any of this. The status code and the log are checked together, because several
 * failures share one code and differ just in the log text.
 */
#include <functional>

#include "glue_fixture.h"

namespace {

// Names the driver, product and port but no folder and no INF, so every level of the search has to
// fall back to its default.
const char kLine[] = "-printerdriver=Tintline 460 -product=Tintline460 -port=LPT1:";

// The extra text needs a leading space of its own, or it would run into the port value at the end
// of kLine.
std::string Line(const std::string &extra) { return std::string(kLine) + extra; }

class InstallTest : public GlueTest {
 public:
  // The OS goes into options_ first because ResetMachine takes no argument. Call this before
  // preparing files or registry values, since those belong to the new machine.
  void Reset(quiv::OsKind os) {
    options_.os = os;
    ResetMachine();
  }
};

TEST_F(InstallTest, FindsTheInfLevelByLevel) {
  struct Case {
    const char *what;
    quiv::OsKind os;
    // Prepares the machine after Reset. It gets the fixture as an argument because the lambdas in
    // the table capture nothing.
    std::function<void(InstallTest &)> disk;
    std::string line;
    // The StatusCode expected in the driver key; these failures come after the driver is known, so
    // none is looked for in the Glue key.
    DWORD status;
    // A nullptr also means that no printer may exist afterwards.
    const char *inf;  // the INF installed from, or nullptr
  } cases[] = {
      {"the defaults", quiv::OsKind::Win2000, [](InstallTest &t) { t.MakeDiskSet(); }, kLine, 0,
       "C:\\Disk\\enu\\drivers\\Win_2K\\tl460.inf"},
      {"Windows NT 4.0", quiv::OsKind::Nt4, [](InstallTest &t) { t.MakeDiskSet(); }, kLine, 0,
       "C:\\Disk\\enu\\drivers\\Win_NT\\tl460.inf"},
      {"Windows 98 with the WIN.INI language des", quiv::OsKind::Win98,
       [](InstallTest &t) {
         // MakeGlueFolder is used where the case supplies its own INF: it brings no language
         // folder, so a wrong fall back to enu finds nothing and the case fails.
         t.MakeGlueFolder();
         t.MakeInf("C:\\Disk\\deu\\drivers\\Win9x_ME\\");
         // The profile says des, yet the INF lies under deu: variants of a language share one
         // folder. A failing ASSERT here leaves just the lambda, and the loop goes on with the
         // run.
         ASSERT_TRUE(WriteProfileStringA("intl", "sLanguage", "des"));
       },
       kLine, 0, "C:\\Disk\\deu\\drivers\\Win9x_ME\\tl460.inf"},
      {"the language folder from the driver key", quiv::OsKind::Win2000,
       [](InstallTest &t) {
         t.MakeGlueFolder();
         t.MakeInf("C:\\Disk\\rus\\drivers\\Win_2K\\");
         // The driver key value does the work of the -languagedir switch, which this line does not
         // carry.
         t.WriteString(kDriverKey, "languagedir", "rus");
       },
       kLine, 0, "C:\\Disk\\rus\\drivers\\Win_2K\\tl460.inf"},
      {"every level given", quiv::OsKind::Win2000,
       [](InstallTest &t) {
         t.MakeGlueFolder();
         // One folder per switch, joined in order: C:\Media from languagepath, lang from
         // languagedir, drv from driversdir and os from osdir.
         t.MakeInf("C:\\Media\\lang\\drv\\os\\");
       },
       Line(" -languagepath=C:\\Media -languagedir=lang -driversdir=drv -osdir=os"), 0, "C:\\Media\\lang\\drv\\os\\tl460.inf"},
      {"the INF given, the language folder missing", quiv::OsKind::Win2000,
       [](InstallTest &t) {
         t.MakeGlueFolder();
         // A full INF pathname makes the missing default language folder harmless. Compare the
         // later case with -languagepath=C:\Missing, where the same INF does not help.
         t.MakeInf("C:\\Other\\");
       },
       Line(" -infpathname=C:\\Other\\tl460.inf"), 0, "C:\\Other\\tl460.inf"},
      {"the INF folder given", quiv::OsKind::Win2000,
       [](InstallTest &t) {
         t.MakeGlueFolder();
         // The decoy is named to come first and describes another model, so a search that took the
         // first INF without reading it would fail here.
         t.MakeInf("C:\\Other\\", "first.inf", "Another Model");
         t.MakeInf("C:\\Other\\", "second.inf");
       },
       Line(" -infpath=C:\\Other"), 0, "C:\\Other\\second.inf"},
      {"the language path given but missing", quiv::OsKind::Win2000,
       [](InstallTest &t) {
         t.MakeGlueFolder();
         // The INF is present and named on the line, but a language path that was given explicitly
         // has to exist, and that check ends the run first.
         t.MakeInf("C:\\Other\\");
       },
       Line(" -languagepath=C:\\Missing -infpathname=C:\\Other\\tl460.inf"), QLXGLUE_STATUS_NO_LANGUAGE_PATH, nullptr},
      {"the language folder missing", quiv::OsKind::Win2000, [](InstallTest &t) { t.MakeGlueFolder(); }, kLine,
       QLXGLUE_STATUS_NO_DRIVERS_PATH, nullptr},
      {"the drivers folder given but missing", quiv::OsKind::Win2000, [](InstallTest &t) { t.MakeDiskSet(); },
       Line(" -driversdir=custom"), QLXGLUE_STATUS_NO_OS_PATH, nullptr},
      {"the OS folder given but missing", quiv::OsKind::Win2000, [](InstallTest &t) { t.MakeDiskSet(); }, Line(" -osdir=Win_XP"),
       QLXGLUE_STATUS_NO_OS_DIR, nullptr},
      {"the INF folder given but missing", quiv::OsKind::Win2000, [](InstallTest &t) { t.MakeDiskSet(); },
       Line(" -infpath=C:\\Missing"), QLXGLUE_STATUS_NO_INF_PATH, nullptr},
      {"no INF has the driver", quiv::OsKind::Win2000,
       [](InstallTest &t) {
         t.MakeGlueFolder();
         // Two INFs without the driver: the search has to go past the first, and then report that
         // none fits instead of taking the last one.
         t.MakeInf("C:\\Disk\\enu\\drivers\\Win_2K\\", "a.inf", "Another Model");
         t.MakeInf("C:\\Disk\\enu\\drivers\\Win_2K\\", "b.inf", "Third Model");
       },
       kLine, QLXGLUE_STATUS_NO_INF, nullptr},
      {"the OS folder holds no INF", quiv::OsKind::Win2000,
       [](InstallTest &t) {
         t.MakeGlueFolder();
         // The text file makes the OS folder exist. An existing folder without an INF gives
         // NO_INF, while a missing one gives NO_OS_DIR.
         t.m->WriteFile("C:\\Disk\\enu\\drivers\\Win_2K\\readme.txt", "x");
       },
       kLine, QLXGLUE_STATUS_NO_INF, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Reset(c.os);
    c.disk(*this);
    std::string log = RunGlue(c.line.c_str());
    // 0xFFFF is no expected status, so a value that could not be read is not mistaken for the 0 of
    // a success.
    DWORD status = 0xFFFF;
    EXPECT_TRUE(ReadDword(kDriverKey, "StatusCode", &status));
    EXPECT_EQ(status, c.status) << log;
    EXPECT_EQ(PrinterExists(kDriver), c.inf != nullptr);
    if (c.inf) {
      // The line breaks on both sides make this a match of the whole log line, not of a longer
      // path that merely contains this one.
      EXPECT_NE(log.find(std::string("\nINF Pathname = ") + c.inf + "\n"), std::string::npos) << log;
      EXPECT_EQ(PrinterDriverOf(kDriver), "Tintline 460|LPT1:|This is the comment for the Tintline 460|Printer on LPT1:");
    } else {
      // A failed installation goes through the plug-ins once more, with the status; this line
      // marks the start of that pass.
      EXPECT_NE(log.find("Error -- Launching Plug-ins with status = "), std::string::npos);
    }
  }
}

TEST_F(InstallTest, TakesTheFirstFreePrinterName) {
  MakeDiskSet();
  // The plain name is the first candidate and the numbers begin at 2. With the plain name and (2)
  // taken, the run has to settle on (3) and record it in the driver key.
  AddPrinterWithDriver("Tintline 460", "Other Model", {});
  AddPrinterWithDriver("Tintline 460 (2)", "Other Model", {});
  RunGlue(kLine);
  EXPECT_TRUE(PrinterExists("Tintline 460 (3)"));
  std::string name;
  EXPECT_TRUE(ReadString(kDriverKey, "PrinterFriendlyName", &name));
  EXPECT_EQ(name, "Tintline 460 (3)");
  // Numbers 4 to 20 are filled here and 3 is handed to the other model below, so the plain name
  // and (2) to (20), twenty names in all, are taken before the second run.
  for (int n = 4; n <= 20; ++n) AddPrinterWithDriver("Tintline 460 (" + std::to_string(n) + ")", "Other Model", {});
  DeletePrinterNamed("Tintline 460 (3)");
  AddPrinterWithDriver("Tintline 460 (3)", "Other Model", {});

  std::string log = RunGlue(kLine);
  DWORD status = 0;
  EXPECT_TRUE(ReadDword(kDriverKey, "StatusCode", &status));
  // Running out of names ends with the same code as a missing INF, so the two log lines checked
  // below are what tells the cases apart.
  EXPECT_EQ(status, 0x2006u);
  EXPECT_NE(log.find("Error --> iAttempt >= nMaxAttempts"), std::string::npos);
  EXPECT_NE(log.find("Error --> MakeUniquePrinterName( g_sDriverName, &sPrinterName ) == false"), std::string::npos);
}

TEST_F(InstallTest, MarksTheCoInstallerValuesOnWindows2000Only) {
  struct Case {
    quiv::OsKind os;
    bool marked;
  } cases[] = {{quiv::OsKind::Win2000, true}, {quiv::OsKind::Nt4, false}, {quiv::OsKind::Win98, false}};
  for (const Case &c : cases) {
    Reset(c.os);
    MakeDiskSet();
    RunGlue(kLine);
    EXPECT_TRUE(PrinterExists(kDriver));
    for (const char *name : {"corunkolt", "corunvird"}) {
      std::string value;
      // Compares the result of the read itself: on NT 4.0 and Windows 98 the values must be
      // absent, not merely hold something else.
      EXPECT_EQ(ReadString(kDriverKey, name, &value), c.marked) << name;
      if (c.marked) {
        EXPECT_EQ(value, "false");
      }
    }
  }
}

// KOLT and ZEFRA run before the add and VIRD after it. When the add fails, the first two have
// therefore run once already and are started a second time with the status, while VIRD starts just
// once, with the status.
TEST_F(InstallTest, AFailedAddStartsThePluginsAgainWithTheStatus) {
  MakeDiskSet();
  MakePlugin("C:\\Disk\\util\\Tintline.460\\prepstep.exe");
  MakePlugin("C:\\Disk\\util\\Tintline.460\\compsweep.exe");
  MakePlugin("C:\\Disk\\util\\Tintline.460\\legacrun.exe");
  // VIRD is not looked up in the default folder; it has to be named, here by the driver key.
  WriteString(kDriverKey, "virdpathname", "C:\\Disk\\util\\Tintline.460\\legacrun.exe");
  // A driver file that cannot be replaced makes npsdlib fail.
  char directory[MAX_PATH];
  DWORD needed = 0;
  // Level 1 fills the buffer with the folder path itself as a string, which is why a char array
  // can be passed as the byte buffer.
  ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory), sizeof directory, &needed));
  std::string blocker = std::string(directory) + "\\tlui.dll";
  m->WriteFile(blocker, "old");
  ASSERT_TRUE(SetFileAttributesA(blocker.c_str(), FILE_ATTRIBUTE_READONLY));

  std::string log = RunGlue(kLine);
  DWORD status = 0;
  EXPECT_TRUE(ReadDword(kDriverKey, "StatusCode", &status));
  EXPECT_EQ(status, 0x901u);
  EXPECT_NE(log.find("Error -- Launching Plug-ins with status = 0x00000901"), std::string::npos);
  std::string prefix = "\"C:\\Disk\\util\\Tintline.460\\";
  // The order matters in this comparison: first the start with the plain line, then the one with
  // -statuscode appended.
  EXPECT_EQ(PluginStarts("C:\\Disk\\util\\Tintline.460\\prepstep.exe"),
            (std::vector<std::string>{prefix + "prepstep.exe\" " + kLine,
                                      prefix + "prepstep.exe\" " + kLine + " -statuscode=0x00000901"}));
  EXPECT_EQ(PluginStarts("C:\\Disk\\util\\Tintline.460\\compsweep.exe"),
            (std::vector<std::string>{prefix + "compsweep.exe\" " + kLine,
                                      prefix + "compsweep.exe\" " + kLine + " -statuscode=0x00000901"}));
  std::vector<std::string> vird;
  // Glue does not wait for VIRD, so its start may be recorded after RunGlue returns. The loop
  // polls for up to 100 x 50 ms, about 5 seconds.
  for (int i = 0; i < 100 && (vird = PluginStarts("C:\\Disk\\util\\Tintline.460\\legacrun.exe")).empty(); ++i) Sleep(50);
  EXPECT_EQ(vird, std::vector<std::string>{prefix + "legacrun.exe\" " + kLine + " -statuscode=0x00000901"});
  EXPECT_FALSE(PrinterExists(kDriver));
}

// A plug-in named on the line must exist, unlike one that is merely absent from the default
// folder. The NULL language path in the log shows that the run ended before the search for the INF
// began.
TEST_F(InstallTest, AMissingNamedPluginStopsBeforeAnyPathIsSearched) {
  MakeDiskSet();
  std::string log = RunGlue(Line(" -koltpathname=C:\\Tools\\prepstep.exe").c_str());
  DWORD status = 0;
  EXPECT_TRUE(ReadDword(kDriverKey, "StatusCode", &status));
  EXPECT_EQ(status, 0x1001u);
  EXPECT_NE(log.find("\nLanguage Path = NULL\n"), std::string::npos);
  EXPECT_FALSE(PrinterExists(kDriver));
}

}  // namespace

namespace {

TEST_F(InstallTest, OnWindows95NpsdlibIsGivenTheSupportFolder) {
  struct Case {
    bool utilFolder;
    // Without the support file the run ends with NO_INF although the disk set has its INF; the log
    // names the real cause.
    DWORD status;
  } cases[] = {{true, 0}, {false, QLXGLUE_STATUS_NO_INF}};
  for (const Case &c : cases) {
    Reset(quiv::OsKind::Win95);
    MakeDiskSet();
    if (c.utilFolder) m->WriteFile("C:\\Disk\\util\\support.dll", "support");
    std::string log = RunGlue(kLine);
    DWORD status = 0xFFFF;
    EXPECT_TRUE(ReadDword(kDriverKey, "StatusCode", &status));
    EXPECT_EQ(status, c.status);
    // Compares two truth values: the failure message must be missing exactly when the support file
    // is there.
    EXPECT_EQ(log.find("NpsdSetWindows95UtilPath Failed") == std::string::npos, c.utilFolder) << log;
    if (!c.utilFolder) {
      EXPECT_NE(log.find("Error --> IsFilePresent( sUtilPath ) == false"), std::string::npos);
    }
  }
}

}  // namespace

namespace {

// The INF is there and names the driver: a file it copies that is not on
// the disk is the add's failure, with the diagnosis about the INF's files.
TEST_F(InstallTest, AMissingDriverFileIsReportedAsAFailedAddNotAMissingInf) {
  MakeDiskSet();
  ASSERT_TRUE(DeleteFileA("C:\\Disk\\enu\\drivers\\Win_2K\\tlshared.dll"));
  std::string log = RunGlue(kLine);
  DWORD status = 0;
  EXPECT_TRUE(ReadDword(kDriverKey, "StatusCode", &status));
  EXPECT_EQ(status, 0x901u);
  // The INF is logged before the add starts, so this line proves that the search succeeded and the
  // failure came later.
  EXPECT_NE(log.find("INF Pathname = C:\\Disk\\enu\\drivers\\Win_2K\\tl460.inf\n"), std::string::npos) << log;
  EXPECT_NE(log.find("NpsdAddPrinter Failed, eRet = 6"), std::string::npos) << log;
  // The break and the two spaces come from the wrapped diagnosis text; rewrapping that text means
  // changing this string too.
  EXPECT_NE(log.find("ensure\n  that the all files referenced by the driver INF exist."), std::string::npos) << log;
  EXPECT_FALSE(PrinterExists(kDriver));
}

// A data file that is not model data would add a printer that then reports
// no papers: the add fails and no printer is left behind.
TEST_F(InstallTest, ADamagedDataFileFailsTheAdd) {
  for (const char *bytes : {"", "contents of tl460.dat"}) {
    // An empty string has a zero first byte, which selects the label "empty".
    SCOPED_TRACE(*bytes ? "not model data" : "empty");
    ResetMachine();
    MakeDiskSet();
    // Has to come after MakeDiskSet, so that these bytes are what the installation finds.
    m->WriteFile("C:\\Disk\\enu\\drivers\\Win_2K\\tl460.dat", bytes);
    std::string log = RunGlue(kLine);
    DWORD status = 0;
    EXPECT_TRUE(ReadDword(kDriverKey, "StatusCode", &status));
    EXPECT_EQ(status, 0x901u);
    // The status is 0x901 as for a missing driver file, but eRet is 11 here and 6 there.
    EXPECT_NE(log.find("NpsdAddPrinter Failed, eRet = 11"), std::string::npos) << log;
    EXPECT_FALSE(PrinterExists(kDriver));
  }
}

}  // namespace
