// The progress bar, the trackbar, the up-down control and tool tips: their
// values, what they tell their parent and in which order, as the oracle
// records them.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quiv/user/journal.h"
#include "test_machine.h"

namespace {

// Sends window messages to common controls and compares their answers, and what they tell their
// parent, with fixed expected values. The parent's window procedure turns the notifications of
// interest into short strings in g_seen, in the order they arrive, so a test clears that list,
// acts on a control and compares the whole sequence. The fixture makes the parent before a test
// and destroys it after. The tool-tip tests also collect journal lines through a hook, and pump
// messages so that the tip's delay can run out.
std::vector<std::string> g_seen;

std::string Text(const RECT &r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

// What a control sends while it handles a test's SendMessageW is in g_seen before that call
// returns. Scroll messages are logged as code, then position: HSCROLL 5 5 is code 5 at position 5.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The cast to short keeps the sign of the 16-bit position: a high word of 0xFFFD is logged
      // as -3, not 65533.
      g_seen.push_back(std::string(msg == WM_HSCROLL ? "HSCROLL " : "VSCROLL ") + std::to_string(LOWORD(wParam)) + " " +
                       std::to_string(short(HIWORD(wParam))));
      return 0;
    case WM_NOTIFY: {
      auto *hdr = reinterpret_cast<NMHDR *>(lParam);
      // The zero returned below lets the up-down control go on with the change; a nonzero answer
      // would cancel it.
      if (hdr->code == UDN_DELTAPOS) {
        auto *nm = reinterpret_cast<NMUPDOWN *>(lParam);
        g_seen.push_back("DELTAPOS " + std::to_string(nm->iPos) + " " + std::to_string(nm->iDelta));
      } else if (hdr->code == TTN_GETDISPINFOW) {
        auto *info = reinterpret_cast<NMTTDISPINFOW *>(lParam);
        g_seen.push_back("GETDISPINFO " + std::to_string(hdr->idFrom));
        // A string literal has static storage, so the pointer stays valid after this handler
        // returns.
        info->lpszText = const_cast<LPWSTR>(u"Спрошенный текст");
      } else if (hdr->code == TTN_SHOW || hdr->code == TTN_POP) {
        g_seen.push_back(hdr->code == TTN_SHOW ? "TTN_SHOW" : "TTN_POP");
      }
      return 0;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) == EN_CHANGE) g_seen.push_back("EN_CHANGE");
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

class CommonControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    InitCommonControls();
    WNDCLASSW wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"ControlsParent";
    RegisterClassW(&wc);
    parent_ = CreateWindowExW(0, u"ControlsParent", u"Родитель", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                              nullptr, wc.hInstance, nullptr);
  }
  void TearDown() override {
    quiv::user::SetUiHook(nullptr);  // the tests' hooks live on their stacks
    DestroyWindow(parent_);
  }
  HWND Make(const char16_t *cls, DWORD style, int x, int y, int cx, int cy, int id) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent_,
                           reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
  }
  quiv::testing::TestMachine machine_;
  HWND parent_ = nullptr;
};

// The rows share one bar and build on each other, so moving or removing one changes what later
// ones expect. Setting a range, step or position answers the old value, as does a step, which is
// why answer and pos differ.
TEST_F(CommonControlsTest, ProgressBarStepsAndWraps) {
  HWND bar = Make(PROGRESS_CLASSW, 0, 0, 0, 100, 20, 5);
  ASSERT_NE(bar, nullptr);
  auto send = [&](UINT msg, WPARAM w, LPARAM l) { return SendMessageW(bar, msg, w, l); };
  // Each row: the message, its answer and the position after it (the oracle's).
  struct Row {
    const char *what;
    UINT msg;
    WPARAM w;
    LPARAM l;
    LRESULT answer;
    int pos;
  };
  // Stepping past an end goes on from the other end by the overshoot: 8 + 4 = 12 in 0..10 gives 2,
  // and 20 - 4 = 16 in 20..30 gives 30 - 4 = 26. Landing exactly on the end, 6 + 4 = 10, does not
  // wrap. PBM_SETPOS clamps instead: 50 becomes 10 and -3 becomes 0.
  const Row rows[] = {
      {"range 0..10", PBM_SETRANGE, 0, MAKELPARAM(0, 10), MAKELONG(0, 100), 0},
      {"step 4", PBM_SETSTEP, 4, 0, 10, 0},
      {"step", PBM_STEPIT, 0, 0, 0, 4},
      {"step", PBM_STEPIT, 0, 0, 4, 8},
      {"step past the end wraps by the overshoot", PBM_STEPIT, 0, 0, 8, 2},
      {"step", PBM_STEPIT, 0, 0, 2, 6},
      {"step to the end", PBM_STEPIT, 0, 0, 6, 10},
      {"a position past the end", PBM_SETPOS, 50, 0, 10, 10},
      {"a position before the start", PBM_SETPOS, WPARAM(-3), 0, 10, 0},
      {"delta", PBM_DELTAPOS, 7, 0, 0, 7},
      {"range32 0..100", PBM_SETRANGE32, 0, 100, MAKELONG(0, 10), 7},
      {"step 30", PBM_SETSTEP, 30, 0, 4, 7},
      {"position 90", PBM_SETPOS, 90, 0, 7, 90},
      {"step over 100", PBM_STEPIT, 0, 0, 90, 20},
      {"a range the position is outside", PBM_SETRANGE, 0, MAKELPARAM(20, 30), MAKELONG(0, 100), 20},
      {"low end", PBM_GETRANGE, TRUE, 0, 20, 20},
      {"step back", PBM_SETSTEP, WPARAM(-4), 0, 30, 20},
      {"a step back past the start wraps", PBM_STEPIT, 0, 0, 20, 26},
      {"step back", PBM_STEPIT, 0, 0, 26, 22},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(send(row.msg, row.w, row.l), row.answer);
    EXPECT_EQ(send(PBM_GETPOS, 0, 0), row.pos);
  }
  PBRANGE range{};
  EXPECT_EQ(send(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range)), 30);
  EXPECT_EQ(range.iLow, 20);
  EXPECT_EQ(range.iHigh, 30);
}

TEST_F(CommonControlsTest, TrackbarValuesAndWhatAUserDoes) {
  HWND bar = Make(TRACKBAR_CLASSW, TBS_AUTOTICKS, 0, 30, 200, 30, 6);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMIN, 0, 0), 0);
  EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0), 100);
  // The page size follows the range, a fifth of it: 100 / 5 = 20 here, and 10 / 5 = 2 once the
  // range is 0..10.
  EXPECT_EQ(SendMessageW(bar, TBM_GETPAGESIZE, 0, 0), 20);
  EXPECT_EQ(SendMessageW(bar, TBM_GETLINESIZE, 0, 0), 1);
  EXPECT_EQ(SendMessageW(bar, TBM_GETNUMTICS, 0, 0), 2);  // the ends, until a range is set
  SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELONG(0, 10));
  EXPECT_EQ(SendMessageW(bar, TBM_GETNUMTICS, 0, 0), 11);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPAGESIZE, 0, 0), 2);
  SendMessageW(bar, TBM_SETPOS, TRUE, 15);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 10);
  SendMessageW(bar, TBM_SETPOS, TRUE, 0);
  RECT thumb, channel;
  SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  SendMessageW(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  EXPECT_EQ(Text(thumb), "8,2,19,23");
  EXPECT_EQ(Text(channel), "8,9,192,13");
  // The rows below start from 5 and chain: 6, 8, 0, 2 and, after the drag, 5 again.
  SendMessageW(bar, TBM_SETPOS, TRUE, 5);

  struct Row {
    const char *what;
    std::function<void()> act;
    std::vector<std::string> seen;
    int pos;
  };
  // The key-up matters: it brings the closing notification, code 8 (TB_ENDTRACK), that the rows
  // expect last.
  auto key = [&](UINT vk) {
    SendMessageW(bar, WM_KEYDOWN, vk, 0);
    SendMessageW(bar, WM_KEYUP, vk, 0);
  };
  const Row rows[] = {
      {"the right arrow", [&] { key(VK_RIGHT); }, {"HSCROLL 1 0", "HSCROLL 8 0"}, 6},
      {"page down", [&] { key(VK_NEXT); }, {"HSCROLL 3 0", "HSCROLL 8 0"}, 8},
      {"home", [&] { key(VK_HOME); }, {"HSCROLL 6 0", "HSCROLL 8 0"}, 0},
      {"a click beside the thumb",
       [&] {
         // The row before left the thumb at the far left, so x 150 lies to its right and the click
         // moves one page, from 0 to 2.
         SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 15));
         SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(150, 15));
       },
       {"HSCROLL 3 0", "HSCROLL 8 0"},
       2},
      {"a drag of the thumb",
       [&] {
         // The thumb is measured when the row runs, because earlier rows have moved it. Dragging
         // its centre to x 100, the middle of the channel (8 + 192) / 2, lands on position 5.
         RECT t;
         SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&t));
         SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((t.left + t.right) / 2, 15));
         SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 15));
         SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(100, 15));
       },
       {"HSCROLL 5 5", "HSCROLL 4 5", "HSCROLL 8 0"},
       5},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    g_seen.clear();
    row.act();
    EXPECT_EQ(g_seen, row.seen);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), row.pos);
  }
}

TEST_F(CommonControlsTest, UpDownWithItsBuddy) {
  // The edit has to exist first: UDS_AUTOBUDDY picks the buddy from the windows already there when
  // the up-down is made.
  HWND edit = Make(u"Edit", WS_BORDER, 0, 70, 60, 20, 7);
  HWND updown = Make(UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 0, 0, 0, 0, 8);
  ASSERT_NE(updown, nullptr);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(updown, UDM_GETBUDDY, 0, 0)), edit);
  // Beside the buddy's right edge, overlapping its border; the buddy narrowed.
  RECT er, ur;
  GetWindowRect(edit, &er);
  GetWindowRect(updown, &ur);
  MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT *>(&er), 2);
  MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT *>(&ur), 2);
  EXPECT_EQ(Text(er), "0,70,44,90");
  EXPECT_EQ(Text(ur), "42,70,58,90");
  EXPECT_EQ(SendMessageW(updown, UDM_GETRANGE, 0, 0), 0x640000);  // 100 down to 0
  // The low word is the upper limit and the high word the lower: 10 over 0. That turns the
  // default's direction round, so the up arrow now adds.
  SendMessageW(updown, UDM_SETRANGE, 0, MAKELONG(10, 0));
  g_seen.clear();
  SendMessageW(updown, UDM_SETPOS, 0, MAKELONG(3, 0));
  char16_t text[16];
  GetWindowTextW(edit, text, 16);
  EXPECT_EQ(std::u16string(text), u"3");
  EXPECT_EQ(g_seen, (std::vector<std::string>{"EN_CHANGE"}));

  // The control is 20 high, so y 3 falls on the upper arrow and y 17 on the lower. The button-up
  // ends the scroll with code 8.
  auto click = [&](int y) {
    SendMessageW(updown, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, y));
    SendMessageW(updown, WM_LBUTTONUP, 0, MAKELPARAM(5, y));
  };
  struct Row {
    const char *what;
    const char16_t *before;  // the buddy's text first, or null
    int y;
    std::vector<std::string> seen;
    const char16_t *after;
  };
  // The parent is asked first, with the old position and the wanted change; then the buddy's text
  // changes, and the scroll messages carry the new position. At the top, 10 + 1 is held at 10, so
  // the text stays and no EN_CHANGE comes.
  const Row rows[] = {
      {"up", nullptr, 3, {"DELTAPOS 3 1", "EN_CHANGE", "VSCROLL 4 4", "VSCROLL 8 4"}, u"4"},
      {"down", nullptr, 17, {"DELTAPOS 4 -1", "EN_CHANGE", "VSCROLL 4 3", "VSCROLL 8 3"}, u"3"},
      {"up at the top stays", u"10", 3, {"DELTAPOS 10 1", "VSCROLL 4 10", "VSCROLL 8 10"}, u"10"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // This comes before the clear because setting the text sends an EN_CHANGE of its own. The
    // control then counts from this text, not from its last position.
    if (row.before) SetWindowTextW(edit, row.before);
    g_seen.clear();
    click(row.y);
    EXPECT_EQ(g_seen, row.seen);
    GetWindowTextW(edit, text, 16);
    EXPECT_EQ(std::u16string(text), row.after);
  }
  // The position is read back from the buddy; text that is no number says so.
  SetWindowTextW(edit, u"9");
  EXPECT_EQ(SendMessageW(updown, UDM_GETPOS, 0, 0), 9);
  SetWindowTextW(edit, u"x");
  // The high word flags the failure, and the low word still holds the last good position, 9.
  EXPECT_EQ(SendMessageW(updown, UDM_GETPOS, 0, 0), 0x10009);
  // Thousands are separated by the locale's separator unless UDS_NOTHOUSANDS.
  WCHAR separator[4] = {};
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 4);
  // The old range ended at 10, which would have clamped 2345. The 32-bit message takes the lower
  // limit in wParam and the upper in lParam.
  SendMessageW(updown, UDM_SETRANGE32, 0, 5000);
  SendMessageW(updown, UDM_SETPOS32, 0, 2345);
  GetWindowTextW(edit, text, 16);
  EXPECT_EQ(std::u16string(text), u"2" + std::u16string(separator) + u"345");
}

TEST_F(CommonControlsTest, ToolTipsShowTheirTextInTheJournal) {
  std::vector<std::string> journal;
  quiv::user::UiHook hook;
  hook.journal = [&](const std::string &line) {
    if (line.find("\"tooltip\"") != std::string::npos) journal.push_back(line);
  };
  quiv::user::SetUiHook(&hook);
  HWND button = Make(u"Button", 0, 10, 10, 80, 24, 1001);
  HWND other = Make(u"Button", 0, 100, 10, 80, 24, 1002);
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0, parent_, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 300), -1);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 10);
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  // uId holds a window handle rather than a number, and the tip watches that window's messages
  // itself, so the test relays nothing.
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = parent_;
  ti.uId = reinterpret_cast<UINT_PTR>(button);
  ti.lpszText = const_cast<LPWSTR>(u"Печать && предпросмотр");
  EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  ti.uId = reinterpret_cast<UINT_PTR>(other);
  ti.lpszText = LPSTR_TEXTCALLBACKW;
  EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);

  // The sent move starts the delay, but the tip needs messages pumped to appear, so the loop
  // dispatches for 200 ms against a delay of 10. The unsigned subtraction holds when the tick
  // count wraps: from 0xFFFFFFF0 to 0x10 is 32.
  auto rest = [&](HWND on) {
    SendMessageW(on, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < 200) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      Sleep(5);
    }
  };
  // The subclassed tool sees the pointer rest; the tip shows its text as
  // given (TTS_NOPREFIX keeps the '&'s).
  rest(button);
  EXPECT_TRUE(IsWindowVisible(tip));
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_NE(journal[0].find(R"("what":"show","tool":)" + std::to_string(reinterpret_cast<UINT_PTR>(button)) +
                            R"(,"text":"Печать && предпросмотр")"),
            std::string::npos)
      << journal[0];
  // Moving onto the other tool asks its window for the text.
  g_seen.clear();
  rest(other);
  // The old tip goes before the new text is asked for. idFrom is the window handle, because the
  // tool was added with TTF_IDISHWND.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"TTN_POP", "GETDISPINFO " + std::to_string(reinterpret_cast<UINT_PTR>(other)),
                                              "TTN_SHOW"}));
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_NE(journal[2].find(R"("text":"Спрошенный текст")"), std::string::npos) << journal[2];
  // A click hides it.
  SendMessageW(other, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_FALSE(IsWindowVisible(tip));

  // The tool's text, read and changed.
  char16_t text[80] = {};
  ti.uId = reinterpret_cast<UINT_PTR>(button);
  ti.lpszText = text;
  SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(std::u16string(text), u"Печать && предпросмотр");
  ti.lpszText = const_cast<LPWSTR>(u"Новый");
  SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  // The buffer has to go back in: the field still points at a literal, which TTM_GETTEXTW would
  // write to.
  ti.lpszText = text;
  SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(std::u16string(text), u"Новый");
  SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  ti.cbSize = 8;
  EXPECT_FALSE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  DestroyWindow(tip);
  // The tool windows still work once the tip has gone.
  SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
}

TEST_F(CommonControlsTest, ToolTipsTakeOutPrefixesAndWaitForAnActiveWindow) {
  std::vector<std::string> journal;
  quiv::user::UiHook hook;
  hook.journal = [&](const std::string &line) {
    if (line.find("\"tooltip\"") != std::string::npos) journal.push_back(line);
  };
  quiv::user::SetUiHook(&hook);
  HWND button = Make(u"Button", 0, 10, 10, 80, 24, 1001);
  // Neither TTS_NOPREFIX nor TTS_ALWAYSTIP is given, so the text loses its '&' and the tip depends
  // on the active window.
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, 0, 0, 0, 0, 0, parent_, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 10);
  TOOLINFOW ti{};
  ti.cbSize = TTTOOLINFOW_V1_SIZE;
  // Without TTF_SUBCLASS the tip has to be told of the pointer through TTM_RELAYEVENT, which rest
  // sends with a MSG filled in by hand.
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = parent_;
  ti.uId = reinterpret_cast<UINT_PTR>(button);
  ti.lpszText = const_cast<LPWSTR>(u"&Свойства");
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  auto rest = [&] {
    MSG move{button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {}};
    SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
    DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < 150) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      Sleep(5);
    }
  };
  HWND elsewhere = CreateWindowExW(0, u"ControlsParent", u"Другое", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
  SetActiveWindow(elsewhere);
  rest();
  EXPECT_TRUE(journal.empty());  // no TTS_ALWAYSTIP: not while another window is active
  SendMessageW(tip, TTM_POP, 0, 0);
  SetActiveWindow(parent_);
  rest();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_NE(journal[0].find(R"("text":"Свойства")"), std::string::npos) << journal[0];
  // This window has no parent, so TearDown would not destroy it along with parent_.
  DestroyWindow(elsewhere);
  DestroyWindow(tip);
}

}  // namespace
