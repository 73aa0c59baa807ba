#include <gtest/gtest.h>

#include "install_support.h"

namespace {

int Sign(int n) { return (n > 0) - (n < 0); }

TEST(CiStringTest, CompareFoldsAsciiCaseOnly) {
  struct Case {
    const char *a;
    const char *b;
    int expected;
  } cases[] = {
      {"abc", "ABCD", -1},                                                   // equal common part, shorter string first
      {"ABC", "abc", 0},                                                     //
      {"abd", "ABC", 1},                                                     //
      {"Printer", "PRINTES", -1}, {"", "", 0}, {"\xC0\xE0", "\xC0\xC0", 1},  // code-page letters are not folded
      {"\xE0", "\xC0", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(Sign(CKvCiString(c.a).compare(c.b)), c.expected);
    EXPECT_EQ(CKvCiString(c.a) == CKvCiString(c.b), c.expected == 0);
  }
  EXPECT_EQ(CiCharTraits::compare(nullptr, "a", 1), 0);
}

TEST(CiStringTest, SearchesFoldCase) {
  CKvCiString line = "-P -V PRINTERDRIVER=Model X -v port=LPT1:";
  EXPECT_EQ(line.find("printerdriver="), 6u);
  EXPECT_EQ(line.find("Port="), 31u);
  EXPECT_EQ(line.find(""), 0u);
  EXPECT_EQ(line.find("", 5), 5u);
  EXPECT_EQ(line.rfind("-v"), 28u);
  EXPECT_EQ(line.rfind("-V", 26), 3u);
  EXPECT_EQ(line.find('m'), 20u);
  EXPECT_EQ(CKvCiString("\xE0").find("\xC0"), CKvCiString::npos);
}

TEST(CiStringTest, NotOfSearches) {
  EXPECT_EQ(CKvCiString("    ").find_first_not_of(" "), CKvCiString::npos);
  EXPECT_EQ(CKvCiString("").find_last_not_of(" "), CKvCiString::npos);
  EXPECT_EQ(CKvCiString("  ab  ").find_first_not_of(" "), 2u);
  EXPECT_EQ(CKvCiString("  ab  ").find_last_not_of(" "), 3u);
  EXPECT_EQ(CKvCiString("aAbB").find_first_not_of("A"), 2u);
  EXPECT_EQ(CKvCiString("xaAbB").find_last_not_of("b", 2), 2u);
}

TEST(CiStringTest, ConstantsHoldTheSharedNames) {
  struct Case {
    const CKvCiString &constant;
    const char *value;
  } cases[] = {
      {g_sRegKeySoftware, "SOFTWARE"},
      {g_sRegKeyCompany, "SOFTWARE\\Tolvane"},
      {g_sRegKeyQlx, "SOFTWARE\\Tolvane\\QLX"},
      {g_sRegKeyGlue, "SOFTWARE\\Tolvane\\QLX\\Glue"},
      {g_sRegKeyCoInstaller, "SOFTWARE\\Tolvane\\QLX\\Glue\\CoInstaller"},
      {g_sRegVnStatusCode, "StatusCode"},
      {g_sRegVnInfId, "InfID"},
      {g_sRegVnKoltTimeout, "kolttimeout"},
      {g_sSwitchDriverFilesCleanup, "driverfilescleanup"},
      {g_sSwitchKvRegistry, "kvregistry"},
      {g_sKoltFilename, "prepstep.exe"},
      {g_sZefraFilename, "compsweep.exe"},
      {g_sDirWin9xMe, "Win9x_ME"},
      {g_sDirWinNt, "Win_NT"},
      {g_sDirWin2K, "Win_2K"},
  };
  for (const Case &c : cases) EXPECT_STREQ(c.constant.c_str(), c.value);
  // Value names and switch names meet without regard to case.
  EXPECT_TRUE(g_sRegVnStatusCode == g_sSwitchStatusCode);
}

}  // namespace
