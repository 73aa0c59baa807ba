// The menu loop with nobody's hook answering: popup menus shown as
// windows and driven by keys and the mouse with the messages the oracle
// recorded, the menu bar dropped down by a click and by Alt, the bar in
// several rows when the window is narrow, and a popup's picture.
// QUIV_UPDATE_FIXTURES=1 writes the picture's reference anew (look at it first).

#include <windows.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "message_log.h"
#include "module_fixtures.h"
#include "quiv/user/journal.h"
#include "quiv/user/menus.h"
#include "quiv/user/render.h"
#include "test_machine.h"

using quiv::user::testing::Describe;
using quiv::user::testing::Log;
using quiv::user::testing::Logged;

namespace {

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

WPARAM Handle(HMENU m) { return reinterpret_cast<WPARAM>(m); }

// Only what the menu loop sends: painting and the like left out.
std::vector<Logged> MenuMessages() {
  std::vector<Logged> out;
  for (const Logged &l : Log())
    if ((l.msg >= WM_INITMENU && l.msg <= WM_MENUCHAR) || l.msg == WM_ENTERMENULOOP || l.msg == WM_EXITMENULOOP ||
        l.msg == WM_INITMENUPOPUP || l.msg == WM_UNINITMENUPOPUP || l.msg == WM_COMMAND || l.msg == WM_SYSCOMMAND)
      out.push_back(l);
  return out;
}

std::vector<Logged> Join(std::vector<std::vector<Logged>> parts) {
  std::vector<Logged> out;
  for (auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

class MenuLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QUIV_UI_TIMEOUT", "300", 1);
    quiv::user::testing::RegisterLoggingClass();
    window_ = CreateWindowExA(0, "Logging", "w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                              const_cast<char *>("w"));
    // The menu the oracle was shown.
    popup_ = CreatePopupMenu();
    sub_ = CreatePopupMenu();
    AppendMenuW(popup_, MF_STRING, 101, u"&Open");
    AppendMenuW(popup_, MF_STRING | MF_GRAYED, 102, u"&Gray");
    AppendMenuW(popup_, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(popup_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub_), u"&More");
    AppendMenuW(popup_, MF_STRING, 104, u"E&xit");
    AppendMenuW(sub_, MF_STRING, 201, u"&First");
    AppendMenuW(sub_, MF_STRING, 202, u"&Second");
    Pump();
    Log().clear();
  }
  void TearDown() override {
    quiv::user::SetUiHook(nullptr);
    DestroyMenu(popup_);
    DestroyWindow(window_);
    unsetenv("QUIV_UI_TIMEOUT");
  }
  // A key pressed as the keyboard would post it to the focus.
  void Key(UINT vk) {
    PostMessageW(window_, WM_KEYDOWN, vk, 1);
    PostMessageW(window_, WM_KEYUP, vk, 0xC0000001);
  }
  // A mouse message at a screen point, posted to the owner in its
  // client coordinates.
  void Mouse(UINT msg, POINT screen) {
    ScreenToClient(window_, &screen);
    PostMessageW(window_, msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(screen.x, screen.y));
  }
  // The centre of an item of a popup shown at a screen point.
  POINT ItemCentre(HMENU menu, POINT at, int index) {
    quiv::user::PopupLayout layout = quiv::user::LayOutPopup(menu);
    RECT r = layout.items[size_t(index)];
    return POINT{at.x + (r.left + r.right) / 2, at.y + (r.top + r.bottom) / 2};
  }

  quiv::testing::TestMachine machine_;
  HWND window_ = nullptr;
  HMENU popup_ = nullptr, sub_ = nullptr;
};

// Keys posted before the menu opens, as the oracle took them from its
// queue: arrows skip the separator and wrap, Enter chooses (a greyed item
// closes the menu unchosen) or opens a submenu at its first item, Right
// and Left open and close it, Esc closes, letters pick by mnemonic.
TEST_F(MenuLoopTest, KeysFollowTheOracle) {
  const std::vector<Logged> open = {
      {"w", WM_ENTERMENULOOP, 1}, {"w", WM_INITMENU, Handle(popup_)}, {"w", WM_INITMENUPOPUP, Handle(popup_)}};
  const std::vector<Logged> close = {
      {"w", WM_UNINITMENUPOPUP, Handle(popup_)}, {"w", WM_MENUSELECT, 0xFFFF0000}, {"w", WM_EXITMENULOOP, 1}};
  const Logged open1 = {"w", WM_MENUSELECT, 0x800065}, gray = {"w", WM_MENUSELECT, 0x810066},
               more = {"w", WM_MENUSELECT, 0x900003}, exit = {"w", WM_MENUSELECT, 0x800068},
               first = {"w", WM_MENUSELECT, 0x8000c9}, second = {"w", WM_MENUSELECT, 0x8000ca},
               openSub = {"w", WM_INITMENUPOPUP, Handle(sub_)}, closeSub = {"w", WM_UNINITMENUPOPUP, Handle(sub_)};
  struct Case {
    const char *what;
    std::vector<UINT> keys;  // virtual keys, or characters above 0x1000
    BOOL result;
    std::vector<Logged> between;
  };
  const Case cases[] = {
      {"down and enter", {VK_DOWN, VK_RETURN}, 101, {open1}},
      {"enter on a greyed item", {VK_DOWN, VK_DOWN, VK_RETURN}, 0, {open1, gray}},
      {"into the submenu",
       {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_DOWN, VK_RETURN},
       202,
       {open1, gray, more, openSub, first, second, closeSub}},
      {"up wraps to the last", {VK_UP, VK_RETURN}, 104, {exit}},
      {"escape", {VK_ESCAPE}, 0, {}},
      {"mnemonics", {0x1000 + 'm', 0x1000 + 's'}, 202, {more, openSub, first, second, closeSub}},
      {"right and left",
       {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_ESCAPE},
       0,
       {open1, gray, more, openSub, first, closeSub}},
      {"the mnemonic of a greyed item", {0x1000 + 'g'}, 0, {gray}},
  };
  for (const Case &c : cases) {
    Log().clear();
    for (UINT k : c.keys)
      if (k > 0x1000)
        PostMessageW(window_, WM_CHAR, k - 0x1000, 1);
      else
        Key(k);
    EXPECT_EQ(TrackPopupMenu(popup_, TPM_RETURNCMD, 10, 10, 0, window_, nullptr), c.result) << c.what;
    EXPECT_EQ(FindWindowW(u"#32768", nullptr), nullptr) << c.what;
    EXPECT_EQ(Describe(MenuMessages()), Describe(Join({open, c.between, close}))) << c.what;
  }
}

// The mouse: a press on a greyed item does nothing, pointing at a
// submenu opens it, a release on an item chooses it (the command posted
// without TPM_RETURNCMD), a press outside every menu closes them.
TEST_F(MenuLoopTest, TheMouseChoosesAndClosing) {
  POINT at{40, 60};
  POINT sub = ItemCentre(popup_, at, 3);
  quiv::user::PopupLayout layout = quiv::user::LayOutPopup(popup_);
  // The submenu opens beside its item, over the parent's frame.
  POINT subAt{at.x + layout.size.cx - 3, at.y + layout.items[3].top - 3};

  Mouse(WM_LBUTTONDOWN, ItemCentre(popup_, at, 1));
  Mouse(WM_LBUTTONUP, ItemCentre(popup_, at, 1));
  Mouse(WM_MOUSEMOVE, sub);
  Mouse(WM_MOUSEMOVE, ItemCentre(sub_, subAt, 1));
  Mouse(WM_LBUTTONUP, ItemCentre(sub_, subAt, 1));
  EXPECT_TRUE(TrackPopupMenu(popup_, TPM_LEFTALIGN, at.x, at.y, 0, window_, nullptr));
  Pump();
  const std::vector<Logged> expected = {{"w", WM_ENTERMENULOOP, 1},
                                        {"w", WM_INITMENU, Handle(popup_)},
                                        {"w", WM_INITMENUPOPUP, Handle(popup_)},
                                        {"w", WM_MENUSELECT, 0x80810066},
                                        {"w", WM_MENUSELECT, 0x80900003},
                                        {"w", WM_INITMENUPOPUP, Handle(sub_)},
                                        {"w", WM_MENUSELECT, 0x808000ca},
                                        {"w", WM_UNINITMENUPOPUP, Handle(sub_)},
                                        {"w", WM_UNINITMENUPOPUP, Handle(popup_)},
                                        {"w", WM_MENUSELECT, 0xFFFF0000},
                                        {"w", WM_EXITMENULOOP, 1},
                                        {"w", WM_COMMAND, 202}};
  EXPECT_EQ(Describe(MenuMessages()), Describe(expected));

  Log().clear();
  Mouse(WM_LBUTTONDOWN, POINT{at.x + layout.size.cx + 50, at.y});
  EXPECT_EQ(TrackPopupMenu(popup_, TPM_RETURNCMD, at.x, at.y, 0, window_, nullptr), 0);
  EXPECT_EQ(MenuMessages().size(), 6u);
}

// Where a popup goes: aligned to the point as the flags say, and moved
// back onto the screen, as the oracle placed it.
TEST_F(MenuLoopTest, PopupsArePlacedAsTheFlagsSay) {
  SIZE size = quiv::user::LayOutPopup(sub_).size;
  struct Case {
    UINT flags;
    POINT at;
    POINT expected;
  } cases[] = {
      {TPM_LEFTALIGN, {100, 100}, {100, 100}},
      {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, {100, 100}, {100 - size.cx, 100 - size.cy}},
      {TPM_CENTERALIGN | TPM_VCENTERALIGN, {100, 100}, {100 - size.cx / 2, 100 - size.cy / 2}},
      {TPM_LEFTALIGN, {1000, 750}, {1024 - size.cx, 768 - size.cy}},
  };
  for (const Case &c : cases) {
    RECT seen{};
    quiv::user::UiHook hook;
    hook.menu = [&](HMENU, HWND) -> std::optional<UINT> {
      GetWindowRect(FindWindowW(u"#32768", nullptr), &seen);
      return 0;
    };
    quiv::user::SetUiHook(&hook);
    TrackPopupMenu(sub_, c.flags | TPM_RETURNCMD, c.at.x, c.at.y, 0, window_, nullptr);
    EXPECT_EQ(seen.left, c.expected.x) << c.flags;
    EXPECT_EQ(seen.top, c.expected.y) << c.flags;
    EXPECT_EQ(seen.right - seen.left, size.cx);
  }
}

// Nobody there: the menu waits for input, then closes unchosen.
TEST_F(MenuLoopTest, AMenuNobodyAnswersClosesUnchosen) {
  DWORD start = GetTickCount();
  EXPECT_EQ(TrackPopupMenu(popup_, TPM_RETURNCMD, 10, 10, 0, window_, nullptr), 0);
  EXPECT_GE(GetTickCount() - start, 250u);
  bool idle = false;
  for (const Logged &l : Log()) idle = idle || (l.msg == WM_ENTERIDLE && l.wParam == MSGF_MENU);
  EXPECT_TRUE(idle);
}

// The bar: a click on an item drops its menu down, arrows go along the
// bar; Alt and a letter opens an item by its mnemonic; a narrow window
// wraps the bar into rows and its client area shrinks by them.
TEST_F(MenuLoopTest, TheMenuBarDropsDownAndWraps) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu(), view = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, 301, u"&New");
  AppendMenuW(view, MF_STRING, 401, u"&Zoom");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), u"&View");
  ASSERT_TRUE(SetMenu(window_, bar));
  Pump();
  std::vector<quiv::user::MenuBarItem> items = quiv::user::MenuBarLayout(window_);
  ASSERT_EQ(items.size(), 2u);
  RECT window;
  GetWindowRect(window_, &window);
  POINT onFile{window.left + (items[0].rect.left + items[0].rect.right) / 2, window.top + items[0].rect.top + 5};

  // A press on "File", Right to "View" (dropped with its first item), Enter.
  Log().clear();
  Key(VK_RIGHT);
  Key(VK_RETURN);
  SendMessageW(window_, WM_NCLBUTTONDOWN, HTMENU, MAKELPARAM(onFile.x, onFile.y));
  Pump();
  const std::vector<Logged> expected = {{"w", WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU},
                                        {"w", WM_ENTERMENULOOP, 0},
                                        {"w", WM_INITMENU, Handle(bar)},
                                        {"w", WM_MENUSELECT, 0x80900000},
                                        {"w", WM_INITMENUPOPUP, Handle(file)},
                                        {"w", WM_UNINITMENUPOPUP, Handle(file)},
                                        {"w", WM_MENUSELECT, 0x900001},
                                        {"w", WM_INITMENUPOPUP, Handle(view)},
                                        {"w", WM_MENUSELECT, 0x800191},
                                        {"w", WM_UNINITMENUPOPUP, Handle(view)},
                                        {"w", WM_MENUSELECT, 0xFFFF0000},
                                        {"w", WM_EXITMENULOOP, 0},
                                        {"w", WM_COMMAND, 401}};
  EXPECT_EQ(Describe(MenuMessages()), Describe(expected));
  EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION) & MF_HILITE, 0u);  // the bar lit no longer

  // Alt+V: the View menu, its first item selected; Enter chooses it.
  Log().clear();
  Key(VK_RETURN);
  SendMessageW(window_, WM_SYSCHAR, 'v', 0x20000001);
  Pump();
  std::vector<Logged> seen = MenuMessages();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(Describe({seen.back()}), Describe({{"w", WM_COMMAND, 401}}));

  // Narrow: the items that pass the edge go to a second row, SM_CYMENU - 1
  // lower, and the client area shrinks by it.
  AppendMenuW(bar, MF_STRING, 501, u"&Tools");
  AppendMenuW(bar, MF_STRING, 502, u"&Window");
  DrawMenuBar(window_);
  RECT before;
  GetClientRect(window_, &before);
  SetWindowPos(window_, nullptr, 0, 0, 120, 200, SWP_NOMOVE | SWP_NOZORDER);
  items = quiv::user::MenuBarLayout(window_);
  ASSERT_EQ(items.size(), 4u);
  int row = GetSystemMetrics(SM_CYMENU) - 1;
  size_t wrapped = 1;
  while (wrapped < items.size() && items[wrapped].rect.top == items[0].rect.top) ++wrapped;
  ASSERT_LT(wrapped, items.size());
  EXPECT_EQ(items[wrapped].rect.top, items[0].rect.top + row);
  EXPECT_EQ(items[wrapped].rect.left, items[0].rect.left);
  EXPECT_LE(items[wrapped - 1].rect.right, 120 - 4);
  RECT after;
  GetClientRect(window_, &after);
  EXPECT_EQ(before.bottom - after.bottom, row);
  RECT barRect = quiv::user::MenuBarRect(window_);
  EXPECT_EQ(barRect.bottom - barRect.top, 2 * row + 1);
}

// The system menu is prepared for the window's state each time it opens,
// whichever way it is opened.
TEST_F(MenuLoopTest, TheSystemMenuFollowsTheWindowsState) {
  HMENU system = GetSystemMenu(window_, FALSE);
  ASSERT_NE(system, nullptr);
  quiv::user::UiHook hook;
  hook.menu = [](HMENU, HWND) -> std::optional<UINT> { return 0; };
  quiv::user::SetUiHook(&hook);
  TrackPopupMenu(system, TPM_RETURNCMD, 0, 0, 0, window_, nullptr);
  EXPECT_EQ(GetMenuState(system, SC_RESTORE, MF_BYCOMMAND), UINT(MF_GRAYED));
  EXPECT_EQ(GetMenuState(system, SC_MAXIMIZE, MF_BYCOMMAND), 0u);
  ShowWindow(window_, SW_MAXIMIZE);
  TrackPopupMenu(system, TPM_RETURNCMD, 0, 0, 0, window_, nullptr);
  EXPECT_EQ(GetMenuState(system, SC_RESTORE, MF_BYCOMMAND), 0u);
  EXPECT_EQ(GetMenuState(system, SC_MAXIMIZE, MF_BYCOMMAND), UINT(MF_GRAYED));
  EXPECT_EQ(GetMenuState(system, SC_MOVE, MF_BYCOMMAND), UINT(MF_GRAYED));
  // Alt+Space opens it by the keyboard; Esc closes it.
  Key(VK_ESCAPE);
  quiv::user::SetUiHook(nullptr);
  Log().clear();
  SendMessageW(window_, WM_SYSCHAR, ' ', 0x20000001);
  std::vector<Logged> seen = MenuMessages();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(Describe({seen[2]}), Describe({{"w", WM_INITMENU, Handle(system)}}));
}

// A popup's classic look: raised frame, the selection in the highlight
// colours, a greyed item embossed, a check mark, the default item in
// bold, a shortcut column, a separator and a submenu's arrow.
TEST_F(MenuLoopTest, APopupLooksAsItsReference) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 1, u"&Открыть\tCtrl+O");
  AppendMenuW(menu, MF_STRING | MF_CHECKED, 2, u"&Линейки");
  AppendMenuW(menu, MF_STRING | MF_GRAYED, 3, u"&Печать...\tCtrl+P");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), u"&Масштаб");
  AppendMenuW(menu, MF_STRING, 6, u"&Закрыть");
  SetMenuDefaultItem(menu, 6, FALSE);
  std::string picture = machine_.Root() + "/popup.png";
  bool rendered = false;
  quiv::user::UiHook hook;
  hook.menu = [&](HMENU, HWND) -> std::optional<UINT> {
    HWND shown = FindWindowW(u"#32768", nullptr);
    quiv::user::SetPopupSelection(shown, 0);
    rendered = quiv::user::RenderWindow(shown, picture);
    return 0;
  };
  quiv::user::SetUiHook(&hook);
  TrackPopupMenu(menu, TPM_RETURNCMD, 50, 50, 0, window_, nullptr);
  ASSERT_TRUE(rendered);
  std::string reference = quiv::testing::SourcePath("platform/user/tests/fixtures/popup_menu.png");
  if (getenv("QUIV_UPDATE_FIXTURES"))
    std::filesystem::copy_file(picture, reference, std::filesystem::copy_options::overwrite_existing);
  EXPECT_TRUE(ReadAll(picture) == ReadAll(reference)) << "the picture differs from " << reference << ": see " << picture;
  DestroyMenu(menu);
}

}  // namespace
