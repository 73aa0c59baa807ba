// Locales: GetLocaleInfo values and buffer rules, the default locales from
// the machine, the country setting, failures.

#include <windows.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "quiv/kernel/machine.h"
#include "quiv/kernel/unicode.h"
#include "test_machine.h"

using quiv::testing::TestMachine;

namespace {

// The machine's settings with one changed, as a new start of it reads them.
void Reconfigure(void (*change)(TestMachine::Options &)) {
  TestMachine::Options options = TestMachine::Current().Settings();
  change(options);
  TestMachine::Current().Reconfigure(options);
}

std::string Info(LCID lcid, LCTYPE type) {
  WCHAR buffer[128];
  int n = GetLocaleInfoW(lcid, type, buffer, 128);
  return n ? quiv::Utf8FromUtf16(std::u16string_view(buffer, static_cast<size_t>(n - 1))) : "<failed>";
}

struct InfoCase {
  LCID lcid;
  LCTYPE type;
  const char *value;  // UTF-8
};

class LocaleInfoTest : public ::testing::TestWithParam<InfoCase> {
 protected:
  TestMachine machine_;
};

TEST_P(LocaleInfoTest, GivesTheValue) {
  const InfoCase &c = GetParam();
  EXPECT_EQ(Info(c.lcid, c.type), c.value);
  // The count includes the terminator; a size of 0 asks for it.
  int length = static_cast<int>(quiv::Utf16FromUtf8(c.value).size());
  EXPECT_EQ(GetLocaleInfoW(c.lcid, c.type, nullptr, 0), length + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleInfoTest,
    ::testing::Values(InfoCase{1049, LOCALE_ICOUNTRY, "7"}, InfoCase{1049, LOCALE_SLANGUAGE, "Russian"},
                      InfoCase{1049, LOCALE_SENGLANGUAGE, "Russian"}, InfoCase{1049, LOCALE_SABBREVLANGNAME, "RUS"},
                      InfoCase{1049, LOCALE_SCOUNTRY, "Russia"}, InfoCase{1049, LOCALE_SENGCOUNTRY, "Russia"},
                      InfoCase{1049, LOCALE_IDEFAULTANSICODEPAGE, "1251"}, InfoCase{1049, LOCALE_IDEFAULTCODEPAGE, "866"},
                      InfoCase{1049, LOCALE_ILANGUAGE, "0419"}, InfoCase{1049, LOCALE_SDECIMAL, ","},
                      InfoCase{1049, LOCALE_STHOUSAND, "\u00A0"}, InfoCase{1049, LOCALE_SLIST, ";"},
                      InfoCase{1049, LOCALE_IMEASURE, "0"}, InfoCase{1049, LOCALE_SSHORTDATE, "dd.MM.yyyy"},
                      InfoCase{1049, LOCALE_STIMEFORMAT, "H:mm:ss"}, InfoCase{1049, LOCALE_SNATIVELANGNAME, "русский"},
                      InfoCase{1033, LOCALE_ICOUNTRY, "1"}, InfoCase{1033, LOCALE_SLANGUAGE, "English (United States)"},
                      InfoCase{1033, LOCALE_SABBREVLANGNAME, "ENU"}, InfoCase{1033, LOCALE_SCOUNTRY, "United States"},
                      InfoCase{1033, LOCALE_IDEFAULTANSICODEPAGE, "1252"}, InfoCase{1033, LOCALE_IDEFAULTCODEPAGE, "437"},
                      InfoCase{1033, LOCALE_ILANGUAGE, "0409"}, InfoCase{1033, LOCALE_SDECIMAL, "."},
                      InfoCase{1033, LOCALE_STHOUSAND, ","}, InfoCase{1033, LOCALE_SLIST, ","},
                      InfoCase{1033, LOCALE_IMEASURE, "1"}, InfoCase{1033, LOCALE_SSHORTDATE, "M/d/yyyy"},
                      InfoCase{1033, LOCALE_STIMEFORMAT, "h:mm:ss tt"}, InfoCase{1031, LOCALE_ICOUNTRY, "49"},
                      InfoCase{1031, LOCALE_SLANGUAGE, "German (Standard)"}, InfoCase{1031, LOCALE_SENGCOUNTRY, "Germany"},
                      InfoCase{1031, LOCALE_IDEFAULTCODEPAGE, "850"}, InfoCase{1031, LOCALE_STHOUSAND, "."},
                      InfoCase{1031, LOCALE_SSHORTDATE, "dd.MM.yyyy"}, InfoCase{1036, LOCALE_ICOUNTRY, "33"},
                      InfoCase{1036, LOCALE_SLANGUAGE, "French (Standard)"}, InfoCase{1036, LOCALE_ILANGUAGE, "040c"},
                      InfoCase{1036, LOCALE_SSHORTDATE, "dd/MM/yyyy"}, InfoCase{1036, LOCALE_SNATIVELANGNAME, "français"},
                      // A neutral sublanguage names the language's default locale.
                      InfoCase{0x19, LOCALE_ILANGUAGE, "0419"}, InfoCase{0x09, LOCALE_ILANGUAGE, "0409"}));

TEST(LocaleTest, DefaultsAreTheMachineLocale) {
  TestMachine machine;
  EXPECT_EQ(GetUserDefaultLCID(), 1049u);
  EXPECT_EQ(GetSystemDefaultLCID(), 1049u);
  EXPECT_EQ(GetThreadLocale(), 1049u);
  EXPECT_EQ(GetUserDefaultLangID(), 0x419);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x419);
  for (LCID lcid : {LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT, LOCALE_NEUTRAL})
    EXPECT_EQ(Info(lcid, LOCALE_SLANGUAGE), "Russian") << lcid;

  Reconfigure([](TestMachine::Options &o) { o.locale = 1033; });
  EXPECT_EQ(GetUserDefaultLCID(), 1033u);
  EXPECT_EQ(GetUserDefaultLangID(), 0x409);
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SLANGUAGE), "English (United States)");
}

TEST(LocaleTest, CountryOfTheUserLocaleIsTheMachineSetting) {
  TestMachine machine;
  Reconfigure([](TestMachine::Options &o) { o.country = 1; });
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), "1");
  EXPECT_EQ(Info(1049, LOCALE_ICOUNTRY), "1");
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_NOUSEROVERRIDE), "7");
  // Other locales keep their own.
  EXPECT_EQ(Info(1031, LOCALE_ICOUNTRY), "49");
}

TEST(LocaleTest, UnknownMachineLocaleFails) {
  TestMachine machine;
  Reconfigure([](TestMachine::Options &o) { o.locale = 1040; });
  WCHAR buffer[16];
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buffer, 16), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(LocaleTest, Failures) {
  TestMachine machine;
  WCHAR buffer[16];
  struct Case {
    const char *name;
    LCID lcid;
    LCTYPE type;
    LPWSTR out;
    int size;
    DWORD error;
  } cases[] = {
      {"unknown locale", 0x9999, LOCALE_ICOUNTRY, buffer, 16, ERROR_INVALID_PARAMETER},
      {"sort order", 0x10419, LOCALE_ICOUNTRY, buffer, 16, ERROR_INVALID_PARAMETER},
      {"unknown type", 1049, 0x7777, buffer, 16, ERROR_INVALID_FLAGS},
      {"no type", 1049, 0, buffer, 16, ERROR_INVALID_FLAGS},
      {"negative size", 1049, LOCALE_ICOUNTRY, buffer, -1, ERROR_INVALID_PARAMETER},
      {"no buffer", 1049, LOCALE_ICOUNTRY, nullptr, 5, ERROR_INVALID_PARAMETER},
      {"too small", 1049, LOCALE_SLANGUAGE, buffer, 3, ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case &c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(c.lcid, c.type, c.out, c.size), 0) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // Exactly the size needed is enough.
  EXPECT_EQ(GetLocaleInfoW(1049, LOCALE_ICOUNTRY, buffer, 2), 2);
}

TEST(LocaleTest, AnsiFormUsesTheLocaleCodePage) {
  TestMachine machine({.codePage = 1252});
  char buffer[32];
  // Bytes of 1251, the Russian locale's page, on a 1252 machine.
  ASSERT_EQ(GetLocaleInfoA(1049, LOCALE_SNATIVELANGNAME, buffer, 32), 8);
  EXPECT_STREQ(buffer, "\xF0\xF3\xF1\xF1\xEA\xE8\xE9");
  ASSERT_EQ(GetLocaleInfoA(1049, LOCALE_SNATIVELANGNAME | LOCALE_USE_CP_ACP, buffer, 32), 8);
  EXPECT_STREQ(buffer, "???????");
  EXPECT_EQ(GetLocaleInfoA(1036, LOCALE_SNATIVELANGNAME, nullptr, 0), 9);
  EXPECT_EQ(GetLocaleInfoA(1049, LOCALE_ICOUNTRY, buffer, 2), 2);
  EXPECT_STREQ(buffer, "7");
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoA(1049, LOCALE_ICOUNTRY, buffer, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(LocaleTest, ValidLocales) {
  TestMachine machine;
  for (LCID lcid : {1049u, 1033u, 1031u, 1036u, 0x19u}) EXPECT_TRUE(IsValidLocale(lcid, LCID_SUPPORTED)) << lcid;
  for (LCID lcid : {0x9999u, 0x10419u, static_cast<LCID>(LOCALE_USER_DEFAULT), static_cast<LCID>(LOCALE_SYSTEM_DEFAULT)})
    EXPECT_FALSE(IsValidLocale(lcid, LCID_INSTALLED)) << lcid;
}

}  // namespace
