// Menus: the item calls with the oracle's answers, menus from MENU and
// MENUEX resources, popup menus and the menu bar chosen by the UI hook
// with the messages Windows sends on the way, the system menu, and
// accelerators from a resource.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message_log.h"
#include "quiv/user/journal.h"
#include "quiv/user/menus.h"
#include "test_machine.h"

using quiv::user::testing::Describe;
using quiv::user::testing::Log;
using quiv::user::testing::Logged;

namespace {

std::u16string Text(HMENU menu, UINT item, UINT flags) {
  char16_t buffer[64];
  int n = GetMenuStringW(menu, item, reinterpret_cast<LPWSTR>(buffer), 64, flags);
  return std::u16string(buffer, size_t(n));
}

class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    popup_ = CreatePopupMenu();
    AppendMenuA(popup_, MF_STRING, 101, "&One");
    AppendMenuA(popup_, MF_STRING | MF_GRAYED, 102, "&Two");
    sub_ = CreatePopupMenu();
    AppendMenuA(sub_, MF_STRING, 201, "Sub");
    AppendMenuA(popup_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub_), "&More");
  }
  void TearDown() override {
    DestroyMenu(popup_);
    quiv::user::SetUiHook(nullptr);
  }
  quiv::testing::TestMachine machine_;
  HMENU popup_ = nullptr, sub_ = nullptr;
};

// The answers the oracle gives for the item calls, and Windows' documented
// ones where Wine differs.
TEST_F(MenusTest, ItemCallsAnswerAsWindows) {
  EXPECT_EQ(GetMenuItemCount(popup_), 3);
  EXPECT_EQ(GetMenuState(popup_, 2, MF_BYPOSITION), 0x110u);  // a popup of one item
  EXPECT_EQ(GetMenuState(popup_, 201, MF_BYCOMMAND), 0u);     // found inside the submenu
  EXPECT_EQ(GetMenuItemID(popup_, 2), UINT(-1));
  EXPECT_EQ(GetSubMenu(popup_, 2), sub_);
  EXPECT_EQ(CheckMenuItem(popup_, 101, MF_CHECKED), DWORD(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(popup_, 101, MF_UNCHECKED), DWORD(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(popup_, 999, MF_CHECKED), DWORD(-1));
  EXPECT_EQ(EnableMenuItem(popup_, 102, MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(popup_, 999, MF_ENABLED), -1);
  // Wine leaves the radio item unchecked; Windows checks it with the radio mark.
  EXPECT_TRUE(CheckMenuRadioItem(popup_, 101, 102, 102, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(popup_, 102, MF_BYCOMMAND), UINT(MFT_RADIOCHECK | MFS_CHECKED));
  EXPECT_EQ(GetMenuState(popup_, 101, MF_BYCOMMAND) & MFS_CHECKED, 0u);
  // Wine sets no error for a bad handle; Windows says which.
  SetLastError(0);
  EXPECT_EQ(GetMenuItemCount(reinterpret_cast<HMENU>(0x1234)), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));

  char small[8];
  EXPECT_EQ(GetMenuStringA(popup_, 2, nullptr, 0, MF_BYPOSITION), 5);
  EXPECT_EQ(GetMenuStringA(popup_, 2, small, 4, MF_BYPOSITION), 3);
  EXPECT_STREQ(small, "&Mo");

  // Inserting before a command, changing and removing items.
  EXPECT_TRUE(InsertMenuW(popup_, 102, MF_BYCOMMAND | MF_STRING, 150, u"Half"));
  EXPECT_EQ(GetMenuItemID(popup_, 1), 150u);
  EXPECT_TRUE(ModifyMenuW(popup_, 150, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 151, u"Half again"));
  EXPECT_EQ(Text(popup_, 151, MF_BYCOMMAND), u"Half again");
  EXPECT_EQ(GetMenuState(popup_, 151, MF_BYCOMMAND), UINT(MF_CHECKED));
  EXPECT_FALSE(ModifyMenuW(popup_, 999, MF_BYCOMMAND, 1, u"x"));
  EXPECT_TRUE(RemoveMenu(popup_, 151, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(popup_), 3);

  // RemoveMenu keeps a submenu alive, DeleteMenu destroys it.
  HMENU extra = CreatePopupMenu();
  AppendMenuW(popup_, MF_POPUP, reinterpret_cast<UINT_PTR>(extra), u"Extra");
  EXPECT_TRUE(RemoveMenu(popup_, 3, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(extra));
  AppendMenuW(popup_, MF_POPUP, reinterpret_cast<UINT_PTR>(extra), u"Extra");
  EXPECT_TRUE(DeleteMenu(popup_, 3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(extra));

  EXPECT_TRUE(SetMenuDefaultItem(popup_, 101, FALSE));
  EXPECT_EQ(GetMenuDefaultItem(popup_, FALSE, 0), 101u);
  EXPECT_EQ(GetMenuDefaultItem(popup_, TRUE, 0), 0u);
  EXPECT_FALSE(SetMenuDefaultItem(popup_, 201, FALSE));  // not an item of this menu itself
}

TEST_F(MenusTest, ItemInformationKeepsTheBufferRules) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_SUBMENU;
  ASSERT_TRUE(GetMenuItemInfoW(popup_, 2, TRUE, &info));
  EXPECT_EQ(info.cch, 5u);  // no buffer: the length
  EXPECT_EQ(info.hSubMenu, sub_);
  char16_t buffer[4];
  info.dwTypeData = reinterpret_cast<LPWSTR>(buffer);
  info.cch = 4;
  ASSERT_TRUE(GetMenuItemInfoW(popup_, 2, TRUE, &info));
  EXPECT_EQ(info.cch, 3u);
  EXPECT_EQ(std::u16string(buffer), u"&Mo");

  MENUITEMINFOA change{};
  change.cbSize = sizeof change;
  change.fMask = MIIM_STRING | MIIM_STATE | MIIM_DATA;
  change.dwTypeData = const_cast<LPSTR>("&Print");
  change.fState = MFS_CHECKED | MFS_DEFAULT;
  change.dwItemData = 77;
  ASSERT_TRUE(SetMenuItemInfoA(popup_, 101, FALSE, &change));
  EXPECT_EQ(Text(popup_, 101, MF_BYCOMMAND), u"&Print");
  MENUITEMINFOA read{};
  read.cbSize = offsetof(MENUITEMINFOA, hbmpItem);  // the older form is accepted too
  read.fMask = MIIM_STATE | MIIM_DATA;
  ASSERT_TRUE(GetMenuItemInfoA(popup_, 0, TRUE, &read));
  EXPECT_EQ(read.fState, UINT(MFS_CHECKED | MFS_DEFAULT));
  EXPECT_EQ(read.dwItemData, 77u);
  read.cbSize = 12;
  EXPECT_FALSE(GetMenuItemInfoA(popup_, 0, TRUE, &read));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  MENUITEMINFOW insert{};
  insert.cbSize = sizeof insert;
  insert.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
  insert.fType = MFT_STRING;
  insert.wID = 103;
  insert.dwTypeData = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(u"Three"));
  ASSERT_TRUE(InsertMenuItemW(popup_, 2, TRUE, &insert));
  EXPECT_EQ(GetMenuItemID(popup_, 2), 103u);
}

TEST_F(MenusTest, LoadsMenuAndMenuExTemplates) {
  HINSTANCE self = GetModuleHandleW(nullptr);
  HMENU bar = LoadMenuW(self, MAKEINTRESOURCEW(100));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Text(bar, 0, MF_BYPOSITION), u"&Файл");
  EXPECT_EQ(GetMenuItemCount(file), 5);
  EXPECT_EQ(Text(file, 40001, MF_BYCOMMAND), u"&Открыть...\tCtrl+O");
  EXPECT_EQ(GetMenuState(file, 40002, MF_BYCOMMAND), UINT(MF_GRAYED));
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), UINT(MF_SEPARATOR));
  EXPECT_EQ(GetMenuState(bar, 40011, MF_BYCOMMAND), UINT(MF_CHECKED));  // two levels down
  EXPECT_EQ(GetMenuItemID(bar, 1), 40020u);
  EXPECT_EQ(quiv::user::FindMenuCommand(bar, u"Файл/Масштаб/100 %"), 40011u);
  EXPECT_EQ(quiv::user::FindMenuCommand(bar, u"Файл/Открыть..."), 40001u);
  EXPECT_EQ(quiv::user::FindMenuCommand(bar, u"#40020"), 40020u);
  EXPECT_EQ(quiv::user::FindMenuCommand(bar, u"Файл/Нет"), 0u);
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(file));

  HMENU ex = LoadMenuA(self, MAKEINTRESOURCEA(101));
  ASSERT_NE(ex, nullptr);
  HMENU view = GetSubMenu(ex, 0);
  EXPECT_EQ(GetMenuItemCount(view), 3);
  EXPECT_EQ(GetMenuState(view, 0, MF_BYPOSITION), UINT(MFT_RADIOCHECK | MFS_CHECKED));
  EXPECT_EQ(GetMenuState(view, 1, MF_BYPOSITION), UINT(MF_SEPARATOR));
  EXPECT_EQ(GetMenuDefaultItem(view, FALSE, 0), 40010u);
  DestroyMenu(ex);

  EXPECT_EQ(LoadMenuW(self, MAKEINTRESOURCEW(999)), nullptr);
}

TEST_F(MenusTest, RefusesDamagedTemplates) {
  // An unknown version, and popups nested deeper than any menu goes.
  const WORD unknown[] = {7, 0, 0x80, 1, 'x', 0};
  EXPECT_EQ(LoadMenuIndirectW(unknown), nullptr);
  std::vector<WORD> deep = {0, 0};
  for (int i = 0; i < 40; ++i) deep.insert(deep.end(), {WORD(MF_POPUP | MF_END), 'p', 0});
  deep.insert(deep.end(), {WORD(MF_END), 1, 'x', 0});
  EXPECT_EQ(LoadMenuIndirectW(deep.data()), nullptr);
  std::vector<WORD> fine = {0, 0, WORD(MF_POPUP | MF_END), 'p', 0, WORD(MF_END), 7, 'x', 0};
  HMENU menu = LoadMenuIndirectW(fine.data());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuState(GetSubMenu(menu, 0), 7, MF_BYCOMMAND), 0u);
  DestroyMenu(menu);
}

// The messages of TrackPopupMenu as the oracle shows them, with the hook
// in the user's place.
TEST_F(MenusTest, PopupMenusFollowTheOracle) {
  quiv::user::testing::RegisterLoggingClass();
  quiv::user::testing::NextTag() = "w";
  HWND w = CreateWindowExA(0, "Logging", "w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                           const_cast<char *>("w"));
  UINT choice = 0;
  quiv::user::UiHook hook;
  hook.menu = [&](HMENU, HWND) { return choice; };
  quiv::user::SetUiHook(&hook);
  auto pump = [] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_COMMAND) Log().push_back({"queued", msg.message, msg.wParam});
      DispatchMessageW(&msg);
    }
  };
  pump();
  auto menu = [](HMENU m) { return reinterpret_cast<WPARAM>(m); };
  struct Case {
    const char *what;
    UINT choice;
    UINT flags;
    BOOL result;
    std::vector<Logged> expected;
  };
  const std::vector<Logged> open = {
      {"w", WM_ENTERMENULOOP, 1}, {"w", WM_INITMENU, menu(popup_)}, {"w", WM_INITMENUPOPUP, menu(popup_)}};
  const std::vector<Logged> close = {
      {"w", WM_UNINITMENUPOPUP, menu(popup_)}, {"w", WM_MENUSELECT, 0xFFFF0000}, {"w", WM_EXITMENULOOP, 1}};
  auto join = [](std::vector<std::vector<Logged>> parts) {
    std::vector<Logged> out;
    for (auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const Case cases[] = {
      {"chosen: the command is posted", 101, TPM_LEFTBUTTON, TRUE,
       join({open, {{"w", WM_MENUSELECT, 0x800065}}, close, {{"queued", WM_COMMAND, 101}, {"w", WM_COMMAND, 101}}})},
      {"TPM_RETURNCMD: the command is returned", 101, TPM_RETURNCMD, 101, join({open, {{"w", WM_MENUSELECT, 0x800065}}, close})},
      {"nothing chosen", 0, 0, TRUE, join({open, close})},
      {"a grayed item cannot be chosen", 102, TPM_RETURNCMD, 0, join({open, close})},
      {"inside a submenu", 201, TPM_RETURNCMD, 201,
       join({open,
             {{"w", WM_MENUSELECT, 0x900002},
              {"w", WM_INITMENUPOPUP, menu(sub_)},
              {"w", WM_MENUSELECT, 0x8000c9},
              {"w", WM_UNINITMENUPOPUP, menu(sub_)}},
             close})},
      // Wine still sends WM_MENUSELECT and WM_EXITMENULOOP; Windows
      // documents that TPM_NONOTIFY sends none.
      {"TPM_NONOTIFY", 101, TPM_NONOTIFY, TRUE, {{"queued", WM_COMMAND, 101}, {"w", WM_COMMAND, 101}}},
  };
  for (const Case &c : cases) {
    Log().clear();
    choice = c.choice;
    EXPECT_EQ(TrackPopupMenu(popup_, c.flags, 10, 10, 0, w, nullptr), c.result) << c.what;
    pump();
    std::vector<Logged> seen;
    for (const Logged &l : Log())
      if (l.msg != WM_NCPAINT && l.msg != WM_ERASEBKGND && l.msg != WM_PAINT) seen.push_back(l);
    EXPECT_EQ(Describe(seen), Describe(c.expected)) << c.what;
  }
  DestroyWindow(w);
}

TEST_F(MenusTest, MenuBarAndSystemMenu) {
  quiv::user::testing::RegisterLoggingClass();
  HWND w = CreateWindowExA(0, "Logging", "w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                           const_cast<char *>("w"));
  RECT before, after;
  GetClientRect(w, &before);
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup_), u"&File");
  AppendMenuW(bar, MF_STRING, 300, u"&Help");
  popup_ = nullptr;  // the bar owns it now
  ASSERT_TRUE(SetMenu(w, bar));
  EXPECT_EQ(GetMenu(w), bar);
  GetClientRect(w, &after);
  EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
  // The bar lies under the caption, its items side by side.
  std::vector<quiv::user::MenuBarItem> items = quiv::user::MenuBarLayout(w);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].rect.top, 4 + GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(items[1].rect.left, items[0].rect.right);
  EXPECT_GT(items[0].rect.right - items[0].rect.left, 12);

  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  Log().clear();
  ASSERT_TRUE(quiv::user::ChooseFromWindowMenu(w, false, 101));
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  HMENU file = GetSubMenu(bar, 0);
  auto menu = [](HMENU m) { return reinterpret_cast<WPARAM>(m); };
  // The oracle's order for a choice from the bar (reached there by keys).
  const std::vector<Logged> expected = {
      {"w", WM_ENTERMENULOOP, 0},          {"w", WM_INITMENU, menu(bar)},  {"w", WM_MENUSELECT, 0x900000},
      {"w", WM_INITMENUPOPUP, menu(file)}, {"w", WM_MENUSELECT, 0x800065}, {"w", WM_UNINITMENUPOPUP, menu(file)},
      {"w", WM_MENUSELECT, 0xFFFF0000},    {"w", WM_EXITMENULOOP, 0},      {"w", WM_COMMAND, 101}};
  std::vector<Logged> seen;
  for (const Logged &l : Log())
    if (l.msg != WM_NCPAINT && l.msg != WM_ERASEBKGND && l.msg != WM_PAINT) seen.push_back(l);
  EXPECT_EQ(Describe(seen), Describe(expected));
  EXPECT_FALSE(quiv::user::ChooseFromWindowMenu(w, false, 102));  // grayed
  EXPECT_FALSE(quiv::user::ChooseFromWindowMenu(w, false, 999));

  // The system menu: the standard items, prepared for the window's state
  // before it opens; its commands come as WM_SYSCOMMAND.
  HMENU system = GetSystemMenu(w, FALSE);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(GetSystemMenu(w, FALSE), system);
  EXPECT_EQ(GetMenuItemCount(system), 7);
  EXPECT_EQ(Text(system, SC_CLOSE, MF_BYCOMMAND), u"&Close\tAlt+F4");
  EXPECT_EQ(GetMenuDefaultItem(system, FALSE, 0), UINT(SC_CLOSE));
  AppendMenuW(system, MF_STRING, 16, u"About");
  Log().clear();
  ASSERT_TRUE(quiv::user::ChooseFromWindowMenu(w, true, 16));
  EXPECT_EQ(GetMenuState(system, SC_RESTORE, MF_BYCOMMAND), UINT(MF_GRAYED));
  EXPECT_EQ(GetMenuState(system, SC_MAXIMIZE, MF_BYCOMMAND), 0u);
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  bool sysCommand = false;
  for (const Logged &l : Log()) sysCommand = sysCommand || (l.msg == WM_SYSCOMMAND && l.wParam == 16);
  EXPECT_TRUE(sysCommand);
  EXPECT_FALSE(quiv::user::ChooseFromWindowMenu(w, true, SC_RESTORE));
  EXPECT_EQ(GetSystemMenu(w, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(system));

  // The window takes its menu bar with it.
  DestroyWindow(w);
  EXPECT_FALSE(IsMenu(bar));
  EXPECT_FALSE(IsMenu(file));
}

TEST_F(MenusTest, AcceleratorsTurnKeysIntoCommands) {
  HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(102));
  ASSERT_NE(table, nullptr);
  ACCEL entries[8];
  ASSERT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 4);
  ASSERT_EQ(CopyAcceleratorTableW(table, entries, 8), 4);
  EXPECT_EQ(entries[0].fVirt, FVIRTKEY | FCONTROL);
  EXPECT_EQ(entries[0].key, 'O');
  EXPECT_EQ(entries[0].cmd, 40001);
  EXPECT_EQ(entries[2].fVirt, 0);
  EXPECT_EQ(entries[2].key, 's');

  static std::vector<std::pair<UINT, WPARAM>> commands;
  struct Target {
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
      if (msg == WM_COMMAND || msg == WM_SYSCOMMAND) {
        commands.emplace_back(msg, wParam);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
  };
  WNDCLASSW wc{};
  wc.lpfnWndProc = Target::Proc;
  wc.lpszClassName = u"AccelTarget";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, u"AccelTarget", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_STRING | MF_GRAYED, 40002, u"Save");
  SetMenu(w, bar);
  GetSystemMenu(w, FALSE);

  auto key = [&](UINT message, WPARAM vk) {
    MSG msg{w, message, vk, 0, 0, {}};
    return TranslateAcceleratorW(w, table, &msg);
  };
  auto press = [&](WPARAM vk, bool down) {
    // The key state follows the input the thread takes from its queue.
    PostMessageW(w, down ? WM_KEYDOWN : WM_KEYUP, vk, 0);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  };
  EXPECT_EQ(key(WM_KEYDOWN, 'O'), 0);  // without Ctrl
  press(VK_CONTROL, true);
  EXPECT_EQ(key(WM_KEYDOWN, 'O'), 1);
  press(VK_CONTROL, false);
  EXPECT_EQ(key(WM_KEYDOWN, VK_F1), 1);
  EXPECT_EQ(key(WM_CHAR, 's'), 1);          // taken, but Save is grayed: no command
  EXPECT_EQ(key(WM_SYSKEYDOWN, VK_F4), 1);  // Alt+F4: the system menu's Close
  EXPECT_EQ(key(WM_KEYUP, VK_F1), 0);
  const std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_COMMAND, MAKEWPARAM(40001, 1)}, {WM_COMMAND, MAKEWPARAM(40020, 1)}, {WM_SYSCOMMAND, SC_CLOSE}};
  EXPECT_EQ(commands, expected);
  EXPECT_TRUE(DestroyAcceleratorTable(table));
  EXPECT_FALSE(DestroyAcceleratorTable(table));
  ACCEL made[] = {{FVIRTKEY, VK_F5, 7}};
  HACCEL own = CreateAcceleratorTableW(made, 1);
  EXPECT_EQ(CopyAcceleratorTableW(own, nullptr, 0), 1);
  DestroyAcceleratorTable(own);
  DestroyWindow(w);
}

}  // namespace
