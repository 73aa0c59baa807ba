// The toolbar and the status bar as a window uses them: standard and own
// images, states, clicks and the tool-tip text asked of the parent; parts,
// texts and their places along the bottom.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "quiv/user/render.h"
#include "test_machine.h"

namespace {

std::vector<std::string> g_seen;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      g_seen.push_back("COMMAND " + std::to_string(LOWORD(wParam)));
      return 0;
    case WM_NOTIFY: {
      auto *hdr = reinterpret_cast<NMHDR *>(lParam);
      if (hdr->code == TTN_GETDISPINFOW) {
        g_seen.push_back("TEXT? " + std::to_string(hdr->idFrom));
        reinterpret_cast<NMTTDISPINFOW *>(lParam)->lpszText = const_cast<LPWSTR>(u"Удалить страницу");
      }
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

std::string Text(const RECT &r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

class BarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    InitCommonControls();
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_APPWORKSPACE);
    wc.lpszClassName = u"BarsFrame";
    RegisterClassW(&wc);
    frame_ = CreateWindowExW(0, u"BarsFrame", u"Просмотр", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 240, nullptr, nullptr,
                             wc.hInstance, nullptr);
    GetClientRect(frame_, &client_);
  }
  void TearDown() override { DestroyWindow(frame_); }
  quiv::testing::TestMachine machine_;
  HWND frame_ = nullptr;
  RECT client_{};
};

TEST_F(BarsTest, ToolbarButtonsImagesAndTips) {
  HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS, 0, 0, 0, 0, frame_,
                                 reinterpret_cast<HMENU>(101), GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(toolbar, nullptr);
  SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  TBADDBITMAP standard{HINST_COMMCTRL, IDB_STD_SMALL_COLOR};
  EXPECT_EQ(SendMessageW(toolbar, TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&standard)), 0);
  TBADDBITMAP own{GetModuleHandleW(nullptr), 300};
  EXPECT_EQ(SendMessageW(toolbar, TB_ADDBITMAP, 3, reinterpret_cast<LPARAM>(&own)), 15);  // after the 15 standard ones
  TBADDBITMAP missing{GetModuleHandleW(nullptr), 999};
  EXPECT_EQ(SendMessageW(toolbar, TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&missing)), -1);
  TBBUTTON buttons[] = {
      {STD_DELETE, 40001, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {STD_PROPERTIES, 40002, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
      {STD_FILESAVE, 40003, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {15 + 1, 40004, TBSTATE_ENABLED, TBSTYLE_CHECK, {}, 0, 0},
  };
  EXPECT_TRUE(SendMessageW(toolbar, TB_ADDBUTTONSW, 5, reinterpret_cast<LPARAM>(buttons)));
  EXPECT_EQ(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0), 5);
  EXPECT_EQ(SendMessageW(toolbar, TB_COMMANDTOINDEX, 40003, 0), 3);
  // Along the top of the frame, as wide as it.
  RECT bar;
  GetWindowRect(toolbar, &bar);
  MapWindowPoints(nullptr, frame_, reinterpret_cast<POINT *>(&bar), 2);
  EXPECT_EQ(bar.left, 0);
  EXPECT_EQ(bar.top, 0);
  EXPECT_EQ(bar.right, client_.right);
  // The buttons side by side, the separator 8 pixels wide.
  RECT first, last;
  ASSERT_TRUE(SendMessageW(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)));
  ASSERT_TRUE(SendMessageW(toolbar, TB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&last)));
  EXPECT_EQ(Text(first), "0,4,23,26");
  EXPECT_EQ(Text(last), "77,4,100,26");
  EXPECT_FALSE(SendMessageW(toolbar, TB_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&last)));

  auto click = [&](int index) {
    RECT r;
    SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(toolbar, WM_LBUTTONUP, 0, at);
  };
  click(0);
  EXPECT_TRUE(SendMessageW(toolbar, TB_ENABLEBUTTON, 40002, FALSE));
  EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONENABLED, 40002, 0));
  click(1);  // disabled: nothing
  click(4);
  EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONCHECKED, 40004, 0));
  click(4);
  EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONCHECKED, 40004, 0));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"COMMAND 40001", "COMMAND 40004", "COMMAND 40004"}));
  EXPECT_FALSE(SendMessageW(toolbar, TB_ENABLEBUTTON, 12345, TRUE));

  // Resting on a button asks the frame for its tip's text, by command.
  HWND tip = reinterpret_cast<HWND>(SendMessageW(toolbar, TB_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tip, nullptr);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 10);
  g_seen.clear();
  SendMessageW(toolbar, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  DWORD start = GetTickCount();
  MSG msg;
  while (GetTickCount() - start < 150) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
  EXPECT_EQ(g_seen, (std::vector<std::string>{"TEXT? 40001"}));
  char16_t shown[64] = {};
  GetWindowTextW(tip, shown, 64);
  EXPECT_EQ(std::u16string(shown), u"Удалить страницу");
  SendMessageW(tip, TTM_POP, 0, 0);

  if (const char *out = getenv("QUIV_BARS_PICTURE")) {
    HWND status = CreateStatusWindowW(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, u"Готово", frame_, 102);
    int edges[] = {int(client_.right - 60) / 2, int(client_.right - 60), int(client_.right - 20)};
    SendMessageW(status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
    SendMessageW(status, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(u"\tСтр. 1 из 3"));
    EXPECT_TRUE(quiv::user::RenderWindow(frame_, out));
  }
}

TEST_F(BarsTest, StatusBarPartsAndTexts) {
  HWND status = CreateStatusWindowW(WS_CHILD | WS_VISIBLE, u"Готово", frame_, 102);
  ASSERT_NE(status, nullptr);
  RECT bar;
  GetWindowRect(status, &bar);
  MapWindowPoints(nullptr, frame_, reinterpret_cast<POINT *>(&bar), 2);
  EXPECT_EQ(bar.bottom, client_.bottom);
  EXPECT_EQ(bar.left, 0);
  EXPECT_EQ(bar.right, client_.right);
  EXPECT_GE(bar.bottom - bar.top, 18);

  // The parts the previewer sets: halfway, 60 and 20 pixels from the right.
  int w = client_.right;
  int edges[] = {(w - 60) / 2, w - 60, w - 20};
  EXPECT_TRUE(SendMessageW(status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges)));
  int got[4] = {};
  EXPECT_EQ(SendMessageW(status, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(got)), 3);
  EXPECT_EQ(got[1], w - 60);
  RECT part;
  ASSERT_TRUE(SendMessageW(status, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part)));
  EXPECT_EQ(part.left, (w - 60) / 2 + 2);
  EXPECT_EQ(part.right, w - 60);
  EXPECT_FALSE(SendMessageW(status, SB_GETRECT, 3, reinterpret_cast<LPARAM>(&part)));

  EXPECT_TRUE(SendMessageW(status, SB_SETTEXTW, 2 | SBT_POPOUT, reinterpret_cast<LPARAM>(u"75%")));
  EXPECT_TRUE(SendMessageA(status, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>("\xD1\xF2\xF0. 1")));  // "Стр. 1"
  char16_t text[32] = {};
  EXPECT_EQ(SendMessageW(status, SB_GETTEXTW, 2, reinterpret_cast<LPARAM>(text)), MAKELONG(3, SBT_POPOUT));
  EXPECT_EQ(std::u16string(text), u"75%");
  EXPECT_EQ(SendMessageW(status, SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(text)), MAKELONG(6, 0));
  EXPECT_EQ(std::u16string(text), u"Стр. 1");
  EXPECT_EQ(SendMessageW(status, SB_GETTEXTLENGTHW, 0, 0), MAKELONG(6, 0));  // the text it was made with
  char narrow[32] = {};
  EXPECT_EQ(LOWORD(SendMessageA(status, SB_GETTEXTA, 2, reinterpret_cast<LPARAM>(narrow))), 3);
  EXPECT_STREQ(narrow, "75%");
  EXPECT_FALSE(SendMessageW(status, SB_SETTEXTW, 5, reinterpret_cast<LPARAM>(u"x")));

  // It follows the frame's size when told of it.
  SetWindowPos(frame_, nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER);
  SendMessageW(status, WM_SIZE, 0, 0);
  RECT client;
  GetClientRect(frame_, &client);
  GetWindowRect(status, &bar);
  MapWindowPoints(nullptr, frame_, reinterpret_cast<POINT *>(&bar), 2);
  EXPECT_EQ(bar.right, client.right);
  EXPECT_EQ(bar.bottom, client.bottom);

  SendMessageW(status, SB_SIMPLE, TRUE, 0);
  EXPECT_TRUE(SendMessageW(status, SB_ISSIMPLE, 0, 0));
  EXPECT_TRUE(SendMessageW(status, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(u"Печать...")));
  EXPECT_EQ(SendMessageW(status, SB_GETTEXTLENGTHW, SB_SIMPLEID, 0), MAKELONG(9, 0));
}

}  // namespace
