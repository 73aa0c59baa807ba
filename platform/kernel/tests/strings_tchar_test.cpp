// tchar.h in a UNICODE build maps to the WCHAR functions.

#define UNICODE
#define _UNICODE
#include <windows.h>
#include <tchar.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "test_machine.h"

namespace {

TEST(TcharTest, UnicodeMapsToWideFunctions) {
  quiv::testing::TestMachine machine;
  static_assert(sizeof(TCHAR) == 2 && sizeof(_TCHAR) == 2);
  TCHAR buffer[32];
  _tcscpy(buffer, _T("ab"));
  _tcscat(buffer, _TEXT("c"));
  EXPECT_EQ(_tcslen(buffer), 3u);
  EXPECT_EQ(_tcsicmp(buffer, _T("ABC")), 0);
  EXPECT_EQ(_tcsnicmp(buffer, _T("ABX"), 2), 0);
  EXPECT_EQ(_tcscmp(buffer, _T("abc")), 0);
  EXPECT_EQ(_tcschr(buffer, 'b'), buffer + 1);
  EXPECT_EQ(_tcsrchr(buffer, 'c'), buffer + 2);
  EXPECT_EQ(_tcsstr(buffer, _T("bc")), buffer + 1);
  EXPECT_EQ(std::u16string(_tcsupr(buffer)), u"ABC");
  EXPECT_EQ(std::u16string(_tcslwr(buffer)), u"abc");
  EXPECT_EQ(_stprintf(buffer, _T("%s-%d"), _T("x"), 5), 3);
  EXPECT_EQ(std::u16string(buffer), u"x-5");
  EXPECT_EQ(_sntprintf(buffer, 32, _T("%S"), "n"), 1);
  EXPECT_EQ(_ttoi(_T("42")), 42);
  EXPECT_EQ(_tcstol(_T("ff"), nullptr, 16), 255);
  EXPECT_EQ(std::u16string(_itot(7, buffer, 10)), u"7");
  _tcsncpy(buffer, _T("xyz"), 2);
  EXPECT_EQ(buffer[1], u'y');
  TCHAR *copy = _tcsdup(_T("dup"));
  EXPECT_EQ(std::u16string(copy), u"dup");
  free(copy);
  // The Windows macros follow UNICODE as well.
  EXPECT_EQ(lstrlen(TEXT("four")), 4);
  TCHAR formatted[16];
  EXPECT_EQ(wsprintf(formatted, TEXT("%s"), TEXT("w")), 1);
  EXPECT_EQ(CharUpper(formatted), formatted);
  EXPECT_EQ(std::u16string(formatted), u"W");
}

}  // namespace
