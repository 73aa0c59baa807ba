// The runtime's string extensions and the WCHAR overloads of the wide
// string functions.

#include <windows.h>

#include <gtest/gtest.h>

#include <errno.h>

#include <string>

namespace {

TEST(CrtTest, CaseInsensitiveCompareFoldsAsciiOnly) {
  struct Case {
    const char *a, *b;
    int expected;
  } cases[] = {{"abc", "ABD", -1}, {"a_", "A[", 4}, {"abc", "ab", 99}, {"ABC", "abc", 0}, {"\xE0", "\xC0", 32}};
  for (const Case &c : cases) EXPECT_EQ(_stricmp(c.a, c.b), c.expected) << c.a << " " << c.b;
  EXPECT_EQ(_strnicmp("abcX", "ABCy", 3), 0);
  EXPECT_LT(_strnicmp("abcX", "ABCy", 4), 0);
  EXPECT_EQ(_wcsicmp(u"abc", u"ABD"), -1);
  EXPECT_EQ(_wcsicmp(u"\x0430", u"\x0410"), 32);
  EXPECT_EQ(_wcsnicmp(u"abx", u"ABY", 2), 0);

  char narrow[] = "aB\xE0z";
  EXPECT_STREQ(_strupr(narrow), "AB\xE0Z");
  EXPECT_STREQ(_strlwr(narrow), "ab\xE0z");
  WCHAR wide[] = u"a\x0430\x00E0Z";
  EXPECT_EQ(std::u16string(_wcsupr(wide)), u"A\x0430\x00E0Z");
  EXPECT_EQ(std::u16string(_wcslwr(wide)), u"a\x0430\x00E0z");
  EXPECT_EQ(towupper(u'a'), u'A');
  EXPECT_EQ(towupper(u'\x0430'), u'\x0430');
  EXPECT_EQ(towlower(u'Q'), u'q');
}

TEST(CrtTest, NumberToText) {
  auto text = [](char *(*convert)(int, char *, int), int value, int radix) {
    char buffer[40];
    return std::string(convert(value, buffer, radix));
  };
  EXPECT_EQ(text(_itoa, -255, 16), "ffffff01");  // other radixes show the bits
  EXPECT_EQ(text(_itoa, -255, 10), "-255");      // only radix 10 has a sign
  EXPECT_EQ(text(_itoa, -8, 8), "37777777770");
  EXPECT_EQ(text(_itoa, 0, 10), "0");
  EXPECT_EQ(text(_ltoa, -2147483647 - 1, 10), "-2147483648");
  EXPECT_EQ(text(_ltoa, -1, 2), "11111111111111111111111111111111");
  char buffer[40];
  EXPECT_STREQ(_ultoa(4294967295UL, buffer, 36), "1z141z3");
  EXPECT_STREQ(_itoa(5, buffer, 1), "");
  WCHAR wide[40];
  EXPECT_EQ(std::u16string(_itow(-42, wide, 10)), u"-42");
  EXPECT_EQ(std::u16string(_ltow(255, wide, 16)), u"ff");
}

TEST(CrtTest, TextToNumber) {
  EXPECT_EQ(_atoi64("  -12345678901x"), -12345678901LL);
  EXPECT_EQ(_atoi64("99999999999999999999"), INT64_MAX);
  EXPECT_EQ(_atoi64("+7"), 7);
  EXPECT_EQ(_wtoi(u" 42abc"), 42);
  EXPECT_EQ(_wtoi(u"99999999999"), INT_MAX);
  EXPECT_EQ(_wtol(u"-99999999999"), INT32_MIN);
  EXPECT_EQ(_wtoi(u"\t-0x10"), 0);

  char16_t *end = nullptr;
  const char16_t text[] = u"  0x1Fz";
  EXPECT_EQ(wcstol(text, &end, 0), 31);
  EXPECT_EQ(end, text + 6);
  errno = 0;
  EXPECT_EQ(wcstol(u"99999999999", nullptr, 10), 2147483647);
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(wcstol(u"-2147483648", nullptr, 10), -2147483647L - 1);
  EXPECT_EQ(wcstoul(u"-1", nullptr, 10), 4294967295UL);
  const char16_t none[] = u"xyz";
  EXPECT_EQ(wcstol(none, &end, 10), 0);
  EXPECT_EQ(end, none);
  EXPECT_EQ(wcstol(u"017", nullptr, 0), 15);
}

TEST(CrtTest, WideStringOverloads) {
  WCHAR buffer[16];
  EXPECT_EQ(wcslen(u"abc"), 3u);
  EXPECT_EQ(wcscpy(buffer, u"ab"), buffer);
  EXPECT_EQ(std::u16string(wcscat(buffer, u"cd")), u"abcd");
  EXPECT_EQ(std::u16string(wcsncat(buffer, u"efgh", 2)), u"abcdef");
  WCHAR padded[6];
  wcsncpy(padded, u"xy", 6);
  EXPECT_EQ(padded[1], u'y');
  EXPECT_EQ(padded[5], 0);
  wcsncpy(padded, u"abcdefgh", 3);
  EXPECT_EQ(padded[2], u'c');
  EXPECT_EQ(padded[3], 0);  // from the earlier padding
  EXPECT_LT(wcscmp(u"abc", u"abd"), 0);
  EXPECT_GT(wcscmp(u"\x0430", u"a"), 0);
  EXPECT_EQ(wcsncmp(u"abcX", u"abcY", 3), 0);
  const char16_t *text = u"a/b/c";
  EXPECT_EQ(wcschr(text, u'/'), text + 1);
  EXPECT_EQ(wcsrchr(text, u'/'), text + 3);
  EXPECT_EQ(wcschr(text, u'q'), nullptr);
  EXPECT_EQ(wcschr(text, 0), text + 5);
  EXPECT_EQ(wcsstr(text, u"b/"), text + 2);
  EXPECT_EQ(wcsstr(text, u""), text);
  EXPECT_EQ(wcsstr(text, u"x"), nullptr);
  WCHAR mutableText[] = u"key=value";
  WCHAR *equals = wcschr(mutableText, u'=');
  ASSERT_NE(equals, nullptr);
  *equals = 0;
  EXPECT_EQ(std::u16string(mutableText), u"key");
  EXPECT_TRUE(iswspace(u' '));
  EXPECT_TRUE(iswspace(u'\x00A0'));
  EXPECT_TRUE(iswspace(u'\x3000'));
  EXPECT_FALSE(iswspace(u'x'));

  WCHAR *copy = _wcsdup(u"dup");
  EXPECT_EQ(std::u16string(copy), u"dup");
  free(copy);
  char *narrowCopy = _strdup("dup");
  EXPECT_STREQ(narrowCopy, "dup");
  free(narrowCopy);
}

}  // namespace
