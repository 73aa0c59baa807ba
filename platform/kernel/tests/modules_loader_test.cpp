// LoadLibrary, GetProcAddress, FreeLibrary, GetModuleHandle and
// GetModuleFileName over the test fixture modules.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctype.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "module_fixtures.h"
#include "owned_handle.h"
#include "quiv/kernel/paths.h"
#include "quiv/kernel/process_env.h"
#include "quiv/kernel/unicode.h"
#include "test_machine.h"

extern char **environ;

using quiv::testing::InstallFixture;
using quiv::testing::Placement;
using quiv::testing::TestMachine;

namespace {

const char kSystem[] = "C:\\WINNT\\system32\\";

std::string Utf8(const std::u16string &text) { return quiv::Utf8FromUtf16(text); }

std::string FileName(HMODULE module) {
  char16_t name[MAX_PATH];
  DWORD n = GetModuleFileNameW(module, name, MAX_PATH);
  return Utf8(std::u16string(name, n));
}

using Loaded = quiv::testing::OwnedModule;

class ModuleLoaderTest : public ::testing::Test {
 protected:
  void Install(const std::string &fixture, const std::string &windowsPath, Placement placement = Placement::Link) {
    InstallFixture(machine_, fixture, windowsPath, placement);
  }
  TestMachine machine_;
};

// --- Exports ------------------------------------------------------------------

struct ExportCase {
  const char *name;    // looked up by name, or
  WORD ordinal;        // by ordinal when name is null
  const char *sameAs;  // the export it must resolve to; null: not found
};

class ModuleExportTest : public ModuleLoaderTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ModuleExportTest, ResolvesNamesAndOrdinalsAsTheDefFileSays) {
  Install("exports.dll", std::string(kSystem) + "exports.dll");
  Loaded module(LoadLibraryA("exports.dll"));
  ASSERT_NE(module.get(), nullptr) << GetLastError();
  const ExportCase &c = GetParam();
  SetLastError(0);
  FARPROC found = GetProcAddress(module.get(), c.name ? c.name : MAKEINTRESOURCEA(c.ordinal));
  if (!c.sameAs) {
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    return;
  }
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, GetProcAddress(module.get(), c.sameAs));
}

INSTANTIATE_TEST_SUITE_P(Forms, ModuleExportTest,
                         ::testing::Values(ExportCase{"_OpenOsDevice@8", 0, "_OpenOsDevice@8"},
                                           ExportCase{nullptr, 5, "_OpenOsDevice@8"},    // explicit ordinal
                                           ExportCase{nullptr, 1, "_Create_RVJobUI@4"},  // lowest free ordinal
                                           ExportCase{nullptr, 2, "CloseOsDevice"},
                                           ExportCase{nullptr, 3, "DllGetVersion"},  // PRIVATE is still exported
                                           ExportCase{nullptr, 4, "g_exportedValue"},
                                           ExportCase{nullptr, 6, "INPW_GetVersion"},    // 5 and 7 are taken
                                           ExportCase{"OpenOsDevice", 0, nullptr},       // only the decorated name
                                           ExportCase{"_openosdevice@8", 0, nullptr},    // names are case-sensitive
                                           ExportCase{"CloseOsDeviceImpl", 0, nullptr},  // the internal name is not
                                           ExportCase{"HiddenEntry", 0, nullptr},        // NONAME
                                           ExportCase{nullptr, 8, "GetVersion"}, ExportCase{nullptr, 9, nullptr},
                                           ExportCase{"", 0, nullptr}),
                         [](const auto &info) {
                           std::string name = std::to_string(info.index) + "_";
                           if (!info.param.name) name += "Ordinal" + std::to_string(info.param.ordinal);
                           for (const char *p = info.param.name; p && *p; ++p)
                             name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST_F(ModuleLoaderTest, ExportedFunctionsAndDataAreTheModulesOwn) {
  Install("exports.dll", std::string(kSystem) + "exports.dll");
  Loaded module(LoadLibraryA("exports.dll"));
  ASSERT_NE(module.get(), nullptr);
  auto open = reinterpret_cast<int (*)(int, int)>(GetProcAddress(module.get(), "_OpenOsDevice@8"));
  auto create = reinterpret_cast<int (*)(int)>(GetProcAddress(module.get(), "_Create_RVJobUI@4"));
  auto close = reinterpret_cast<int (*)(int)>(GetProcAddress(module.get(), "CloseOsDevice"));
  auto hidden = reinterpret_cast<int (*)()>(GetProcAddress(module.get(), MAKEINTRESOURCEA(7)));
  auto value = reinterpret_cast<int *>(GetProcAddress(module.get(), "g_exportedValue"));
  ASSERT_TRUE(open && create && close && hidden && value);
  EXPECT_EQ(open(3, 4), 34);
  EXPECT_EQ(create(41), 42);
  EXPECT_EQ(close(5), -5);
  EXPECT_EQ(hidden(), 77);
  EXPECT_EQ(*value, 1234);
  // An export named like a function of the layer is the module's own.
  auto version = reinterpret_cast<DWORD (*)()>(GetProcAddress(module.get(), "GetVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version(), 0x12345678u);
  EXPECT_NE(GetVersion(), 0x12345678u);
}

TEST_F(ModuleLoaderTest, GetProcAddressFailures) {
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(nullptr, "main"), nullptr);  // the program exports nothing
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  int local = 0;
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&local), "x"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// --- Finding and refusing files --------------------------------------------------

struct SearchCase {
  const char *label;
  std::vector<std::string> placed;  // Windows paths of copies of the module
  const char *name;                 // given to LoadLibrary
  const char *expected;             // path of the module loaded; null: ERROR_MOD_NOT_FOUND
};

class ModuleSearchTest : public ModuleLoaderTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(ModuleSearchTest, FollowsTheSearchOrder) {
  const SearchCase &c = GetParam();
  for (const std::string &path : c.placed) Install("resmod.dll", path);
  quiv::SetCurrentDirectoryPath(u"C:\\Work");
  std::filesystem::create_directories(machine_.HostPath("C:\\Work"));
  quiv::SetEnv(u"PATH", std::u16string(u"C:\\Nothing;\"C:\\Tools\""));
  SetLastError(0);
  Loaded module(LoadLibraryA(c.name));
  if (!c.expected) {
    EXPECT_EQ(module.get(), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    return;
  }
  ASSERT_NE(module.get(), nullptr) << GetLastError();
  EXPECT_EQ(FileName(module.get()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Order, ModuleSearchTest,
    ::testing::Values(
        SearchCase{"SystemBeforeWindows",
                   {"C:\\WINNT\\mod.dll", "C:\\WINNT\\system32\\mod.dll"},
                   "mod.dll",
                   "C:\\WINNT\\system32\\mod.dll"},
        SearchCase{"OldSystemBeforeWindows",
                   {"C:\\WINNT\\mod.dll", "C:\\WINNT\\SYSTEM\\mod.dll"},
                   "mod.dll",
                   "C:\\WINNT\\SYSTEM\\mod.dll"},
        SearchCase{"WindowsBeforeCurrent", {"C:\\Work\\mod.dll", "C:\\WINNT\\mod.dll"}, "mod.dll", "C:\\WINNT\\mod.dll"},
        SearchCase{"CurrentBeforePath", {"C:\\Tools\\mod.dll", "C:\\Work\\mod.dll"}, "mod.dll", "C:\\Work\\mod.dll"},
        SearchCase{"Path", {"C:\\Tools\\mod.dll"}, "mod.dll", "C:\\Tools\\mod.dll"},
        SearchCase{"DllAppended", {"C:\\WINNT\\system32\\mod.dll"}, "mod", "C:\\WINNT\\system32\\mod.dll"},
        SearchCase{"TrailingDotMeansNoExtension", {"C:\\WINNT\\system32\\mod.dll"}, "mod.", nullptr},
        SearchCase{"OtherExtensionKept", {"C:\\WINNT\\system32\\mod.drv"}, "MOD.DRV", "C:\\WINNT\\system32\\mod.drv"},
        SearchCase{"CaseOfTheFileKept", {"C:\\WINNT\\system32\\Mod.Dll"}, "MOD.DLL", "C:\\WINNT\\system32\\Mod.Dll"},
        SearchCase{"RelativePathFromCurrent",
                   {"C:\\Work\\sub\\mod.dll", "C:\\WINNT\\system32\\mod.dll"},
                   "sub\\mod.dll",
                   "C:\\Work\\sub\\mod.dll"},
        SearchCase{"FullPathOnly", {"C:\\WINNT\\system32\\mod.dll"}, "C:\\Other\\mod.dll", nullptr},
        SearchCase{"Missing", {}, "mod.dll", nullptr}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(ModuleLoaderTest, TheProgramsFolderComesFirst) {
  Install("modprog.exe", "C:\\Program Files\\Test\\modprog.exe");
  Install("resmod.dll", "C:\\Program Files\\Test\\order.dll");
  Install("resmod.dll", "C:\\WINNT\\system32\\order.dll");
  std::string program = machine_.HostPath("C:\\Program Files\\Test\\modprog.exe");
  int pipes[2];
  ASSERT_EQ(pipe(pipes), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipes[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipes[0]);
  std::vector<std::string> args = {program, "load", "order.dll"};
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipes[1]);
  std::string output;
  char buffer[512];
  ssize_t n;
  while ((n = read(pipes[0], buffer, sizeof buffer)) > 0) output.append(buffer, n);
  close(pipes[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  // Started through a link in the root, the program has its Windows name;
  // its own string table gives "Программа" (code page 1251).
  EXPECT_THAT(output, ::testing::HasSubstr("file=C:\\Program Files\\Test\\modprog.exe\n"));
  EXPECT_THAT(output, ::testing::HasSubstr("instance=program\n"));
  EXPECT_THAT(output, ::testing::HasSubstr("string=CFF0EEE3F0E0ECECE0\n"));
  EXPECT_THAT(output, ::testing::HasSubstr("loaded=C:\\Program Files\\Test\\order.dll\n"));
}

struct RefusalCase {
  const char *label;
  const char *content;  // a file with this content, or
  const char *fixture;  // this fixture, cut to `cut` bytes when not 0
  size_t cut;
  DWORD error;
};

class ModuleRefusalTest : public ModuleLoaderTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ModuleRefusalTest, RefusesWhatIsNotAModule) {
  const RefusalCase &c = GetParam();
  const std::string path = std::string(kSystem) + "bad.dll";
  if (c.content) {
    machine_.WriteFile(path, c.content);
  } else {
    Install(c.fixture, path, Placement::Copy);
    if (c.cut) std::filesystem::resize_file(machine_.HostPath(path), c.cut);
  }
  unsetenv("QUIV_TEST_PLAIN_LOADED");
  for (DWORD flags : {0u, static_cast<DWORD>(LOAD_LIBRARY_AS_DATAFILE)}) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExA("bad.dll", nullptr, flags), nullptr) << flags;
    EXPECT_EQ(GetLastError(), c.error) << flags;
  }
  // Refused before any of its code ran.
  EXPECT_EQ(getenv("QUIV_TEST_PLAIN_LOADED"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, ModuleRefusalTest,
                         ::testing::Values(RefusalCase{"Text", "MZ this is not a module", nullptr, 0, ERROR_BAD_EXE_FORMAT},
                                           RefusalCase{"Empty", "", nullptr, 0, ERROR_BAD_EXE_FORMAT},
                                           RefusalCase{"SharedObjectWithoutMark", nullptr, "plain.dll", 0, ERROR_BAD_EXE_FORMAT},
                                           RefusalCase{"TruncatedModule", nullptr, "exports.dll", 200, ERROR_BAD_EXE_FORMAT}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(ModuleLoaderTest, OtherLoadFailures) {
  std::filesystem::create_directories(machine_.HostPath("C:\\WINNT\\system32\\folder.dll"));
  struct {
    const char *name;
    DWORD error;
  } cases[] = {{"", ERROR_MOD_NOT_FOUND}, {"folder.dll", ERROR_MOD_NOT_FOUND}, {"C:\\NoSuch\\x.dll", ERROR_MOD_NOT_FOUND}};
  for (const auto &c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(c.name), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  Install("resmod.dll", std::string(kSystem) + "resmod.dll");
  EXPECT_EQ(LoadLibraryExA("resmod.dll", nullptr, 0x100000), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A program file is not loaded as a DLL, but its resources can be read.
  Install("modprog.exe", std::string(kSystem) + "modprog.exe");
  EXPECT_EQ(LoadLibraryA("modprog.exe"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
  Loaded data(LoadLibraryExA("modprog.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_NE(data.get(), nullptr);
  char text[32];
  EXPECT_EQ(LoadStringA(data.get(), 1, text, sizeof text), 9);
}

// --- Reference counts and DllMain -----------------------------------------------

class ModuleDllMainTest : public ModuleLoaderTest {
 protected:
  void SetUp() override {
    Install("dllcount.dll", std::string(kSystem) + "dllcount.dll");
    Install("dllmain.dll", std::string(kSystem) + "dllmain.dll");
    Install("dllfail.dll", std::string(kSystem) + "dllfail.dll");
    counter_ = LoadLibraryA("dllcount.dll");
    ASSERT_NE(counter_, nullptr) << GetLastError();
    count_ = reinterpret_cast<int (*)(DWORD)>(GetProcAddress(counter_, "EventCount"));
    lastInstance_ = reinterpret_cast<HINSTANCE (*)()>(GetProcAddress(counter_, "LastInstance"));
    lastReserved_ = reinterpret_cast<LPVOID (*)()>(GetProcAddress(counter_, "LastReserved"));
    ASSERT_TRUE(count_ && lastInstance_ && lastReserved_);
  }
  void TearDown() override {
    if (counter_) FreeLibrary(counter_);
  }
  int Attaches() { return count_(DLL_PROCESS_ATTACH); }
  int Detaches() { return count_(DLL_PROCESS_DETACH); }

  HMODULE counter_ = nullptr;
  int (*count_)(DWORD) = nullptr;
  HINSTANCE (*lastInstance_)() = nullptr;
  LPVOID (*lastReserved_)() = nullptr;
};

TEST_F(ModuleDllMainTest, AttachOnFirstLoadDetachWhenTheLastReferenceGoes) {
  HMODULE first = LoadLibraryA("dllmain.dll");
  ASSERT_NE(first, nullptr) << GetLastError();
  EXPECT_EQ(Attaches(), 1);
  EXPECT_EQ(lastInstance_(), first);
  EXPECT_EQ(lastReserved_(), nullptr);
  // Another name for the same module: same handle, no second attach.
  EXPECT_EQ(LoadLibraryA("C:\\winnt\\SYSTEM32\\DLLMAIN.DLL"), first);
  EXPECT_EQ(LoadLibraryW(u"dllmain"), first);
  EXPECT_EQ(Attaches(), 1);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(Detaches(), 0);
  EXPECT_EQ(GetModuleHandleA("dllmain.dll"), first);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(Detaches(), 1);
  EXPECT_EQ(lastReserved_(), nullptr);  // FreeLibrary, not process exit
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleA("dllmain.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Loaded again: attached again.
  Loaded again(LoadLibraryA("dllmain.dll"));
  ASSERT_NE(again.get(), nullptr);
  EXPECT_EQ(Attaches(), 2);
}

TEST_F(ModuleDllMainTest, FalseFromDllMainFailsTheLoad) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("dllfail.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  EXPECT_EQ(Attaches(), 1);
  EXPECT_EQ(Detaches(), 1);
  EXPECT_EQ(GetModuleHandleA("dllfail.dll"), nullptr);
}

TEST_F(ModuleDllMainTest, DontResolveSkipsDllMainUntilANormalLoad) {
  HMODULE module = LoadLibraryExA("dllmain.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Attaches(), 0);
  EXPECT_NE(GetProcAddress(module, "Answer"), nullptr);
  EXPECT_EQ(LoadLibraryA("dllmain.dll"), module);
  EXPECT_EQ(Attaches(), 1);
  FreeLibrary(module);
  FreeLibrary(module);
  EXPECT_EQ(Detaches(), 1);
}

TEST_F(ModuleDllMainTest, DataFileRunsNoCodeButGivesResources) {
  HMODULE data = LoadLibraryExA("dllmain.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr) << GetLastError();
  EXPECT_EQ(Attaches(), 0);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(data) & 1, 1u);
  char16_t text[64];
  int n = LoadStringW(data, 1, text, 64);
  EXPECT_EQ(Utf8(std::u16string(text, n)), "Строка модуля с DllMain");
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(data, "Answer"), nullptr);
  EXPECT_EQ(GetModuleHandleA("dllmain.dll"), nullptr);
  EXPECT_EQ(GetModuleFileNameA(data, reinterpret_cast<char *>(text), sizeof text), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(data));
  EXPECT_EQ(Detaches(), 0);

  // A module already loaded is returned as it is.
  Loaded module(LoadLibraryA("dllmain.dll"));
  EXPECT_EQ(LoadLibraryExA("dllmain.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), module.get());
  FreeLibrary(module.get());
  EXPECT_EQ(Detaches(), 0);
}

TEST_F(ModuleDllMainTest, ModulesStillLoadedAreDetachedAtExitInReverseOrder) {
  Install("dllmain.dll", std::string(kSystem) + "second.dll", Placement::Copy);
  EXPECT_EXIT(
      {
        setenv("QUIV_TEST_DLLMAIN_TRACE", "1", 1);
        LoadLibraryA("dllmain.dll");
        LoadLibraryA("second.dll");
        exit(0);
      },
      ::testing::ExitedWithCode(0),
      "DllMain detach C:\\\\WINNT\\\\system32\\\\second\\.dll \\(exit\\)\n"
      "DllMain detach C:\\\\WINNT\\\\system32\\\\dllmain\\.dll \\(exit\\)");
}

// --- Handles and names ------------------------------------------------------------

TEST_F(ModuleLoaderTest, ModuleHandlesAreTheAddressesOfTheFiles) {
  Install("exports.dll", std::string(kSystem) + "exports.dll");
  Loaded module(LoadLibraryA("exports.dll"));
  ASSERT_NE(module.get(), nullptr);
  HMODULE program = GetModuleHandleW(nullptr);
  ASSERT_NE(program, nullptr);
  for (HMODULE h : {module.get(), program}) EXPECT_EQ(memcmp(h, "\177ELF", 4), 0);
  EXPECT_NE(module.get(), program);
}

TEST_F(ModuleLoaderTest, GetModuleHandleByName) {
  Install("exports.dll", std::string(kSystem) + "exports.dll");
  Loaded module(LoadLibraryA("exports.dll"));
  ASSERT_NE(module.get(), nullptr);
  struct {
    const char *name;
    bool found;
  } cases[] = {{"exports.dll", true},
               {"EXPORTS.DLL", true},
               {"exports", true},
               {"C:\\WINNT\\system32\\exports.dll", true},
               {"c:\\winnt\\SYSTEM32\\EXPORTS", true},
               {"exports.", false},
               {"exports.dl", false},
               {"C:\\Other\\exports.dll", false},
               {"", false}};
  for (const auto &c : cases) {
    SetLastError(0);
    HMODULE found = GetModuleHandleA(c.name);
    EXPECT_EQ(found, c.found ? module.get() : nullptr) << c.name;
    if (!c.found) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << c.name;
    }
  }
  std::u16string self = quiv::WindowsPathFromHost(std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(FileName(nullptr), Utf8(self));
  // The program's file name has no extension: "name." finds it.
  std::u16string base = self.substr(self.find_last_of(u'\\') + 1);
  EXPECT_EQ(GetModuleHandleW((base + u".").c_str()), GetModuleHandleW(nullptr));
}

TEST_F(ModuleLoaderTest, GetModuleFileNameBufferRules) {
  Install("exports.dll", "C:\\Программы\\exports.dll");
  Loaded module(LoadLibraryW(u"C:\\Программы\\exports.dll"));
  ASSERT_NE(module.get(), nullptr);
  const std::u16string full = u"C:\\Программы\\exports.dll";
  const std::string ansi = quiv::AnsiFromUtf16(full);
  ASSERT_EQ(ansi.size(), full.size());
  const DWORD length = static_cast<DWORD>(full.size());
  // A short buffer gets as much as fits, terminated, and the count copied.
  struct {
    DWORD size;
    DWORD result;
    DWORD error;
  } cases[] = {{0, 0, ERROR_INSUFFICIENT_BUFFER}, {1, 0, ERROR_INSUFFICIENT_BUFFER},
               {6, 5, ERROR_INSUFFICIENT_BUFFER}, {length, length - 1, ERROR_INSUFFICIENT_BUFFER},
               {length + 1, length, 0},           {MAX_PATH, length, 0}};
  for (const auto &c : cases) {
    std::vector<char16_t> wide(MAX_PATH + 1, u'#');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(module.get(), wide.data(), c.size), c.result) << c.size;
    EXPECT_EQ(GetLastError(), c.error) << c.size;
    if (c.size) {
      EXPECT_EQ(wide[c.result], u'\0') << c.size;
      EXPECT_EQ(std::u16string(wide.data(), c.result), full.substr(0, c.result)) << c.size;
    }
    EXPECT_EQ(wide[c.size], u'#') << c.size;

    std::vector<char> narrow(MAX_PATH + 1, '#');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(module.get(), narrow.data(), c.size), c.result) << c.size;
    EXPECT_EQ(GetLastError(), c.error) << c.size;
    if (c.size) {
      EXPECT_EQ(std::string(narrow.data()), ansi.substr(0, c.result)) << c.size;
    }
    EXPECT_EQ(narrow[c.size], '#') << c.size;
  }
  int local = 0;
  SetLastError(0);
  char16_t name[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(&local), name, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(ModuleLoaderTest, FreeLibraryOfTheProgramAndOfNothing) {
  EXPECT_TRUE(FreeLibrary(GetModuleHandleW(nullptr)));
  EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(DisableThreadLibraryCalls(GetModuleHandleW(nullptr)));
}

}  // namespace
