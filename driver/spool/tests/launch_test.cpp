// The renderer's launch: its command line, the return path's names and
// sizes, the preview switch, the test hook and the clean-up of return
// files.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "job_context.h"
#include "dat_builder.h"
#include "launch.h"
#include "model_data.h"
#include "preview_switch.h"
#include "return_path.h"
#include "test_hook.h"
#include "test_machine.h"

namespace {

using quiv::testing::DatBuilder;
using quiv::testing::TestMachine;

TEST(LaunchTest, PipeSizesAndWaterMarks) {
  // Changes nothing; it only marks the figures as kilobytes, the unit PipeSizesFor takes.
  auto kb = [](LONG v) { return v; };
  struct Case {
    const char *what;
    const LONG *pipeKb, *packetKb;
    ReturnPipeSizes expected;
  };
  const LONG k512 = kb(512), k63 = kb(63), k8192 = kb(8192), k0 = kb(0), k1 = kb(1), k600 = kb(600);
  // Sizes are in bytes. A packet is its kilobytes plus 5 bytes: 63 * 1024 + 5 = 64517. The low
  // mark is two packets, 129034, and the high mark is the pipe less two packets, 524288 - 129034 =
  // 395254. In the last case the pipe less two packets is 1024 - 1048586, which is negative; after
  // the exchange it would be the low mark, and it is raised to 0.
  Case cases[] = {
      {"the defaults", nullptr, nullptr, {524288, 64517, 395254, 129034}},
      {"the sample's values", &k512, &k63, {524288, 64517, 395254, 129034}},
      {"pipe clamped to 5120 KB", &k8192, &k63, {5242880, 64517, 5242880 - 129034, 129034}},
      {"packet 0 KB taken as 1 KB", &k512, &k0, {524288, 1029, 524288 - 2058, 2058}},
      // 1 KB pipe, 600 KB packets (taken as 512): the marks cross, are exchanged, and the
      // low one would be negative.
      {"packets larger than the pipe", &k1, &k600, {1024, 524293, 1048586, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A null pointer stands for a setting that is absent, and the default takes its place.
    ReturnPipeSizes s = PipeSizesFor(c.pipeKb, c.packetKb);
    EXPECT_EQ(c.expected.pipe, s.pipe);
    EXPECT_EQ(c.expected.packet, s.packet);
    EXPECT_EQ(c.expected.high, s.high);
    EXPECT_EQ(c.expected.low, s.low);
    EXPECT_GE(s.low, 0);
  }
}

TEST(LaunchTest, TheReturnPathIsNamedAfterTheJobsFirstSegment) {
  // One event per job: two jobs never share a name.
  EXPECT_EQ(u"C:\\WINNT\\TEMP\\KV001000", ReturnPathBase(u"C:\\WINNT\\TEMP\\KV001000.IDX"));
  // The folder drops out and the rest is put in capitals, so the same job gives the same event
  // name however its path was spelled.
  EXPECT_EQ(u"KV001000.PDL", FlowEventName(u"C:\\WINNT\\TEMP\\kv001000"));
  // The two paths differ only in their base number, and that alone has to keep the events apart.
  EXPECT_NE(FlowEventName(ReturnPathBase(u"C:\\T\\KV000000.IDX").c_str()),
            FlowEventName(ReturnPathBase(u"C:\\T\\KV001000.IDX").c_str()));
  // Only a dot after the last backslash starts an extension. Cutting at the last dot of the whole
  // path would leave "C:\A".
  EXPECT_EQ(u"C:\\A.B\\KV", ReturnPathBase(u"C:\\A.B\\KV"));
  // A base without any folder is taken whole.
  EXPECT_EQ(u"KV.PDL", FlowEventName(u"kv"));
}

TEST(LaunchTest, TheCommandLineQuotesTheProgramAndBothFiles) {
  // Major version 5 finds the program in subfolder 3 and version 4 in subfolder 2. The model
  // file's path is passed on as given, so it stays in 3 in both cases. The quotes keep the spaces
  // of "Program Files" from splitting an argument.
  struct Case {
    bool nt;
    DWORD major;
    const char16_t *expected;
  } cases[] = {
      {true, 5,
       u"\"C:\\Program Files\\drivers\\3\\tl460eng.exe\" \"C:\\WINNT\\TEMP\\KV000000.IDX\" "
       u"\"C:\\Program Files\\drivers\\3\\tintline460.dat\""},
      {true, 4,
       u"\"C:\\Program Files\\drivers\\2\\tl460eng.exe\" \"C:\\WINNT\\TEMP\\KV000000.IDX\" "
       u"\"C:\\Program Files\\drivers\\3\\tintline460.dat\""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.expected,
              RendererCommandLine(u"C:\\Program Files\\drivers", c.nt, c.major, u"tl460eng.exe", u"C:\\WINNT\\TEMP\\KV000000.IDX",
                                  u"C:\\Program Files\\drivers\\3\\tintline460.dat"));
}

TEST(LaunchTest, ThePreviewSwitchFollowsTheRegistryOverTheModel) {
  TestMachine machine;
  const char kKey[] = "SOFTWARE\\Tolvane\\Test";
  // A registry value decides whenever it exists, and any byte of it that is not zero switches the
  // preview on: 00 01 00 00 does so although its first byte is zero. The model's entry counts only
  // when there is no value.
  struct Case {
    const char *what;
    const char *modelEnabled;  // null: key missing
    std::vector<BYTE> value;   // empty with noValue: no value
    bool noValue;
    BOOL expected;
  } cases[] = {
      {"model key missing, no value", nullptr, {}, true, FALSE},
      {"model on, no value", "1", {}, true, TRUE},
      {"model off, no value", "0", {}, true, FALSE},
      {"value 00 01 00 00 switches it on", "0", {0, 1, 0, 0}, false, TRUE},
      {"a DWORD 1", "0", {1, 0, 0, 0}, false, TRUE},
      {"all zero switches it off", "1", {0, 0, 0, 0}, false, FALSE},
      {"an empty value switches it off", "1", {}, false, FALSE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DatBuilder b;
    b.Model("Tintline Test", 460).General("ComponentActivationRegPath", kKey);
    if (c.modelEnabled) b.General("PrintPreviewerEnabled", c.modelEnabled);
    b.WriteTo(machine, "C:\\model.dat");
    HKEY key = nullptr;
    // Removes the value the case before has left; otherwise a "no value" case would find it. The
    // result is not checked because the key may not exist yet.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    if (!c.noValue) {
      // With an empty vector this still creates the value, with a length of zero. That is a
      // different case from having no value: it switches the preview off even though the model has
      // it on.
      ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "QuivEnablePrintPreviewer", 0, REG_BINARY, c.value.data(),
                                              static_cast<DWORD>(c.value.size())));
    }
    RegCloseKey(key);
    CDatFile dat;
    ASSERT_EQ(S_OK, dat.Open(u"C:\\model.dat", FALSE, 0));
    EXPECT_EQ(c.expected, IsPrintPreviewerOn(dat));
  }
}

class TestHookTest : public ::testing::Test {
 protected:
  // The output slot is a global of the process, so each test starts with the system's function in
  // it, whatever an earlier test's agent has put there.
  void SetUp() override {
    SetEnvironmentVariableW(u"TESTHOOK_LOG", u"C:\\hook.log");
    g_pfnOutputDebugStringW = OutputDebugStringW;
  }
  // The variables belong to the process too; a mode left set would change how the agent of a later
  // test behaves.
  void TearDown() override {
    SetEnvironmentVariableW(u"TESTHOOK_LOG", nullptr);
    SetEnvironmentVariableW(u"TESTHOOK_MODE", nullptr);
    g_pfnOutputDebugStringW = OutputDebugStringW;
  }
  // The folder must end in a backslash, since the file name is appended as it is.
  void Put(const std::string &folder) {
    std::ifstream in(quiv::testing::BinPath("testhook.dll"), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    machine_.WriteFile(folder + "testhook.dll", bytes.str());
  }
  // No log file reads as an empty log, so a test can check that no agent was created without
  // failing on the missing file.
  std::string Log() {
    if (GetFileAttributesW(u"C:\\hook.log") == INVALID_FILE_ATTRIBUTES) return std::string();
    return machine_.ReadFile("C:\\hook.log");
  }
  TestMachine machine_;
};

TEST_F(TestHookTest, TheHookIsLoadedFromTheGivenFolderOnlyAndTakesTheDebugOutput) {
  // Along the search path it is never found.
  Put("C:\\Elsewhere\\");
  SetCurrentDirectoryW(u"C:\\Elsewhere");
  EXPECT_FALSE(LoadTestHookFrom(u"C:\\Driver\\"));
  EXPECT_EQ("", Log());
  Put("C:\\Driver\\");
  EXPECT_TRUE(LoadTestHookFrom(u"C:\\Driver\\"));
  // Calling through the slot, as spoolside does, shows that HookImport has really replaced the
  // function: the text arrives in the agent's log.
  g_pfnOutputDebugStringW(u"spoolside: hello\r\n");
  EXPECT_EQ("agent created\r\nhooked 1\r\nspoolside: hello\r\n", Log());
}

// The flag behind LoadTestHookOnce belongs to the process and is used up by the first call. A
// second test of it in the same process would load nothing, so the other tests call
// LoadTestHookFrom.
TEST_F(TestHookTest, TheHookIsLoadedOnceWhicheverThreadsWriteFirst) {
  Put("C:\\Driver\\");
  // spoolside's module stands in C:\Driver (any module of that folder does).
  HMODULE module = LoadLibraryW(u"C:\\Driver\\testhook.dll");
  ASSERT_NE(nullptr, module);
  // Must be set before the threads start. With a null module the first call would return without
  // loading, and the flag would still be used up.
  g_hSpoolsideModule = module;
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i) writers.emplace_back(LoadTestHookOnce);
  for (std::thread &t : writers) t.join();
  // A call after all threads have finished must not create a second agent either; the log below
  // holds one creation and one hooking.
  LoadTestHookOnce();
  // Later tests must not find this module as spoolside's own.
  g_hSpoolsideModule = nullptr;
  EXPECT_EQ("agent created\r\nhooked 1\r\n", Log());
}

TEST_F(TestHookTest, AnAgentThatIsMissingOrThrowsIsIgnored) {
  Put("C:\\Driver\\");
  // A null agent and an exception take different ways out of LoadTestHookFrom, and both have to
  // end in FALSE with the slot unchanged.
  for (const char16_t *mode : {u"none", u"throw"}) {
    SetEnvironmentVariableW(u"TESTHOOK_MODE", mode);
    EXPECT_FALSE(LoadTestHookFrom(u"C:\\Driver\\"));
    EXPECT_EQ(reinterpret_cast<void *>(OutputDebugStringW), reinterpret_cast<void *>(g_pfnOutputDebugStringW));
  }
}

TEST(LaunchTest, ReturnFilesAreDeletedByPatternInTheirFolderOnly) {
  TestMachine machine;
  // The first two files match the pattern. The other three each differ from it in one thing: the
  // extension, the base number or the folder.
  for (const char *name :
       {"C:\\T\\KV000000.000", "C:\\T\\KV000000.00A", "C:\\T\\KV000000.IDX", "C:\\T\\KV001000.000", "C:\\KV000000.000"})
    machine.WriteFile(name, "x");
  // The pattern asks for an extension that begins with 0, which takes .000 and .00A and spares the
  // spool segment .IDX.
  DeleteMatching(u"C:\\T\\KV000000.0*");
  auto exists = [](const char16_t *path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; };
  EXPECT_FALSE(exists(u"C:\\T\\KV000000.000"));
  EXPECT_FALSE(exists(u"C:\\T\\KV000000.00A"));
  EXPECT_TRUE(exists(u"C:\\T\\KV000000.IDX"));
  EXPECT_TRUE(exists(u"C:\\T\\KV001000.000"));
  EXPECT_TRUE(exists(u"C:\\KV000000.000"));
  // Without a base nothing is deleted, not even ".0*" in the current folder.
  machine.WriteFile("C:\\T\\.000", "x");
  // An empty base would make patterns relative to the current folder, so that folder is the one
  // holding the file at risk.
  SetCurrentDirectoryW(u"C:\\T");
  DeleteReturnFiles(u"");
  EXPECT_TRUE(exists(u"C:\\T\\.000"));
  // The base comes without its dot; the function adds the dot, each hexadecimal digit and the
  // star, and digit 0 finds .000.
  DeleteReturnFiles(u"C:\\T\\KV001000");
  EXPECT_FALSE(exists(u"C:\\T\\KV001000.000"));
}

}  // namespace
