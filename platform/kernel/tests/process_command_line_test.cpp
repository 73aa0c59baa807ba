// CommandLineToArgvW and the runtime's __argc, __argv and __wargv.

#include <shellapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_machine.h"

using quiv::testing::TestMachine;

namespace {

std::vector<std::u16string> Split(const char16_t *line) {
  int count = -1;
  LPWSTR *args = CommandLineToArgvW(line, &count);
  std::vector<std::u16string> out;
  if (!args) return out;
  for (int i = 0; i < count; ++i) out.emplace_back(args[i]);
  EXPECT_EQ(args[count], nullptr);
  EXPECT_EQ(LocalFree(args), nullptr);
  return out;
}

struct SplitCase {
  const char *label;
  const char16_t *line;
  std::vector<std::u16string> args;
};

class CommandLineSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplitTest, AsTheRuntimeSplitsArgv) { EXPECT_EQ(Split(GetParam().line), GetParam().args); }

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineSplitTest,
    ::testing::Values(SplitCase{"Blanks", u"prog a  b\tc", {u"prog", u"a", u"b", u"c"}},
                      SplitCase{"Quoted", u"prog \"a b\" c", {u"prog", u"a b", u"c"}},
                      // The program name ends at its closing quote; backslashes are kept.
                      SplitCase{"QuotedProgram", u"\"C:\\Program Files\\x.exe\" y", {u"C:\\Program Files\\x.exe", u"y"}},
                      SplitCase{"BackslashesWithoutQuote", u"prog a\\\\b\\", {u"prog", u"a\\\\b\\"}},
                      SplitCase{"OddBackslashesQuote", u"prog a\\\\\\\"b", {u"prog", u"a\\\"b"}},
                      SplitCase{"EvenBackslashesToggle", u"prog a\\\\\\\\\"b c\"", {u"prog", u"a\\\\b c"}},
                      SplitCase{"EscapedQuoteInQuotes", u"prog \"a\\\"b\"", {u"prog", u"a\"b"}},
                      SplitCase{"EmptyQuoted", u"prog \"\" x", {u"prog", u"", u"x"}}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(CommandLineToArgvTest, AnEmptyLineGivesTheProgramsPath) {
  TestMachine machine;
  WCHAR path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(Split(u""), std::vector<std::u16string>{std::u16string(path, n)});
}

TEST(CommandLineToArgvTest, NeedsTheCount) {
  SetLastError(0);
  EXPECT_EQ(CommandLineToArgvW(u"prog", nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(ProgramArgumentsTest, AreTheCommandLineSplit) {
  std::vector<std::u16string> expected = Split(GetCommandLineW());
  ASSERT_EQ(__argc, static_cast<int>(expected.size()));
  for (int i = 0; i < __argc; ++i) {
    EXPECT_EQ(std::u16string(__wargv[i]), expected[i]);
    EXPECT_NE(__argv[i], nullptr);
  }
  EXPECT_EQ(__argv[__argc], nullptr);
  EXPECT_EQ(__wargv[__argc], nullptr);
  EXPECT_NE(std::string(__argv[0]).find("process_command_line_test"), std::string::npos);
}

}  // namespace
