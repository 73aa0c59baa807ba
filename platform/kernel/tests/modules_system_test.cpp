// Windows' own DLLs (kernel32.dll, advapi32.dll, version.dll, winspool.drv)
// loaded as the platform's libraries: names, exports, reference counts,
// file names and where a file of the same name wins.

#include <windows.h>
#include <winspool.h>
#include <winver.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctype.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "module_fixtures.h"
#include "owned_handle.h"
#include "quiv/kernel/unicode.h"
#include "test_machine.h"

extern char **environ;

using quiv::OsKind;
using quiv::testing::InstallFixture;
using quiv::testing::TestMachine;

namespace {

std::string FileNameA(HMODULE module) {
  char name[MAX_PATH];
  DWORD n = GetModuleFileNameA(module, name, MAX_PATH);
  return std::string(name, n);
}

std::string FileNameW(HMODULE module) {
  char16_t name[MAX_PATH];
  DWORD n = GetModuleFileNameW(module, name, MAX_PATH);
  return quiv::Utf8FromUtf16(std::u16string(name, n));
}

template <class F>
FARPROC Proc(F *function) {
  return reinterpret_cast<FARPROC>(function);
}

using Loaded = quiv::testing::OwnedModule;

std::string Label(const char *text) {
  std::string label;
  for (const char *p = text; *p; ++p) label += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return label;
}

// --- Names ----------------------------------------------------------------------

struct NameCase {
  const char *label;
  OsKind os;
  const char *name;  // given to LoadLibrary
  const char *file;  // GetModuleFileName of what it loads; null: ERROR_MOD_NOT_FOUND
  const char *bare;  // the module's own name, for GetModuleHandle
};

class SystemModuleNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SystemModuleNameTest, NameFormsLoadTheBuiltIn) {
  const NameCase &c = GetParam();
  TestMachine machine(TestMachine::Options{.os = c.os});
  SetLastError(0);
  Loaded module(LoadLibraryA(c.name));
  if (!c.file) {
    EXPECT_EQ(module.get(), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    return;
  }
  ASSERT_NE(module.get(), nullptr) << GetLastError();
  EXPECT_EQ(FileNameA(module.get()), c.file);
  EXPECT_EQ(FileNameW(module.get()), c.file);
  EXPECT_EQ(GetModuleHandleA(c.bare), module.get());
  EXPECT_EQ(GetModuleHandleA(c.file), module.get());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SystemModuleNameTest,
    ::testing::Values(NameCase{"Kernel32", OsKind::Win2000, "kernel32.dll", "C:\\WINNT\\system32\\kernel32.dll", "kernel32.dll"},
                      NameCase{"AnyCase", OsKind::Win2000, "KERNEL32.DLL", "C:\\WINNT\\system32\\kernel32.dll", "kernel32.dll"},
                      NameCase{"DllAppended", OsKind::Win2000, "Advapi32", "C:\\WINNT\\system32\\advapi32.dll", "advapi32.dll"},
                      NameCase{"Version", OsKind::Nt4, "VERSION.DLL", "C:\\WINNT\\system32\\version.dll", "version.dll"},
                      NameCase{"User32", OsKind::Win2000, "user32", "C:\\WINNT\\system32\\user32.dll", "user32.dll"},
                      NameCase{"Winspool", OsKind::Win2000, "winspool.drv", "C:\\WINNT\\system32\\winspool.drv", "winspool.drv"},
                      NameCase{"WinspoolAnyCase", OsKind::Win2000, "WinSpool.DRV", "C:\\WINNT\\system32\\winspool.drv",
                               "winspool.drv"},
                      NameCase{"SystemFolderPath", OsKind::Win2000, "C:\\WINNT\\system32\\winspool.drv",
                               "C:\\WINNT\\system32\\winspool.drv", "winspool.drv"},
                      NameCase{"SystemFolderPathAnyCase", OsKind::Win2000, "c:\\winnt\\SYSTEM32\\ADVAPI32",
                               "C:\\WINNT\\system32\\advapi32.dll", "advapi32.dll"},
                      NameCase{"SystemFolderPathWithSlashes", OsKind::Win2000, "C:/WINNT/system32/kernel32.dll",
                               "C:\\WINNT\\system32\\kernel32.dll", "kernel32.dll"},
                      NameCase{"Windows95", OsKind::Win95, "winspool.drv", "C:\\WINDOWS\\SYSTEM\\winspool.drv", "winspool.drv"},
                      NameCase{"Windows95Path", OsKind::Win98, "C:\\WINDOWS\\SYSTEM\\kernel32.dll",
                               "C:\\WINDOWS\\SYSTEM\\kernel32.dll", "kernel32.dll"},
                      // Not system module names.
                      NameCase{"WinspoolIsNotADll", OsKind::Win2000, "winspool", nullptr, nullptr},
                      NameCase{"TrailingDotMeansNoExtension", OsKind::Win2000, "kernel32.", nullptr, nullptr},
                      NameCase{"OtherName", OsKind::Win2000, "kernel33.dll", nullptr, nullptr},
                      NameCase{"OtherFolder", OsKind::Win2000, "C:\\Other\\kernel32.dll", nullptr, nullptr},
                      NameCase{"OldSystemFolderOnNt", OsKind::Win2000, "C:\\WINNT\\SYSTEM\\kernel32.dll", nullptr, nullptr},
                      NameCase{"NtSystemFolderOn95", OsKind::Win95, "C:\\WINNT\\system32\\kernel32.dll", nullptr, nullptr}),
    [](const auto &info) { return std::string(info.param.label); });

// --- Exports ----------------------------------------------------------------------

struct ExportCase {
  const char *module;
  const char *proc;
  FARPROC expected;  // null: ERROR_PROC_NOT_FOUND
};

class SystemModuleExportTest : public ::testing::TestWithParam<ExportCase> {
 protected:
  TestMachine machine_;
};

TEST_P(SystemModuleExportTest, FindsTheLibrarysOwnWindowsFunctions) {
  const ExportCase &c = GetParam();
  Loaded module(LoadLibraryA(c.module));
  ASSERT_NE(module.get(), nullptr) << GetLastError();
  SetLastError(0);
  FARPROC found = GetProcAddress(module.get(), c.proc);
  EXPECT_EQ(found, c.expected);
  if (!c.expected) {
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, SystemModuleExportTest,
    ::testing::Values(
        // The very functions the program links: one instance per process.
        ExportCase{"kernel32.dll", "GetVersionExA", Proc(&GetVersionExA)},
        ExportCase{"advapi32.dll", "RegOpenKeyExA", Proc(&RegOpenKeyExA)},
        ExportCase{"version.dll", "GetFileVersionInfoSizeA", Proc(&GetFileVersionInfoSizeA)},
        ExportCase{"winspool.drv", "DeletePrinterDriverExA", Proc(&DeletePrinterDriverExA)},
        ExportCase{"advapi32.dll", "GetUserNameA", Proc(&GetUserNameA)}, ExportCase{"user32.dll", "wsprintfA", Proc(&wsprintfA)},
        ExportCase{"user32.dll", "LoadStringW", Proc(&LoadStringW)},
        // Each DLL gives only what it exports on Windows, though one library
        // holds several of them.
        ExportCase{"version.dll", "RegOpenKeyExA", nullptr}, ExportCase{"kernel32.dll", "RegOpenKeyExA", nullptr},
        ExportCase{"kernel32.dll", "GetUserNameA", nullptr}, ExportCase{"kernel32.dll", "wsprintfA", nullptr},
        ExportCase{"kernel32.dll", "GetFileVersionInfoSizeA", nullptr}, ExportCase{"advapi32.dll", "GetVersionExA", nullptr},
        ExportCase{"user32.dll", "CreateFileA", nullptr}, ExportCase{"winspool.drv", "RegOpenKeyExA", nullptr},
        ExportCase{"kernel32.dll", "NoSuchFunction", nullptr},
        ExportCase{"kernel32.dll", "getversionexa", nullptr},  // names are case-sensitive
        ExportCase{"winspool.drv", "GetVersionExA", nullptr},  // another library's
        ExportCase{"kernel32.dll", "malloc", nullptr},         // a dependency's
        ExportCase{"kernel32.dll", "sqlite3_open", nullptr},
        ExportCase{"kernel32.dll", "_ZN4quiv14CurrentMachineEv", nullptr},  // the layer's own C++
        ExportCase{"kernel32.dll", "_GetVersionExA@4", nullptr}, ExportCase{"kernel32.dll", "GetVersionExA@4", nullptr},
        ExportCase{"kernel32.dll", "", nullptr}),
    [](const auto &info) { return std::to_string(info.index) + "_" + Label(info.param.proc); });

TEST(SystemModuleTest, OrdinalsComeFromTheTableAndNullFindsNothing) {
  TestMachine machine;
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  // The first export of the table has ordinal 1.
  EXPECT_NE(GetProcAddress(kernel, MAKEINTRESOURCEA(1)), nullptr);
  for (LPCSTR proc : {static_cast<LPCSTR>(MAKEINTRESOURCEA(0xFFFF)), static_cast<LPCSTR>(nullptr)}) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(kernel, proc), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }
}

// --- Handles and reference counts ---------------------------------------------------

TEST(SystemModuleTest, Kernel32IsAlwaysLoaded) {
  TestMachine machine;
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  EXPECT_NE(kernel, GetModuleHandleW(nullptr));
  EXPECT_EQ(GetModuleHandleW(u"KERNEL32"), kernel);
  EXPECT_EQ(LoadLibraryA("kernel32.dll"), kernel);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(FreeLibrary(kernel));
  EXPECT_EQ(GetModuleHandleA("kernel32.dll"), kernel);
  EXPECT_EQ(GetProcAddress(kernel, "GetVersionExA"), Proc(&GetVersionExA));
  // The other modules of the same library are not loaded until asked for.
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleA("advapi32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(SystemModuleTest, ModulesOfOneLibraryAreDistinct) {
  TestMachine machine;
  Loaded advapi(LoadLibraryA("advapi32.dll"));
  Loaded version(LoadLibraryA("version.dll"));
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  ASSERT_TRUE(advapi.get() && version.get() && kernel);
  EXPECT_NE(advapi.get(), kernel);
  EXPECT_NE(version.get(), kernel);
  EXPECT_NE(advapi.get(), version.get());
  EXPECT_EQ(FileNameA(version.get()), "C:\\WINNT\\system32\\version.dll");
}

TEST(SystemModuleTest, CountedLikeOtherModulesButTheLibraryStays) {
  TestMachine machine;
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleA("winspool.drv"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  HMODULE first = LoadLibraryA("winspool.drv");
  ASSERT_NE(first, nullptr) << GetLastError();
  EXPECT_EQ(LoadLibraryA("C:\\WINNT\\system32\\WINSPOOL.DRV"), first);
  EXPECT_EQ(GetModuleHandleA("winspool.drv"), first);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(GetModuleHandleA("winspool.drv"), first);
  EXPECT_TRUE(FreeLibrary(first));

  SetLastError(0);
  EXPECT_EQ(GetModuleHandleA("winspool.drv"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(first, "DeletePrinterDriverExA"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // Loaded again: the same handle, and the functions still work.
  Loaded again(LoadLibraryA("winspool.drv"));
  EXPECT_EQ(again.get(), first);
  EXPECT_EQ(GetProcAddress(again.get(), "DeletePrinterDriverExA"), Proc(&DeletePrinterDriverExA));
}

TEST(SystemModuleTest, AsDataFileGivesTheModule) {
  TestMachine machine;
  Loaded module(LoadLibraryExA("advapi32.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_NE(module.get(), nullptr) << GetLastError();
  EXPECT_EQ(GetModuleHandleA("advapi32.dll"), module.get());
  char text[16];
  EXPECT_EQ(LoadStringA(module.get(), 1, text, sizeof text), 0);
}

// --- A file of the same name ------------------------------------------------------------

struct FileCase {
  const char *label;
  const char *program;                // run from C:\Program Files\Test
  std::vector<std::string> fixtures;  // Windows paths of copies of resmod.dll
  const char *textFile;               // a file that is not a module, or null
  const char *command;                // "NAME [PROC]"
  std::vector<std::string> output;    // lines the program prints
};

class SystemModuleFileTest : public ::testing::TestWithParam<FileCase> {
 protected:
  std::string Run(const std::string &program, const std::string &command) {
    int pipes[2];
    if (pipe(pipes) != 0) return "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipes[0]);
    std::vector<std::string> args = {program, "load"};
    for (size_t start = 0; start < command.size();) {
      size_t end = std::min(command.find(' ', start), command.size());
      args.push_back(command.substr(start, end - start));
      start = end + 1;
    }
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipes[1]);
    std::string output;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipes[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
    close(pipes[0]);
    if (spawned != 0) return "spawn failed";
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) output += "exit status " + std::to_string(status) + "\n";
    return output;
  }
  TestMachine machine_;
};

TEST_P(SystemModuleFileTest, KnownDllsIgnoreFilesOthersGiveWayToTheProgramsFolder) {
  const FileCase &c = GetParam();
  const std::string folder = "C:\\Program Files\\Test\\";
  InstallFixture(machine_, c.program, folder + c.program);
  for (const std::string &path : c.fixtures) InstallFixture(machine_, "resmod.dll", path);
  if (c.textFile) machine_.WriteFile(c.textFile, "MZ not a module");
  std::string output = Run(machine_.HostPath(folder + c.program), c.command);
  for (const std::string &line : c.output) EXPECT_THAT(output, ::testing::HasSubstr(line + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Search, SystemModuleFileTest,
                         ::testing::Values(
                             // The program does not link the spooler: its library is opened.
                             FileCase{"BuiltInOpensTheLibrary",
                                      "modprog.exe",
                                      {},
                                      nullptr,
                                      "winspool.drv DeletePrinterDriverExA",
                                      {"loaded=C:\\WINNT\\system32\\winspool.drv", "proc=found"}},
                             FileCase{"ProgramsFolderFirst",
                                      "modprog.exe",
                                      {"C:\\Program Files\\Test\\winspool.drv"},
                                      nullptr,
                                      "winspool.drv",
                                      {"loaded=C:\\Program Files\\Test\\winspool.drv"}},
                             FileCase{"ProgramsFolderFileMustBeAModule",
                                      "modprog.exe",
                                      {},
                                      "C:\\Program Files\\Test\\winspool.drv",
                                      "winspool.drv",
                                      {"error=193"}},
                             // The built-in stands in the system folder, before the others.
                             FileCase{"LaterFoldersDoNotCount",
                                      "modprog.exe",
                                      {"C:\\WINNT\\winspool.drv"},
                                      "C:\\WINNT\\system32\\winspool.drv",
                                      "winspool.drv",
                                      {"loaded=C:\\WINNT\\system32\\winspool.drv"}},
                             FileCase{"SystemFolderPath",
                                      "modprog.exe",
                                      {"C:\\Program Files\\Test\\winspool.drv"},
                                      nullptr,
                                      "C:\\WINNT\\system32\\winspool.drv",
                                      {"loaded=C:\\WINNT\\system32\\winspool.drv"}},
                             // A program that links the spooler imports winspool.drv already.
                             FileCase{"ImportedModuleFirst",
                                      "spoolprog.exe",
                                      {"C:\\Program Files\\Test\\winspool.drv"},
                                      nullptr,
                                      "winspool.drv DeletePrinterDriverExA",
                                      {"loaded=C:\\WINNT\\system32\\winspool.drv", "proc=found"}},
                             FileCase{"KnownDll",
                                      "modprog.exe",
                                      {"C:\\Program Files\\Test\\advapi32.dll"},
                                      "C:\\WINNT\\system32\\advapi32.dll",
                                      "advapi32.dll RegOpenKeyExA",
                                      {"loaded=C:\\WINNT\\system32\\advapi32.dll", "proc=found"}},
                             FileCase{"Kernel32InTheProgramsFolder",
                                      "modprog.exe",
                                      {"C:\\Program Files\\Test\\kernel32.dll"},
                                      nullptr,
                                      "kernel32 GetVersionExA",
                                      {"loaded=C:\\WINNT\\system32\\kernel32.dll", "proc=found"}}),
                         [](const auto &info) { return std::string(info.param.label); });

}  // namespace
