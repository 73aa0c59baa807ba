/*
 * Calls the four plug-in launchers directly, without a whole Glue run. Enter fills the globals
 * they read and opens a log; the launcher then gets the current error as its argument, and the
 * test compares its result, the recorded plug-in starts and the log. KOLT and ZEFRA are found in
 * the default folder or by a path and are waited for, while VIRD and VIRU have to be named and are
 * left running. The last tests measure how long that wait lasts.
 */
#include <functional>

#include "glue_fixture.h"

namespace {

const char kLine[] = "-printerdriver=Tintline 460 -product=Tintline460 -port=LPT1:";
const char kKolt[] = "C:\\Disk\\util\\Tintline.460\\prepstep.exe";
const char kZefra[] = "C:\\Disk\\util\\Tintline.460\\compsweep.exe";
// Lies in the default folder beside the other two, yet is not started unless a switch or the
// driver key names it.
const char kVird[] = "C:\\Disk\\util\\Tintline.460\\legacrun.exe";
const char kViru[] = "C:\\Tools\\viru.exe";

class PluginTest : public GlueTest {
 public:
  explicit PluginTest(GlueOptions options = {}) : GlueTest(options) {}

  // Glue's state as the entry point leaves it for an installation.
  void Enter(const std::string &line, const std::string &pluginPath = kPluginFolder) {
    // The launchers read this global both for their switches and for the line they pass on to the
    // plug-in.
    g_sCmdLine = line.c_str();
    g_sDriverName = kDriver;
    g_sGluePath = kDisk;
    g_sDefaultPluginPath = pluginPath.c_str();
    // The log of the case before may still be open and has to be closed before a new one is
    // opened.
    g_Log.Close();
    OpenTestLog();
  }
  // The command line as a plug-in sees it: its own path in quotes, a space, then the whole line
  // Glue was given.
  std::string Started(const char *path, const std::string &line) { return std::string("\"") + path + "\" " + line; }
};

// Switch values are compared without regard to case. A switch name is also found inside a longer
// one: -corunkolt=false contains runkolt=false and so skips KOLT, and a case in the table holds on
// to that.
TEST_F(PluginTest, FindsSkipsAndStartsThePlugins) {
  struct Case {
    const char *what;
    std::function<void(PluginTest &)> setup;
    std::string line;
    DWORD (*launch)(DWORD);
    // Nonzero means the pass after a failure. A plug-in that is named but missing then returns 0,
    // so that it does not replace the first error.
    DWORD glueError;
    DWORD expected;
    const char *started;  // the plug-in started, or nullptr
    const char *logged;   // a line the log must hold, or nullptr
  } cases[] = {
      {"KOLT in the default folder", [](PluginTest &t) { t.MakePlugin(kKolt); }, kLine, LaunchKolt, 0, 0, kKolt,
       "Done with KOLT plug-in"},
      {"KOLT not installed", [](PluginTest &) {}, kLine, LaunchKolt, 0, 0, nullptr, nullptr},
      {"KOLT named but missing", [](PluginTest &) {}, std::string(kLine) + " -koltpathname=C:\\Tools\\prepstep.exe", LaunchKolt,
       0, QLXGLUE_STATUS_KOLT_NOT_FOUND, nullptr, "Error --> fKoltPathnameSet == true"},
      {"KOLT named but missing, failure pass", [](PluginTest &) {}, std::string(kLine) + " -koltpathname=C:\\Tools\\prepstep.exe",
       LaunchKolt, QLXGLUE_STATUS_NO_INF, 0, nullptr, nullptr},
      {"KOLT skipped in capitals", [](PluginTest &t) { t.MakePlugin(kKolt); }, std::string(kLine) + " -runkolt=FALSE", LaunchKolt,
       0, 0, nullptr, nullptr},
      {"KOLT skipped by the driver key",
       [](PluginTest &t) {
         // The plug-in is present, so nothing but the value in the driver key can keep it from
         // starting.
         t.MakePlugin(kKolt);
         t.WriteString(kDriverKey, "runkolt", "false");
       },
       kLine, LaunchKolt, 0, 0, nullptr, nullptr},
      {"runkolt matched inside corunkolt", [](PluginTest &t) { t.MakePlugin(kKolt); }, std::string(kLine) + " -corunkolt=false",
       LaunchKolt, 0, 0, nullptr, nullptr},
      {"KOLT with runkolt=true", [](PluginTest &t) { t.MakePlugin(kKolt); }, std::string(kLine) + " -runkolt=true", LaunchKolt, 0,
       0, kKolt, nullptr},
      {"ZEFRA by its path switch", [](PluginTest &t) { t.MakePlugin("C:\\Tools\\sweep.exe"); },
       std::string(kLine) + " -zefrapathname=C:\\Tools\\sweep.exe", LaunchZefra, 0, 0, "C:\\Tools\\sweep.exe",
       "Done with ZEFRA plug-in"},
      {"VIRD from the driver key",
       [](PluginTest &t) {
         t.MakePlugin(kVird);
         t.WriteString(kDriverKey, "virdpathname", kVird);
       },
       kLine, LaunchVird, 0, 0, kVird, "Done with VIRD plug-in"},
      {"VIRD not named", [](PluginTest &t) { t.MakePlugin(kVird); }, kLine, LaunchVird, 0, 0, nullptr, nullptr},
      {"VIRD named but missing", [](PluginTest &) {}, std::string(kLine) + " -virdpathname=C:\\Tools\\legacrun.exe", LaunchVird,
       0, QLXGLUE_STATUS_VIRD_NOT_FOUND, nullptr, "Error --> IsFilePresent( sVirdPathname ) == false"},
      {"VIRU skipped", [](PluginTest &t) { t.MakePlugin(kViru); },
       std::string(kLine) + " -virupathname=C:\\Tools\\viru.exe -runviru=False", LaunchViru, 0, 0, nullptr, nullptr},
      {"VIRU in the failure pass", [](PluginTest &t) { t.MakePlugin(kViru); },
       std::string(kLine) + " -virupathname=C:\\Tools\\viru.exe", LaunchViru, QLXGLUE_STATUS_NO_INF, 0, kViru, nullptr},
      {"VIRU that is no program", [](PluginTest &t) { t.m->WriteFile(kViru, "not a program"); },
       std::string(kLine) + " -virupathname=C:\\Tools\\viru.exe", LaunchViru, 0, QLXGLUE_STATUS_VIRU_LAUNCH_FAILED, nullptr,
       "Error --> fCreate == FALSE"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ResetMachine();
    c.setup(*this);
    Enter(c.line);
    EXPECT_EQ(c.launch(c.glueError), c.expected);
    if (c.started) {
      // VIRD and VIRU are not waited for.
      for (int i = 0; i < 100 && PluginStarts(c.started).empty(); ++i) Sleep(50);
      std::string expected = Started(c.started, c.line);
      // The one nonzero glueError in the table is QLXGLUE_STATUS_NO_INF, which is 0x2006. A case
      // with another error needs its own number here.
      if (c.glueError) expected += " -statuscode=0x00002006";
      EXPECT_EQ(PluginStarts(c.started), std::vector<std::string>{expected});
    }
    // Also catches a launcher that starts the wrong plug-in, as the four paths belong to different
    // ones.
    for (const char *path : {kKolt, kZefra, kVird, kViru})
      if (!c.started || std::string(path) != c.started) {
        EXPECT_TRUE(PluginStarts(path).empty()) << path;
      }
    if (c.logged) {
      EXPECT_NE(TestLog().find(c.logged), std::string::npos) << TestLog();
    }
  }
}

TEST_F(PluginTest, WithoutProductTheDefaultPluginsAreNotLookedFor) {
  // Both programs exist, so the empty default path passed to Enter is the one reason for not
  // starting them. That is no error: both launchers return 0.
  MakePlugin(kKolt);
  MakePlugin(kZefra);
  Enter(kLine, "");
  EXPECT_EQ(LaunchKolt(0), 0u);
  EXPECT_EQ(LaunchZefra(0), 0u);
  EXPECT_TRUE(PluginStarts(kKolt).empty());
  EXPECT_TRUE(PluginStarts(kZefra).empty());
  EXPECT_NE(TestLog().find("Error --> g_sDefaultPluginPath.empty()"), std::string::npos);
}

class PluginWaitTest : public PluginTest {
 public:
  // The options pass through the constructor because TEST_F builds its fixture without arguments,
  // so other options need another class.
  PluginWaitTest() : PluginTest(GlueOptions{quiv::OsKind::Win2000, 2.0}) {}
};

TEST_F(PluginWaitTest, WaitsAsLongAsThePluginAsks) {
  struct Case {
    const char *what;
    // The plug-in is told which value to write to the driver key, the seconds to put there, and
    // how long to run.
    std::vector<std::string> settings;
    bool waited;         // Glue read the value and waited on
    bool warned;         // the wait ran out
    // Glue removes the value once it has used it. A plug-in that ends at once is never asked, so
    // its 180 stays behind.
    bool valueLeft;      // the value is still in the driver key
    DWORD valueSeconds;  // and holds this
  } cases[] = {
      {"running 5 s, asking for 180 s", {"timeoutvalue=kolttimeout", "timeout=180", "runms=5000"}, true, false, false, 0},
      {"running 3 s, asking for no limit", {"timeoutvalue=kolttimeout", "timeout=0", "runms=3000"}, true, false, false, 0},
      {"ending at once", {"timeoutvalue=kolttimeout", "timeout=180", "runms=0"}, false, false, true, 180},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ResetMachine();
    MakePlugin(kKolt, c.settings);
    Enter(kLine);
    DWORD start = GetTickCount();
    EXPECT_EQ(LaunchKolt(0), 0u);
    // Unsigned subtraction stays right even if the tick count wraps between the two readings.
    DWORD elapsed = GetTickCount() - start;
    std::string log = TestLog();
    EXPECT_EQ(log.find("   Waiting...") != std::string::npos, c.waited) << log;
    EXPECT_EQ(log.find("   Warning:") != std::string::npos, c.warned) << log;
    if (c.waited) {
      EXPECT_NE(log.find("   Done\n"), std::string::npos);
      // Lies below the shortest waited run of 3000 ms, which leaves room for timer tolerance.
      EXPECT_GE(elapsed, 2500u);  // until the plug-in ended
    }
    DWORD seconds = 0;
    EXPECT_EQ(ReadDword(kDriverKey, "kolttimeout", &seconds), c.valueLeft);
    if (c.valueLeft) {
      EXPECT_EQ(seconds, c.valueSeconds);
    }
    EXPECT_EQ(PluginStarts(kKolt).size(), 1u);
  }
}

class PluginLongWaitTest : public PluginTest {
 public:
  PluginLongWaitTest() : PluginTest(GlueOptions{quiv::OsKind::Win2000, 8.0}) {}
};

TEST_F(PluginLongWaitTest, APluginThatSaysNothingGetsTwelveSeconds) {
  // Sets no timeout value, so the reads of zefratimeout fail and Glue uses its own limit of 12
  // seconds.
  MakePlugin(kZefra, {"runms=16000"});
  Enter(kLine);
  DWORD start = GetTickCount();
  EXPECT_EQ(LaunchZefra(0), 0u);
  DWORD elapsed = GetTickCount() - start;
  std::string log = TestLog();
  EXPECT_NE(log.find("RegRetryGetDwordValue (SOFTWARE\\Tolvane\\QLX\\Glue\\Tintline 460, zefratimeout) Failed After 3 Retries"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("   Waiting...\n   Warning: 12 seconds elapsed\n   Done\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Done with ZEFRA plug-in"), std::string::npos);
  EXPECT_GE(elapsed, 13000u);
  // The plug-in runs for 16 seconds, so returning earlier shows that Glue gave up waiting and did
  // not see it end.
  EXPECT_LT(elapsed, 16000u);
  // At least 13 seconds have passed by now; 4 more make 17, beyond the 16 the plug-in runs.
  Sleep(4000);  // the plug-in ends before its machine goes
}

}  // namespace
