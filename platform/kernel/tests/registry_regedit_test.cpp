// REGEDIT4 text: what each kind of line sets, syntax errors, deletions,
// and export and import giving back the same registry.

#include <windows.h>

#include <gtest/gtest.h>

#include <pthread.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/regedit_text.h"
#include "quiv/kernel/unicode.h"
#include "test_machine.h"

using quiv::testing::TestMachine;
using Bytes = std::vector<BYTE>;

namespace {

Bytes Wide(std::u16string_view text) {
  Bytes out;
  for (char16_t c : text) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  return out;
}

Bytes B(std::initializer_list<int> bytes) {
  Bytes out;
  for (int b : bytes) out.push_back(static_cast<BYTE>(b));
  return out;
}

struct Value {
  DWORD type = 0;
  Bytes data;
  LONG status = ERROR_SUCCESS;
};

Value Read(HKEY root, const char16_t *path, const std::u16string &name) {
  Value value;
  HKEY key = nullptr;
  value.status = RegOpenKeyExW(root, path, 0, KEY_READ, &key);
  if (value.status != ERROR_SUCCESS) return value;
  DWORD size = 0;
  value.status = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size);
  if (value.status == ERROR_SUCCESS) {
    value.data.resize(size);
    value.status = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, value.data.data(), &size);
  }
  RegCloseKey(key);
  return value;
}

bool KeyExists(HKEY root, const char16_t *path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::string Import(const std::string &text) {
  std::string error;
  return quiv::ImportRegeditText(text, &error) ? "" : error;
}

struct LineCase {
  const char *label;
  const char *line;  // below [HKEY_CURRENT_USER\Software\Quiv]
  const char16_t *name;
  DWORD type;
  Bytes data;
};

class RegeditLineTest : public ::testing::TestWithParam<LineCase> {
 protected:
  TestMachine machine_;
};

TEST_P(RegeditLineTest, SetsTheValue) {
  const LineCase &c = GetParam();
  ASSERT_EQ(Import(std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quiv]\n") + c.line + "\n"), "");
  Value value = Read(HKEY_CURRENT_USER, u"Software\\Quiv", c.name);
  ASSERT_EQ(value.status, ERROR_SUCCESS);
  EXPECT_EQ(value.type, c.type);
  EXPECT_EQ(value.data, c.data);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RegeditLineTest,
    ::testing::Values(LineCase{"string", "\"s\"=\"plain\"", u"s", REG_SZ, Wide(std::u16string(u"plain") + u'\0')},
                      LineCase{"escapes", R"("a \"q\" \\ b"="x \"y\" \\ z")", u"a \"q\" \\ b", REG_SZ,
                               Wide(std::u16string(u"x \"y\" \\ z") + u'\0')},
                      LineCase{"cyrillic", "\"Имя\"=\"Принтер\"", u"имя", REG_SZ, Wide(std::u16string(u"Принтер") + u'\0')},
                      LineCase{"default", "@=\"def\"", u"", REG_SZ, Wide(std::u16string(u"def") + u'\0')},
                      LineCase{"blanks around the equals", "\"s\" = \"x\"", u"s", REG_SZ, Wide(std::u16string(u"x") + u'\0')},
                      LineCase{"dword", "\"d\"=dword:0000002a", u"d", REG_DWORD, B({0x2A, 0, 0, 0})},
                      LineCase{"dword upper case", "\"d\"=dword:FFFFFFFE", u"d", REG_DWORD, B({0xFE, 0xFF, 0xFF, 0xFF})},
                      LineCase{"binary", "\"b\"=hex:01,ff,00", u"b", REG_BINARY, B({1, 0xFF, 0})},
                      LineCase{"empty binary", "\"b\"=hex:", u"b", REG_BINARY, B({})},
                      LineCase{"continued", "\"b\"=hex:01,02,\\\n    03,04", u"b", REG_BINARY, B({1, 2, 3, 4})},
                      LineCase{"expand sz", "\"e\"=hex(2):25,54,25,00", u"e", REG_EXPAND_SZ,
                               Wide(std::u16string(u"%T%") + u'\0')},
                      LineCase{"multi sz", "\"m\"=hex(7):61,00,d0,b1,00,00", u"m", REG_MULTI_SZ,
                               Wide(std::u16string(u"a") + u'\0' + u"б" + u'\0' + u'\0')},
                      LineCase{"none", "\"n\"=hex(0):", u"n", REG_NONE, B({})},
                      LineCase{"other type", "\"q\"=hex(b):01,02,03,04,05,06,07,08", u"q", 11, B({1, 2, 3, 4, 5, 6, 7, 8})}),
    [](const ::testing::TestParamInfo<LineCase> &info) {
      std::string name = info.param.label;
      for (char &c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

struct ErrorCase {
  const char *label;
  const char *text;
  const char *line;  // the error names this line
};

class RegeditErrorTest : public ::testing::TestWithParam<ErrorCase> {
 protected:
  TestMachine machine_;
};

TEST_P(RegeditErrorTest, RefusesTheTextAndAppliesNothing) {
  std::string error = Import(GetParam().text);
  EXPECT_NE(error.find(std::string("line ") + GetParam().line + ":"), std::string::npos) << error;
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Quiv"));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, RegeditErrorTest,
    ::testing::Values(ErrorCase{"no header", "[HKEY_CURRENT_USER\\Software\\Quiv]\n", "1"},
                      ErrorCase{"other header", "Windows Registry Editor Version 5.00\n", "1"},
                      ErrorCase{"value before a key", "REGEDIT4\n\"a\"=\"b\"\n", "2"},
                      ErrorCase{"unknown root", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quiv]\n[HKEY_NOWHERE\\x]\n", "3"},
                      ErrorCase{"deleting a root", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quiv]\n[-HKEY_USERS]\n", "3"},
                      ErrorCase{"long dword", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quiv]\n\"d\"=dword:123456789\n", "3"},
                      ErrorCase{"bad hex", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quiv]\n\"b\"=hex:01,1g\n", "3"},
                      ErrorCase{"open string", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quiv]\n\"s\"=\"abc\n", "3"},
                      ErrorCase{"bad escape", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quiv]\n\"s\"=\"a\\qb\"\n", "3"},
                      ErrorCase{"unquoted name", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quiv]\nname=\"x\"\n", "3"},
                      ErrorCase{"unknown data", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quiv]\n\"x\"=qword:1\n", "3"},
                      ErrorCase{"open key line", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quiv\n", "2"},
                      // The number of the first physical line of a continued line.
                      ErrorCase{"continued error", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quiv]\n\"b\"=hex:01,\\\n  zz\n",
                                "3"}),
    [](const ::testing::TestParamInfo<ErrorCase> &info) {
      std::string name = info.param.label;
      for (char &c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

class RegeditTest : public ::testing::Test {
 protected:
  TestMachine machine_;
};

TEST_F(RegeditTest, DeletesKeysWithTheirTreesAndValues) {
  ASSERT_EQ(Import("\xEF\xBB\xBFREGEDIT4\r\n\r\n"
                   "; a comment\r\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quiv\\Tree\\A\\B]\r\n"
                   "\"v\"=\"1\"\r\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quiv]\r\n"
                   "\"keep\"=dword:00000001\r\n"
                   "\"drop\"=dword:00000002\r\n"),
            "");
  ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv\\Tree\\A\\B"));
  ASSERT_EQ(Import("REGEDIT4\n"
                   "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quiv\\Tree]\n"
                   "\"ignored\"=\"in a deleted key\"\n"
                   "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quiv\\NotThere]\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quiv]\n"
                   "\"drop\"=-\n"
                   "\"never was\"=-\n"),
            "");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv\\Tree"));
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", u"drop").status, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", u"keep").status, ERROR_SUCCESS);
}

TEST_F(RegeditTest, ImportSetsUpMachineKeysForAnyUser) {
  TestMachine::Options user = machine_.Settings();
  user.admin = false;
  machine_.Reconfigure(user);
  EXPECT_EQ(Import("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quiv]\n\"v\"=dword:00000001\n"), "");
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED);
  user.admin = true;
  machine_.Reconfigure(user);
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", u"v").status, ERROR_SUCCESS);
}

// Values of every kind, including some "..." cannot spell.
void BuildTree() {
  struct {
    const char16_t *path;
    const char16_t *name;
    DWORD type;
    Bytes data;
  } values[] = {
      {u"SOFTWARE\\Quiv", u"", REG_SZ, Wide(std::u16string(u"default") + u'\0')},
      {u"SOFTWARE\\Quiv", u"Имя с \"кавычками\" и \\", REG_SZ, Wide(std::u16string(u"C:\\Путь\\") + u'\0')},
      {u"SOFTWARE\\Quiv", u"unterminated", REG_SZ, Wide(u"abc")},
      {u"SOFTWARE\\Quiv", u"two lines", REG_SZ, Wide(std::u16string(u"a\r\nb") + u'\0')},
      {u"SOFTWARE\\Quiv", u"dword", REG_DWORD, B({0x78, 0x56, 0x34, 0x12})},
      {u"SOFTWARE\\Quiv", u"short dword", REG_DWORD, B({1, 2, 3})},
      {u"SOFTWARE\\Quiv", u"big endian", REG_DWORD_BIG_ENDIAN, B({0x12, 0x34, 0x56, 0x78})},
      {u"SOFTWARE\\Quiv", u"expand", REG_EXPAND_SZ, Wide(std::u16string(u"%SystemRoot%\\x") + u'\0')},
      {u"SOFTWARE\\Quiv", u"multi", REG_MULTI_SZ, Wide(std::u16string(u"один") + u'\0' + u"two" + u'\0' + u'\0')},
      {u"SOFTWARE\\Quiv", u"none", REG_NONE, B({})},
      {u"SOFTWARE\\Quiv\\Sub\\Deeper", u"bin", REG_BINARY, Bytes(100, 0xAB)},
      {u"SOFTWARE\\Quiv\\Ёлка", u"empty", REG_SZ, B({})},
  };
  for (const auto &v : values) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, v.path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    // No NUL after the data: a string given without its terminator keeps
    // it off.
    Bytes given = v.data;
    given.insert(given.end(), {0xFF, 0xFF});
    ASSERT_EQ(RegSetValueExW(key, v.name, 0, v.type, given.data(), static_cast<DWORD>(v.data.size())), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  HKEY empty = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv\\Empty", &empty), ERROR_SUCCESS);
  RegCloseKey(empty);
}

TEST_F(RegeditTest, ExportAndImportGiveBackTheSameRegistry) {
  BuildTree();
  std::string first, error;
  ASSERT_TRUE(quiv::ExportRegeditText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quiv", &first, &error)) << error;
  EXPECT_EQ(first.rfind("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quiv]\n@=\"default\"\n", 0), 0u) << first;
  EXPECT_NE(first.find("\"dword\"=dword:12345678\n"), std::string::npos) << first;
  EXPECT_NE(first.find("\"none\"=hex(0):\n"), std::string::npos) << first;
  EXPECT_NE(first.find(",\\\n  ab,"), std::string::npos) << "long data is wrapped\n" << first;

  // Into a fresh machine, and out again.
  TestMachine other;
  ASSERT_EQ(Import(first), "");
  std::string second;
  ASSERT_TRUE(quiv::ExportRegeditText("hkey_local_machine\\software\\quiv", &second, &error)) << error;
  EXPECT_EQ(second, first);
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", u"unterminated").data, Wide(u"abc"));
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", u"short dword").data, B({1, 2, 3}));
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv", u"two lines").data, Wide(std::u16string(u"a\r\nb") + u'\0'));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quiv\\Empty"));
}

TEST_F(RegeditTest, RefusesANulInsideALineAndChangesNothing) {
  // Cut at the NUL, these lines named a shorter key or value: all of
  // HKLM\SOFTWARE, or the value Keep.
  ASSERT_EQ(Import("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kept]\n"
                   "[HKEY_CURRENT_USER\\Software\\Quiv]\n\"Keep\"=\"1\"\n"),
            "");
  using namespace std::string_literals;
  struct Case {
    const char *what;
    std::string line;
  };
  const Case cases[] = {
      {"in a key to delete", "[-HKEY_LOCAL_MACHINE\\SOFTWARE\0\\x]"s},
      {"in a key", "[HKEY_CURRENT_USER\\Software\\Quiv\0x]"s},
      {"in a value name to delete", "\"Keep\0x\"=-"s},
      {"in a value name", "\"Keep\0x\"=\"2\""s},
      {"in string data", "\"Keep\"=\"2\0\""s},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string error = Import("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quiv]\n\"New\"=\"1\"\n" + c.line + "\n");
    EXPECT_NE(error.find("line 4:"), std::string::npos) << error;
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u""));
    EXPECT_EQ(Read(HKEY_CURRENT_USER, u"Software\\Quiv", u"Keep").data, Wide(std::u16string(u"1") + u'\0'));
    EXPECT_EQ(Read(HKEY_CURRENT_USER, u"Software\\Quiv", u"New").status, ERROR_FILE_NOT_FOUND);
  }
}

// Runs a call on a thread with a small stack, as deep recursion would
// overflow it.
template <class F>
void OnSmallStack(F call) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  auto body = [](void *arg) -> void * {
    (*static_cast<F *>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, &call), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST_F(RegeditTest, DeepTreesExportAndDeleteWithoutDeepRecursion) {
  // As deep as Windows lets keys nest.
  std::u16string path = u"Software\\Deep";
  for (int level = 2; level < 512; ++level) path += u"\\k";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"leaf", 0, REG_DWORD, B({1, 0, 0, 0}).data(), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  std::string text, error;
  bool exported = false;
  OnSmallStack([&] { exported = quiv::ExportRegeditText("HKEY_CURRENT_USER\\Software\\Deep", &text, &error); });
  ASSERT_TRUE(exported) << error;
  EXPECT_NE(text.find("\\k]\n\"leaf\"=dword:00000001\n"), std::string::npos);
  std::string imported;
  OnSmallStack([&] { imported = Import("REGEDIT4\n[-HKEY_CURRENT_USER\\Software\\Deep]\n"); });
  EXPECT_EQ(imported, "");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Deep"));
  // And the text made of it reads back.
  OnSmallStack([&] { imported = Import(text); });
  EXPECT_EQ(imported, "");
  EXPECT_EQ(Read(HKEY_CURRENT_USER, path.c_str(), u"leaf").data, B({1, 0, 0, 0}));
}

TEST_F(RegeditTest, ExportOfAMissingKeyFails) {
  std::string text, error;
  EXPECT_FALSE(quiv::ExportRegeditText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Nowhere", &text, &error));
  EXPECT_NE(error.find("no such key"), std::string::npos);
  EXPECT_FALSE(quiv::ExportRegeditText("HKEY_NOWHERE", &text, &error));
}

std::string RunShell(const std::string &command, int *status) {
  std::string output;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  *status = pclose(pipe);
  return output;
}

TEST_F(RegeditTest, QuivctlImportsAndExports) {
  std::string quivctl = quiv::testing::BinPath("quivctl");
  std::string file = machine_.Root() + "/in.reg";
  std::ofstream(file) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quiv]\n\"Порт\"=\"LPT1:\"\n\"n\"=dword:00000007\n\n";
  std::string env = "QUIV_ROOT='" + machine_.Root() + "' ";
  int status = -1;
  RunShell(env + quivctl + " reg import '" + file + "'", &status);
  ASSERT_EQ(status, 0);
  std::string text = RunShell(env + quivctl + " reg export 'HKEY_CURRENT_USER\\Software\\Quiv'", &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(text, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quiv]\n\"Порт\"=\"LPT1:\"\n\"n\"=dword:00000007\n\n");
  // This process sees what the other one imported.
  EXPECT_EQ(Read(HKEY_CURRENT_USER, u"Software\\Quiv", u"n").data, B({7, 0, 0, 0}));

  RunShell(env + quivctl + " reg import '" + machine_.Root() + "/missing.reg' 2>/dev/null", &status);
  EXPECT_NE(status, 0);
  RunShell(env + quivctl + " reg export 'HKEY_CURRENT_USER\\Nowhere' 2>/dev/null", &status);
  EXPECT_NE(status, 0);
}

}  // namespace
