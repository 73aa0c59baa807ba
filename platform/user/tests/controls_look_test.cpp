// How the standard controls, the frame and the scroll bars look and
// answer: the colours each control asks its parent for and honours, the
// default and pushed push buttons, check marks, selections, owner-drawn
// items with their DC, the caption and frame by style, WM_NCHITTEST, and
// scroll bars with SetScrollInfo and the notifications their clicks send.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "test_machine.h"

namespace {

constexpr COLORREF kParentColor = RGB(0, 128, 255);

struct Seen {
  std::vector<std::pair<UINT, HWND>> colors;  // WM_CTLCOLOR* and the control
  std::vector<std::pair<UINT, WPARAM>> scrolls;
  std::vector<DRAWITEMSTRUCT> drawn;
  std::vector<UINT> measured;  // WM_MEASUREITEM's item ids
  bool brushOwn = false;       // answer WM_CTLCOLOR* with kParentColor
} g_seen;

HBRUSH ParentBrush() {
  static HBRUSH brush = CreateSolidBrush(kParentColor);
  return brush;
}

LRESULT CALLBACK Parent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
      g_seen.colors.emplace_back(msg, reinterpret_cast<HWND>(lParam));
      if (g_seen.brushOwn) {
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 0, 0));
        return reinterpret_cast<LRESULT>(ParentBrush());
      }
      break;
    case WM_VSCROLL:
    case WM_HSCROLL:
      g_seen.scrolls.emplace_back(msg, wParam);
      return 0;
    case WM_MEASUREITEM: {
      // Variable-height items: 10 pixels and 5 more for each index.
      auto *mis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      g_seen.measured.push_back(mis->itemID);
      if (mis->CtlType == ODT_LISTBOX) mis->itemHeight = 10 + 5 * mis->itemID;
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto *dis = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
      g_seen.drawn.push_back(*dis);
      if (dis->hDC) FillRect(dis->hDC, &dis->rcItem, ParentBrush());
      return TRUE;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class ControlsLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = Seen{};
    WNDCLASSW wc{};
    wc.lpfnWndProc = Parent;
    wc.lpszClassName = u"LookParent";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassW(&wc);
    parent_ =
        CreateWindowExW(0, u"LookParent", u"Look", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    font_ = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, u"MS Sans Serif");
  }
  void TearDown() override {
    DestroyWindow(parent_);
    DeleteObject(font_);
  }
  HWND Make(const char16_t *cls, const char16_t *text, DWORD style, int x, int y, int w, int h, DWORD ex = 0) {
    HWND c = CreateWindowExW(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                             reinterpret_cast<HMENU>(uintptr_t(100 + count_++)), nullptr, nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return c;
  }
  // Paints the control now and reads a pixel of it (client coordinates).
  COLORREF Pixel(HWND hwnd, int x, int y) {
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    HDC dc = GetDC(hwnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
  }
  bool Asked(UINT msg, HWND control) const {
    for (const auto &[m, h] : g_seen.colors)
      if (m == msg && h == control) return true;
    return false;
  }
  quiv::testing::TestMachine machine_;
  HWND parent_ = nullptr;
  HFONT font_ = nullptr;
  int count_ = 0;
};

TEST_F(ControlsLookTest, EachControlAsksItsParentForItsColours) {
  // Push buttons ask with WM_CTLCOLORBTN but keep the system's face;
  // check boxes, radio buttons, group boxes and statics ask with
  // WM_CTLCOLORSTATIC and paint with the brush they get, as do edits
  // (WM_CTLCOLOREDIT; a read-only one asks as a static) and list boxes.
  g_seen.brushOwn = true;
  HWND push = Make(u"Button", u"Push", BS_PUSHBUTTON, 0, 0, 75, 23);
  HWND check = Make(u"Button", u"Check", BS_AUTOCHECKBOX, 0, 30, 100, 16);
  HWND group = Make(u"Button", u"Group", BS_GROUPBOX, 0, 50, 100, 40);
  HWND label = Make(u"Static", u"Label", SS_LEFT, 110, 0, 60, 16);
  HWND edit = Make(u"Edit", u"text", ES_AUTOHSCROLL, 110, 20, 80, 20);
  HWND readOnly = Make(u"Edit", u"fixed", ES_READONLY, 110, 45, 80, 20);
  HWND list = Make(u"ListBox", u"", LBS_NOTIFY, 200, 0, 80, 60);
  EXPECT_EQ(Pixel(push, 5, 5), GetSysColor(COLOR_BTNFACE));
  EXPECT_TRUE(Asked(WM_CTLCOLORBTN, push));
  EXPECT_EQ(Pixel(check, 90, 2), kParentColor);
  EXPECT_TRUE(Asked(WM_CTLCOLORSTATIC, check));
  Pixel(group, 2, 1);
  EXPECT_TRUE(Asked(WM_CTLCOLORSTATIC, group));
  EXPECT_EQ(Pixel(label, 58, 14), kParentColor);
  EXPECT_EQ(Pixel(edit, 70, 15), kParentColor);
  EXPECT_TRUE(Asked(WM_CTLCOLOREDIT, edit));
  Pixel(readOnly, 1, 1);
  EXPECT_TRUE(Asked(WM_CTLCOLORSTATIC, readOnly));
  EXPECT_EQ(Pixel(list, 70, 50), kParentColor);
  EXPECT_TRUE(Asked(WM_CTLCOLORLISTBOX, list));
  // The parent's text colour (red) is the label's ink.
  HDC dc = GetDC(label);
  bool red = false;
  for (int x = 0; x < 40 && !red; ++x)
    for (int y = 0; y < 14 && !red; ++y) red = GetPixel(dc, x, y) == RGB(255, 0, 0);
  ReleaseDC(label, dc);
  EXPECT_TRUE(red);

  // Without an answer, the system's colours: the face for statics, the
  // window colour for edits.
  g_seen.brushOwn = false;
  EXPECT_EQ(Pixel(label, 58, 14), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(Pixel(edit, 70, 15), GetSysColor(COLOR_WINDOW));
}

TEST_F(ControlsLookTest, PushButtonsShowDefaultPushedAndFocus) {
  HWND plain = Make(u"Button", u"OK", BS_PUSHBUTTON, 0, 0, 75, 23);
  HWND def = Make(u"Button", u"OK", BS_DEFPUSHBUTTON, 80, 0, 75, 23);
  EXPECT_EQ(Pixel(plain, 0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(Pixel(def, 0, 0), GetSysColor(COLOR_WINDOWFRAME));  // the default's black frame
  EXPECT_EQ(Pixel(def, 1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  SendMessageW(plain, BM_SETSTATE, TRUE, 0);
  EXPECT_EQ(Pixel(plain, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(Pixel(plain, 1, 1), GetSysColor(COLOR_BTNSHADOW));
  SendMessageW(plain, BM_SETSTATE, FALSE, 0);
  // The focus rectangle sits three pixels in: its first dot inverts the face.
  SetFocus(plain);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(Pixel(plain, 3, 3), RGB(255 - GetRValue(face), 255 - GetGValue(face), 255 - GetBValue(face)));
  SetFocus(def);
  EXPECT_EQ(Pixel(plain, 3, 3), face);
}

TEST_F(ControlsLookTest, CheckMarksRadioDotsAndDisabledText) {
  HWND check = Make(u"Button", u"Colour", BS_AUTOCHECKBOX, 0, 0, 100, 13);
  HWND radio = Make(u"Button", u"Draft", BS_AUTORADIOBUTTON, 0, 20, 100, 13);
  EXPECT_EQ(Pixel(check, 6, 6), GetSysColor(COLOR_WINDOW));
  SendMessageW(check, BM_CLICK, 0, 0);
  EXPECT_EQ(Pixel(check, 6, 6), GetSysColor(COLOR_WINDOWTEXT));  // inside the check mark
  EXPECT_EQ(Pixel(check, 0, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(Pixel(radio, 5, 5), GetSysColor(COLOR_WINDOW));
  SendMessageW(radio, BM_CLICK, 0, 0);
  EXPECT_EQ(Pixel(radio, 5, 5), GetSysColor(COLOR_WINDOWTEXT));
  // Disabled: the box turns to the face and the mark to the shadow.
  EnableWindow(check, FALSE);
  EXPECT_EQ(Pixel(check, 3, 3), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(Pixel(check, 6, 6), GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(ControlsLookTest, EditShowsSelectionAndPasswordMask) {
  HWND edit = Make(u"Edit", u"abcdef", ES_AUTOHSCROLL, 0, 0, 100, 20);
  SetFocus(edit);
  ASSERT_EQ(GetFocus(), edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  EXPECT_EQ(Pixel(edit, 2, 5), GetSysColor(COLOR_HIGHLIGHT));
  SendMessageW(edit, EM_SETSEL, 0, 0);
  EXPECT_EQ(Pixel(edit, 95, 10), GetSysColor(COLOR_WINDOW));
  // A password shows as its mask: the same ink as "******".
  HWND secret = Make(u"Edit", u"hush", ES_PASSWORD, 0, 30, 100, 20);
  HWND stars = Make(u"Edit", u"****", 0, 0, 60, 100, 20);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(Pixel(secret, x, 10), Pixel(stars, x, 10)) << x;
}

TEST_F(ControlsLookTest, ListBoxHighlightsTheSelectionAndScrolls) {
  HWND list = Make(u"ListBox", u"", LBS_NOTIFY | WS_VSCROLL, 0, 0, 100, 40);
  for (const char16_t *item : {u"one", u"two", u"three", u"four", u"five"})
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // Five items of 13 pixels in 40: the bar shows, its thumb a page of three.
  EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
  EXPECT_EQ(info.nMax, 4);
  EXPECT_EQ(info.nPage, 3u);
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(Pixel(list, 50, 13 + 6), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(Pixel(list, 50, 6), GetSysColor(COLOR_WINDOW));
  // Choosing the last item brings it into view.
  SendMessageW(list, LB_SETCURSEL, 4, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 2);
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 2);
  SendMessageW(list, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0);
}

// A combo box's open list: whole items up to the height the box was made
// with, a scroll bar when they do not fit, the selection highlighted and
// in sight.
TEST_F(ControlsLookTest, AComboBoxsOpenListShowsTheSelection) {
  HWND combo = Make(u"ComboBox", u"", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 100, 80);
  for (const char16_t *item : {u"A3", u"A4", u"A5", u"B5", u"Letter", u"Legal"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendMessageW(combo, CB_SETCURSEL, 3, 0);
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = FindWindowW(u"ComboLBox", nullptr);
  ASSERT_NE(list, nullptr);
  int item = int(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  RECT field, shown;
  GetWindowRect(combo, &field);
  GetWindowRect(list, &shown);
  // 80 less the field and the border leaves room for four whole items.
  int fit = (80 - (field.bottom - field.top) - 2) / item;
  EXPECT_EQ(shown.bottom - shown.top, fit * item + 2);
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
  EXPECT_EQ(info.nMax, 5);
  EXPECT_EQ(info.nPage, UINT(fit));
  SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);  // the last item, brought into sight
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 6 - fit);
  EXPECT_EQ(Pixel(list, 20, (fit - 1) * item + item / 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(Pixel(list, 20, item / 2), GetSysColor(COLOR_WINDOW));
  SendMessageW(combo, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 5);
}

// The caret API as the oracle answers it: the thread's one caret, made
// hidden, drawn inverted while its hide count is zero, off the window
// while it paints and back after.
TEST_F(ControlsLookTest, TheCaretFollowsTheOracle) {
  EXPECT_EQ(GetCaretBlinkTime(), 530u);  // Windows' default; Wine says 500
  EXPECT_TRUE(DestroyCaret());           // none: nothing to do
  SetLastError(0);
  EXPECT_FALSE(ShowCaret(parent_));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(HideCaret(parent_));
  EXPECT_TRUE(SetCaretPos(3, 4));
  POINT at{};
  EXPECT_TRUE(GetCaretPos(&at));
  EXPECT_EQ(at.x, 3);

  HWND other = Make(u"Static", u"", 0, 200, 100, 20, 20);
  ASSERT_TRUE(CreateCaret(parent_, nullptr, 2, 10));
  EXPECT_TRUE(GetCaretPos(&at));
  EXPECT_EQ(at.x, 0);  // a new caret starts at the origin
  EXPECT_FALSE(ShowCaret(other));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(SetCaretPos(20, 30));
  COLORREF face = GetSysColor(COLOR_BTNFACE), inverted = face ^ 0xFFFFFF;
  EXPECT_EQ(Pixel(parent_, 21, 35), face);  // made hidden
  EXPECT_TRUE(ShowCaret(nullptr));
  auto shown = [&] {
    HDC dc = GetDC(parent_);
    COLORREF c = GetPixel(dc, 21, 35);
    ReleaseDC(parent_, dc);
    return c;
  };
  EXPECT_EQ(shown(), inverted);
  EXPECT_EQ(shown(), inverted) << "reading it changes nothing";
  // Painting the window over it leaves one caret, not a hole in one.
  EXPECT_EQ(Pixel(parent_, 21, 35), inverted);
  EXPECT_EQ(Pixel(parent_, 22, 35), face);  // two pixels wide
  // Hidden twice needs showing twice; extra shows are harmless.
  HideCaret(parent_);
  HideCaret(parent_);
  ShowCaret(parent_);
  EXPECT_EQ(shown(), face);
  ShowCaret(parent_);
  ShowCaret(parent_);
  EXPECT_EQ(shown(), inverted);
  SetCaretPos(40, 30);
  EXPECT_EQ(shown(), face);  // moved off
  // Another thread has no caret and cannot take this window's.
  std::thread([&] {
    EXPECT_FALSE(ShowCaret(parent_));
    EXPECT_FALSE(CreateCaret(parent_, nullptr, 1, 1));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  }).join();
  EXPECT_TRUE(DestroyCaret());
  HDC dc = GetDC(parent_);
  EXPECT_EQ(GetPixel(dc, 41, 35), face);
  ReleaseDC(parent_, dc);
  EXPECT_TRUE(SetCaretBlinkTime(250));
  EXPECT_EQ(GetCaretBlinkTime(), 250u);
  SetCaretBlinkTime(530);
}

// A multi-line edit: its lines (hard breaks and wrapped words) through the
// line messages, the selection drawn on each line it covers, the caret at
// the active end, the arrows moving between lines, and scrolling that keeps
// the caret's line in sight.
TEST_F(ControlsLookTest, AMultiLineEditShowsLinesSelectionAndCaret) {
  HWND edit = Make(u"Edit", u"", ES_MULTILINE | WS_VSCROLL, 0, 0, 120, 40);
  SetWindowTextW(edit, u"one two three four five\r\nsecond\r\n\r\nlast line");
  int lines = int(SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
  ASSERT_GE(lines, 5);  // the first paragraph wraps
  int second = int(SendMessageW(edit, EM_LINEFROMCHAR, 25, 0));
  EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, second, 0), 25);
  EXPECT_EQ(SendMessageW(edit, EM_LINELENGTH, 25, 0), 6);
  EXPECT_EQ(SendMessageW(edit, EM_LINELENGTH, 33, 0), 0);  // the empty line
  EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, lines, 0), -1);
  char16_t buffer[16] = {8};
  EXPECT_EQ(SendMessageW(edit, EM_GETLINE, second, reinterpret_cast<LPARAM>(buffer)), 6);
  EXPECT_EQ(std::u16string(buffer, 6), u"second");
  // The wrapped line starts after the blank that ended the one before.
  int wrapped = int(SendMessageW(edit, EM_LINEINDEX, 1, 0));
  EXPECT_GT(wrapped, 0);
  EXPECT_LT(wrapped, 25);
  std::u16string text = u"one two three four five";
  EXPECT_EQ(text[size_t(wrapped) - 1], u' ');

  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 4, 28);  // "two ..." to "sec", not scrolled to
  int height = (HIWORD(SendMessageW(edit, EM_POSFROMCHAR, 25, 0)) - HIWORD(SendMessageW(edit, EM_POSFROMCHAR, 0, 0))) / second;
  EXPECT_GT(height, 0);
  // Highlighted on the first line after "one " and on the second line.
  EXPECT_EQ(Pixel(edit, LOWORD(SendMessageW(edit, EM_POSFROMCHAR, 5, 0)), 6), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_NE(Pixel(edit, 1, 6), GetSysColor(COLOR_HIGHLIGHT));
  POINT caret{};
  GetCaretPos(&caret);
  LRESULT at28 = SendMessageW(edit, EM_POSFROMCHAR, 28, 0);
  EXPECT_EQ(caret.x, LOWORD(at28));
  EXPECT_EQ(caret.y, HIWORD(at28));

  // Down to the end scrolls the caret's line into sight.
  SendMessageW(edit, EM_SETSEL, 0, 0);
  for (int i = 0; i < lines; ++i) SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 0);
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_GE(start, 35u);  // on the last line
  EXPECT_GT(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_EQ(GetScrollPos(edit, SB_VERT), SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
  SendMessageW(edit, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_TRUE(SendMessageW(edit, EM_LINESCROLL, 0, 2));
  EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), lines - 40 / height);
}

// A variable-height owner-drawn list asks for each item's height as it
// comes and lays its items out, draws, hit-tests and scrolls by them.
TEST_F(ControlsLookTest, VariableHeightItemsAreMeasuredOneByOne) {
  HWND list = Make(u"ListBox", u"", LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL, 0, 0, 100, 60);
  g_seen.measured.clear();
  for (const char16_t *item : {u"a", u"b", u"c", u"d", u"e"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(g_seen.measured, (std::vector<UINT>{0, 1, 2, 3, 4}));
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 2, 0), 20);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 9, 0), LB_ERR);
  RECT r{};
  ASSERT_EQ(SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)), 1);
  EXPECT_EQ(r.top, 10 + 15);
  EXPECT_EQ(r.bottom, 10 + 15 + 20);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&r)), LB_ERR);
  // Drawn where they lie; a click at y 30 is on the third item.
  g_seen.drawn.clear();
  Pixel(list, 1, 1);
  bool third = false;
  for (const DRAWITEMSTRUCT &d : g_seen.drawn) third = third || (d.itemID == 2 && d.rcItem.top == 25 && d.rcItem.bottom == 45);
  EXPECT_TRUE(third);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 30));
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(5, 30));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  // 60 pixels hold the first three (10 + 15 + 20); the last scrolls in.
  SendMessageW(list, LB_SETCURSEL, 4, 0);
  int top = int(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
  EXPECT_GE(top, 2);
  ASSERT_EQ(SendMessageW(list, LB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&r)), 1);
  EXPECT_LE(r.bottom, 60);
  ASSERT_EQ(SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)), 1);
  EXPECT_LT(r.top, 0);  // scrolled off above
}

TEST_F(ControlsLookTest, OwnerDrawnControlsGetTheirDc) {
  HWND button = Make(u"Button", u"", BS_OWNERDRAW, 0, 0, 40, 20);
  EXPECT_EQ(Pixel(button, 10, 10), kParentColor);
  ASSERT_FALSE(g_seen.drawn.empty());
  EXPECT_EQ(g_seen.drawn.back().CtlType, UINT(ODT_BUTTON));
  EXPECT_EQ(g_seen.drawn.back().itemAction, UINT(ODA_DRAWENTIRE));
  EXPECT_NE(g_seen.drawn.back().hDC, nullptr);
  SendMessageW(button, BM_SETSTATE, TRUE, 0);
  EXPECT_EQ(g_seen.drawn.back().itemAction, UINT(ODA_SELECT));
  EXPECT_TRUE(g_seen.drawn.back().itemState & ODS_SELECTED);
  EXPECT_NE(g_seen.drawn.back().hDC, nullptr);
  HWND list = Make(u"ListBox", u"", LBS_OWNERDRAWFIXED, 50, 0, 80, 60);
  SendMessageW(list, LB_ADDSTRING, 0, 7);
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  g_seen.drawn.clear();
  Pixel(list, 1, 1);
  ASSERT_FALSE(g_seen.drawn.empty());
  EXPECT_EQ(g_seen.drawn[0].CtlType, UINT(ODT_LISTBOX));
  EXPECT_EQ(g_seen.drawn[0].itemData, 7u);
  EXPECT_TRUE(g_seen.drawn[0].itemState & ODS_SELECTED);
}

TEST_F(ControlsLookTest, StaticsShowIconsAndEtchedLines) {
  HWND icon = Make(u"Static", u"", SS_ICON, 0, 0, 10, 10);
  HICON question = LoadIconA(nullptr, IDI_QUESTION);
  SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(question), 0);
  RECT r;
  GetClientRect(icon, &r);
  EXPECT_EQ(r.right, 32);  // the control takes the icon's size
  EXPECT_EQ(Pixel(icon, 16, 0), RGB(0, 0, 0));
  HWND line = Make(u"Static", u"", SS_ETCHEDHORZ, 0, 40, 100, 2);
  EXPECT_EQ(Pixel(line, 50, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(Pixel(line, 50, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
}

// The frame and caption by style, and where points fall in them.
TEST_F(ControlsLookTest, FramesCaptionsAndHitTests) {
  HWND top = CreateWindowExW(0, u"LookParent", u"Caption", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
  SetActiveWindow(top);
  SendMessageW(top, WM_NCPAINT, 1, 0);
  HDC dc = GetWindowDC(top);
  EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_3DLIGHT));  // the raised window edge
  EXPECT_EQ(GetPixel(dc, 299, 199), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(GetPixel(dc, 2, 2), GetSysColor(COLOR_ACTIVEBORDER));   // the sizing border
  EXPECT_EQ(GetPixel(dc, 4, 5), GetSysColor(COLOR_ACTIVECAPTION));  // the caption's gradient starts dark
  ReleaseDC(top, dc);
  SendMessageW(top, WM_NCACTIVATE, FALSE, 0);
  dc = GetWindowDC(top);
  EXPECT_EQ(GetPixel(dc, 4, 5), GetSysColor(COLOR_INACTIVECAPTION));
  ReleaseDC(top, dc);

  struct Hit {
    int x, y;
    LRESULT code;
  };
  // Window coordinates: a 4-pixel frame, the 18-pixel caption, buttons
  // of 16 from 2 pixels off the right.
  const Hit hits[] = {{150, 100, HTCLIENT},   {150, 12, HTCAPTION},      {10, 12, HTSYSMENU}, {287, 12, HTCLOSE},
                      {269, 12, HTMAXBUTTON}, {253, 12, HTMINBUTTON},    {1, 100, HTLEFT},    {150, 1, HTTOP},
                      {1, 1, HTTOPLEFT},      {298, 198, HTBOTTOMRIGHT}, {-5, 10, HTNOWHERE}};
  for (const Hit &h : hits)
    EXPECT_EQ(SendMessageW(top, WM_NCHITTEST, 0, MAKELPARAM(100 + h.x, 100 + h.y)), h.code) << h.x << "," << h.y;
  // A click on the close button closes the window.
  SendMessageW(top, WM_NCLBUTTONDOWN, HTCLOSE, MAKELPARAM(100 + 287, 112));
  EXPECT_FALSE(IsWindow(top));

  // A child with a client edge: two pixels of sunken edge round its client area.
  HWND edged = Make(u"Static", u"", SS_LEFT, 10, 10, 50, 30, WS_EX_CLIENTEDGE);
  SendMessageW(edged, WM_NCPAINT, 1, 0);
  dc = GetWindowDC(edged);
  EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(dc, 1, 1), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(GetPixel(dc, 49, 29), GetSysColor(COLOR_BTNHIGHLIGHT));
  ReleaseDC(edged, dc);
}

// Window scroll bars as the oracle keeps them: 0 to 100 at first, the
// position kept inside the range less the page, the bar gone when the
// page covers the range.
TEST_F(ControlsLookTest, WindowScrollBarsKeepTheirRange) {
  HWND w = CreateWindowExW(0, u"LookParent", u"s", WS_POPUP | WS_VSCROLL, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &info));
  EXPECT_EQ(info.nMin, 0);
  EXPECT_EQ(info.nMax, 100);
  SCROLLINFO set{sizeof set, SIF_RANGE | SIF_PAGE, 0, 50, 20, 0, 0};
  EXPECT_EQ(SetScrollInfo(w, SB_VERT, &set, TRUE), 0);
  set.fMask = SIF_POS;
  set.nPos = 45;
  EXPECT_EQ(SetScrollInfo(w, SB_VERT, &set, TRUE), 31);
  set.nPos = -5;
  EXPECT_EQ(SetScrollInfo(w, SB_VERT, &set, TRUE), 0);
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 10, TRUE), 0);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 10);
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
  set.fMask = SIF_PAGE;
  set.nPage = 100;
  SetScrollInfo(w, SB_VERT, &set, TRUE);
  info.fMask = SIF_PAGE;
  GetScrollInfo(w, SB_VERT, &info);
  EXPECT_EQ(info.nPage, 51u);  // no more than the range holds
  EXPECT_FALSE(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 200);
  // A range wider than a page shows the bar again.
  SCROLLINFO wide{sizeof wide, SIF_RANGE | SIF_PAGE, 0, 300, 50, 0, 0};
  SetScrollInfo(w, SB_HORZ, &wide, TRUE);
  EXPECT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_HSCROLL);
  HWND plain = CreateWindowExW(0, u"LookParent", u"p", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(GetScrollInfo(plain, SB_VERT, &info));
  info.fMask = 0;
  EXPECT_FALSE(GetScrollInfo(w, SB_VERT, &info));
  DestroyWindow(plain);
  DestroyWindow(w);
}

TEST_F(ControlsLookTest, ScrollBarControlNotifiesItsParent) {
  HWND bar = Make(u"ScrollBar", u"", SBS_VERT, 0, 0, 16, 100);
  SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &info));
  EXPECT_EQ(info.nMax, 0);  // a control's range starts empty
  SCROLLINFO set{sizeof set, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 10, 2, 5, 0};
  SetScrollInfo(bar, SB_CTL, &set, TRUE);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 5);
  // The up arrow, the page below the thumb, then the down arrow by key.
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 4));
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(8, 4));
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 80));
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(8, 80));
  SendMessageW(bar, WM_KEYDOWN, VK_DOWN, 0);
  std::vector<std::pair<UINT, WPARAM>> want = {{WM_VSCROLL, SB_LINEUP},   {WM_VSCROLL, SB_ENDSCROLL},
                                               {WM_VSCROLL, SB_PAGEDOWN}, {WM_VSCROLL, SB_ENDSCROLL},
                                               {WM_VSCROLL, SB_LINEDOWN}, {WM_VSCROLL, SB_ENDSCROLL}};
  EXPECT_EQ(g_seen.scrolls, want);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 5);  // the parent moves the thumb, not the click
  // Dragging the thumb tracks, then gives the position where it was let go.
  g_seen.scrolls.clear();
  // The shaft is 68 between the arrows, the thumb 68 * 2 / 11 = 12 of it,
  // at (68 - 12) * 5 / 9 = 31 below the up arrow.
  int thumbTop = 16 + 31;
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, thumbTop + 2));
  SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 95));
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(8, 95));
  ASSERT_EQ(g_seen.scrolls.size(), 3u);
  EXPECT_EQ(LOWORD(g_seen.scrolls[0].second), SB_THUMBTRACK);
  EXPECT_EQ(HIWORD(g_seen.scrolls[0].second), 9);  // at the end: the range less the page
  EXPECT_EQ(LOWORD(g_seen.scrolls[1].second), SB_THUMBPOSITION);
  EXPECT_EQ(HIWORD(g_seen.scrolls[1].second), 9);
  // Disabled arrows say nothing.
  g_seen.scrolls.clear();
  EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_UP));
  EXPECT_FALSE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_UP));
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 4));
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(8, 4));
  EXPECT_TRUE(g_seen.scrolls.empty());
}

}  // namespace
