/*
 * Pins what callers can rely on from the string class: how it clips positions, what its edits
 * return, how it compares, formats, converts between widths and loads from resources. The tests
 * each build a TestMachine before the first string, so the strings are destroyed while the machine
 * still stands. Several tests run one string through a chain of edits, so a changed line shifts
 * what the expectations after it start from. The resource test also sets the library's global
 * resource handle and puts it back before it ends.
 */
#include <afx.h>

#include <gtest/gtest.h>

#include "afx_test_support.h"
#include "module_fixtures.h"
#include "test_machine.h"

namespace {

using quiv::testing::TestMachine;

TEST(AFX_SUITE(CStringTest), EmptyStringsAreNeverNull) {
  TestMachine machine;
  CString empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_NE(static_cast<LPCTSTR>(empty), nullptr);
  EXPECT_EQ(0, static_cast<LPCTSTR>(empty)[0]);
  // A null source pointer gives an empty string, as does a repeat count of 0 below.
  CString fromNull(static_cast<LPCTSTR>(nullptr));
  EXPECT_TRUE(fromNull.IsEmpty());
  CString repeated(_T('x'), 0);
  EXPECT_TRUE(repeated.IsEmpty());
  EXPECT_EQ(CString(_T('-'), 3), _T("---"));
}

TEST(AFX_SUITE(CStringTest), PiecesHoldPositionsToTheString) {
  TestMachine machine;
  // Twelve characters with the digits at 9 to 11. A count past the end is clipped and a negative
  // count gives nothing. A negative start is raised to 0 with its count kept, so Mid(-3, 4) is
  // "Tint" and not one letter.
  const CString s(_T("Tintline 460"));
  const struct {
    CString got;
    LPCTSTR want;
  } cases[] = {
      {s.Mid(9), _T("460")},
      {s.Mid(9, 100), _T("460")},
      {s.Mid(-3, 4), _T("Tint")},
      {s.Mid(20), _T("")},
      {s.Mid(3, -1), _T("")},
      {s.Left(4), _T("Tint")},
      {s.Left(-1), _T("")},
      {s.Left(50), s},
      {s.Right(3), _T("460")},
      {s.Right(99), s},
      {s.Right(-2), _T("")},
      {s.SpanIncluding(_T("Tint")), _T("Tint")},
      {s.SpanExcluding(_T(" ")), _T("Tintline")},
  };
  for (const auto &c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(AFX_SUITE(CStringTest), FindsFromAStartAndReportsMinusOne) {
  TestMachine machine;
  const CString s(_T("a.b.c"));
  EXPECT_EQ(1, s.Find(_T('.')));
  EXPECT_EQ(3, s.Find(_T('.'), 2));
  EXPECT_EQ(-1, s.Find(_T('.'), 4));
  EXPECT_EQ(-1, s.Find(_T('.'), 50));
  EXPECT_EQ(2, s.Find(_T("b.c")));
  // The match begins at 2, before the start of 3, so it is not found; a start past the end also
  // reports -1 and is no error.
  EXPECT_EQ(-1, s.Find(_T("b.c"), 3));
  EXPECT_EQ(-1, s.Find(_T("c.d")));
  EXPECT_EQ(0, s.Find(_T("")));
  EXPECT_EQ(3, s.ReverseFind(_T('.')));
  EXPECT_EQ(-1, s.ReverseFind(_T('x')));
  EXPECT_EQ(1, s.FindOneOf(_T("xyz.")));
}

TEST(AFX_SUITE(CStringTest), EditsReportWhatTheyDid) {
  TestMachine machine;
  CString s(_T("one two two"));
  EXPECT_EQ(2, s.Replace(_T("two"), _T("three")));
  EXPECT_EQ(s, _T("one three three"));
  // Empty search text matches nothing, so the call returns 0 instead of looping.
  EXPECT_EQ(0, s.Replace(_T(""), _T("x")));
  EXPECT_EQ(2, s.Replace(_T("three"), _T("")));
  EXPECT_EQ(s, _T("one  "));
  EXPECT_EQ(2, s.Remove(_T(' ')));
  EXPECT_EQ(s, _T("one"));
  // Insert and Delete return the new length: 3 + 2 is 5. The position 99 below is clipped to the
  // end, and Delete(7, 2) past the end changes nothing and returns 3.
  EXPECT_EQ(5, s.Insert(0, _T("[(")));
  EXPECT_EQ(6, s.Insert(99, _T(']')));
  EXPECT_EQ(s, _T("[(one]"));
  EXPECT_EQ(5, s.Delete(1));
  EXPECT_EQ(3, s.Delete(3, 99));
  EXPECT_EQ(s, _T("[on"));
  EXPECT_EQ(3, s.Delete(7, 2));
  EXPECT_EQ(1, s.Replace(_T('['), _T('o')));
  EXPECT_EQ(s, _T("oon"));

  CString t(_T(" \t\r\n value \n"));
  t.TrimLeft();
  t.TrimRight();
  EXPECT_EQ(t, _T("value"));
  t = _T("xxvaluexy");
  t.TrimLeft(_T('x'));
  t.TrimRight(_T("yx"));
  EXPECT_EQ(t, _T("value"));
  t.MakeUpper();
  EXPECT_EQ(t, _T("VALUE"));
  t.MakeReverse();
  EXPECT_EQ(t, _T("EULAV"));
}

TEST(AFX_SUITE(CStringTest), ComparesOrdinallyAndWithoutCase) {
  TestMachine machine;
  const CString s(_T("Model-B"));
  EXPECT_EQ(0, s.CompareNoCase(_T("MODEL-b")));
  EXPECT_LT(s.Compare(_T("Model_B")), 0);  // '-' before '_' by code
  EXPECT_GT(s.Compare(_T("Model")), 0);
  EXPECT_TRUE(s == _T("Model-B"));
  EXPECT_TRUE(_T("Model-B") == s);
  EXPECT_TRUE(s != CString(_T("model-b")));
  EXPECT_TRUE(CString(_T("A")) < CString(_T("B")));
  EXPECT_TRUE(CString(_T("B")) >= _T("B"));
}

TEST(AFX_SUITE(CStringTest), JoinsAndAppendsItself) {
  TestMachine machine;
  CString s(_T("ab"));
  s += s;
  EXPECT_EQ(s, _T("abab"));
  // The source lies inside the destination, so its characters must be read before the old buffer
  // is given up or overwritten.
  s += static_cast<LPCTSTR>(s) + 2;  // a pointer into its own buffer
  EXPECT_EQ(s, _T("ababab"));
  s = static_cast<LPCTSTR>(s) + 4;
  EXPECT_EQ(s, _T("ab"));
  EXPECT_EQ(_T('<') + s + _T('>'), _T("<ab>"));
  EXPECT_EQ(_T("x=") + s, _T("x=ab"));
  EXPECT_EQ(s + _T("!"), _T("ab!"));
}

TEST(AFX_SUITE(CStringTest), FormatsWithoutALengthLimit) {
  TestMachine machine;
  CString s;
  s.Format(_T("%s %d %04X %.2f"), _T("job"), -7, 0xBEEF, 2.5);
  EXPECT_EQ(s, _T("job -7 BEEF 2.50"));
  CString wide(_T('w'), 5000);
  s.Format(_T("[%s]"), static_cast<LPCTSTR>(wide));
  EXPECT_EQ(5002, s.GetLength());
  EXPECT_EQ(s.Mid(1, 5000), wide);
  // Numbered inserts let the template use its arguments out of order.
  s.FormatMessage(_T("%2 then %1"), _T("first"), _T("second"));
  EXPECT_EQ(s, _T("second then first"));
}

TEST(AFX_SUITE(CStringTest), BuffersTakeTheLengthTheyAreGiven) {
  TestMachine machine;
  CString s(_T("abc"));
  LPTSTR buffer = s.GetBuffer(10);
  EXPECT_EQ(0, _tcscmp(buffer, _T("abc")));
  _tcscpy(buffer, _T("longer"));
  s.ReleaseBuffer();
  EXPECT_EQ(s, _T("longer"));
  buffer = s.GetBuffer(0);
  // The text is now "lo", a null, then "ger". A given length of 4 is taken as it stands, while the
  // call without one measures up to the null and gives 2.
  buffer[2] = 0;
  s.ReleaseBuffer(4);
  EXPECT_EQ(4, s.GetLength());
  s.ReleaseBuffer();
  EXPECT_EQ(s, _T("lo"));

  CString empty;
  buffer = empty.GetBuffer(0);
  buffer[0] = 0;
  empty.ReleaseBuffer();
  EXPECT_TRUE(empty.IsEmpty());
  CString fresh;
  EXPECT_TRUE(fresh.IsEmpty());  // the shared empty string stayed empty

  buffer = s.GetBufferSetLength(3);
  buffer[2] = _T('!');
  EXPECT_EQ(s, _T("lo!"));
}

TEST(AFX_SUITE(CStringTest), ConvertsTheOtherWidthThroughTheAnsiCodePage) {
  TestMachine machine;
  // The test machine's ANSI code page is 1251.
  CString fromNarrow("\xCF\xF0\xE8");
  // Whichever width TCHAR has, one of the two constructors converts and the other copies, so the
  // comparison holds in both builds.
  CString fromWide(u"\u041F\u0440\u0438");
  EXPECT_EQ(fromNarrow, fromWide);
  EXPECT_EQ(3, fromWide.GetLength());
}

TEST(AFX_SUITE(CStringTest), LoadsStringResourcesFromTheResourceModule) {
  TestMachine machine;
  quiv::testing::InstallFixture(machine, "resmod.dll", "C:\\Test\\resmod.dll");
  HMODULE module = LoadLibraryA("C:\\Test\\resmod.dll");
  ASSERT_NE(module, nullptr);
  AfxSetResourceHandle(module);
  CString s;
  // The machine's language is Russian; other widths convert through 1251.
  const CString hello(u"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440");
  EXPECT_TRUE(s.LoadString(1));
  EXPECT_EQ(s, hello);
  EXPECT_FALSE(s.LoadString(2));  // an empty string loads as none
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_FALSE(s.LoadString(999));
  // A pointer made from a small integer is taken as a string id, not as an address.
  CString byId(MAKEINTRESOURCE(40));
  EXPECT_EQ(byId, _T("English only"));
  s.Format(1);
  EXPECT_EQ(s, hello);
  // Goes back to the instance handle before FreeLibrary, or later loads would look in an unloaded
  // module.
  AfxSetResourceHandle(nullptr);
  EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());
  FreeLibrary(module);
}

}  // namespace
