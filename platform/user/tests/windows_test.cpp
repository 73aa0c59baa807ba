// Windows and classes: creation and destruction with Windows' message
// order, placement, showing, activation, window data, relations and
// finding.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "message_log.h"
#include "test_machine.h"

using namespace quiv::user::testing;

namespace {

// Keeps the parentless windows that a test makes, so that a test which stops at a failed ASSERT
// still leaves no windows to the next one.
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterLoggingClass();
    Log().clear();
  }
  // Tests destroy some windows themselves, hence the IsWindow check. The windows go before the
  // queue is drained: PM_REMOVE does not take WM_PAINT away from a window that still needs
  // painting, and the loop might not end.
  void TearDown() override {
    for (HWND hwnd : made_)
      if (IsWindow(hwnd)) DestroyWindow(hwnd);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // The tag is set before the creation call because the first messages arrive inside that call and
  // must already be logged under it. For a child the id is its control id; for a top-level window
  // the default 0 means no menu.
  HWND Make(const char *tag, DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr, UINT id = 0) {
    NextTag() = tag;
    HWND hwnd = CreateWindowExA(0, "Logging", tag, style, x, y, cx, cy, parent, reinterpret_cast<HMENU>(uintptr_t(id)), nullptr,
                                const_cast<char *>(tag));
    // Children are left out, since destroying the parent destroys them too.
    if (hwnd && !parent) made_.push_back(hwnd);
    return hwnd;
  }
  quiv::testing::TestMachine machine_;
  std::vector<HWND> made_;
};

// Sequences as the Win32 oracle shows them (IME, hit-test and text queries
// of the non-client painting left out).
TEST_F(WindowsTest, MessageSequencesFollowWindows) {
  // A name for the failure text and the messages expected, each as window tag, message and wParam.
  struct Step {
    const char *what;
    std::vector<Logged> expected;
  };
  // Filled by the creating steps and used by the later ones through reference captures, so the
  // steps work only in this order.
  HWND top = nullptr, child = nullptr, popup = nullptr;
  // The hidden top window gets WM_SIZE and WM_MOVE only when first shown, while the visible child
  // gets them during creation. The child's id 7 is the high word of WM_PARENTNOTIFY. Hiding top
  // deactivates the application, which is why the pop-up made later receives WM_ACTIVATEAPP with 1
  // again.
  const std::vector<std::pair<Step, std::function<void()>>> steps = {
      {{"create overlapped hidden",
        {{"top", WM_GETMINMAXINFO, 0}, {"top", WM_NCCREATE, 0}, {"top", WM_NCCALCSIZE, 0}, {"top", WM_CREATE, 0}}},
       [&] { top = Make("top", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200); }},
      {{"create visible child of a hidden parent",
        {{"child", WM_NCCREATE, 0},
         {"child", WM_NCCALCSIZE, 0},
         {"child", WM_CREATE, 0},
         {"child", WM_SIZE, 0},
         {"child", WM_MOVE, 0},
         {"top", WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, 7)},
         {"child", WM_SHOWWINDOW, 1}}},
       [&] { child = Make("child", WS_CHILD | WS_VISIBLE, 1, 2, 30, 40, top, 7); }},
      {{"show normal",
        {{"top", WM_SHOWWINDOW, 1},
         {"top", WM_WINDOWPOSCHANGING, 0},
         {"top", WM_QUERYNEWPALETTE, 0},
         {"top", WM_ACTIVATEAPP, 1},
         {"top", WM_NCACTIVATE, 1},
         {"top", WM_ACTIVATE, 1},
         {"top", WM_SETFOCUS, 0},
         {"top", WM_NCPAINT, 1},
         {"top", WM_ERASEBKGND, 0},
         {"top", WM_WINDOWPOSCHANGED, 0},
         {"top", WM_SIZE, 0},
         {"top", WM_MOVE, 0}}},
       [&] { ShowWindow(top, SW_SHOWNORMAL); }},
      {{"hide",
        {{"top", WM_SHOWWINDOW, 0},
         {"top", WM_WINDOWPOSCHANGING, 0},
         {"top", WM_WINDOWPOSCHANGED, 0},
         {"top", WM_NCACTIVATE, 0},
         {"top", WM_ACTIVATE, 0},
         {"top", WM_ACTIVATEAPP, 0},
         {"top", WM_KILLFOCUS, 0}}},
       [&] { ShowWindow(top, SW_HIDE); }},
      {{"move and size",
        {{"top", WM_WINDOWPOSCHANGING, 0},
         {"top", WM_GETMINMAXINFO, 0},
         {"top", WM_NCCALCSIZE, 1},
         {"top", WM_WINDOWPOSCHANGED, 0},
         {"top", WM_MOVE, 0},
         {"top", WM_SIZE, 0}}},
       [&] { SetWindowPos(top, nullptr, 5, 6, 150, 110, SWP_NOZORDER | SWP_NOACTIVATE); }},
      {{"no move, no size", {{"top", WM_WINDOWPOSCHANGING, 0}}},
       [&] { SetWindowPos(top, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }},
      {{"set text", {{"top", WM_SETTEXT, 0}}}, [&] { SetWindowTextA(top, "x"); }},
      {{"destroy: WM_DESTROY top down, WM_NCDESTROY bottom up",
        {{"top", WM_DESTROY, 0}, {"child", WM_DESTROY, 0}, {"child", WM_NCDESTROY, 0}, {"top", WM_NCDESTROY, 0}}},
       [&] { DestroyWindow(top); }},
      {{"create visible pop-up",
        {{"pop", WM_NCCREATE, 0},
         {"pop", WM_NCCALCSIZE, 0},
         {"pop", WM_CREATE, 0},
         {"pop", WM_SIZE, 0},
         {"pop", WM_MOVE, 0},
         {"pop", WM_SHOWWINDOW, 1},
         {"pop", WM_WINDOWPOSCHANGING, 0},
         {"pop", WM_QUERYNEWPALETTE, 0},
         {"pop", WM_ACTIVATEAPP, 1},
         {"pop", WM_NCACTIVATE, 1},
         {"pop", WM_ACTIVATE, 1},
         {"pop", WM_SETFOCUS, 0},
         {"pop", WM_NCPAINT, 1},
         {"pop", WM_ERASEBKGND, 0},
         {"pop", WM_WINDOWPOSCHANGED, 0}}},
       [&] { popup = Make("pop", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50); }},
      {{"destroy visible pop-up: hidden without WM_SHOWWINDOW, then deactivated",
        {{"pop", WM_WINDOWPOSCHANGING, 0},
         {"pop", WM_WINDOWPOSCHANGED, 0},
         {"pop", WM_NCACTIVATE, 0},
         {"pop", WM_ACTIVATE, 0},
         {"pop", WM_ACTIVATEAPP, 0},
         {"pop", WM_KILLFOCUS, 0},
         {"pop", WM_DESTROY, 0},
         {"pop", WM_NCDESTROY, 0}}},
       [&] { DestroyWindow(popup); }},
  };
  // The log is emptied before each action so that only its own messages are compared. A mismatch
  // does not stop the loop, and the step's name tells which sequence differs.
  for (const auto &[step, action] : steps) {
    Log().clear();
    action();
    EXPECT_EQ(Describe(Log()), Describe(step.expected)) << step.what;
  }
  (void)child;
}

// Follows one class from registration to removal. GetLastError is read right after each failing
// call, because a later call may overwrite the code.
TEST_F(WindowsTest, ClassRegistration) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"Twice";
  wc.cbWndExtra = 8;
  ATOM atom = RegisterClassW(&wc);
  ASSERT_NE(atom, 0);
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
  // Names ignore case; atoms name the class too.
  WNDCLASSA info{};
  EXPECT_TRUE(GetClassInfoA(nullptr, "TWICE", &info));
  EXPECT_EQ(info.cbWndExtra, 8);
  // The atom travels in the place of the name pointer. The window made here also keeps the class
  // in use for the failed removal below.
  HWND hwnd =
      CreateWindowExW(0, reinterpret_cast<LPCWSTR>(uintptr_t(atom)), u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  char name[32];
  // The count leaves out the terminator: 5 for "Twice". With room for 3 characters, two and the
  // terminator fit, so "Tw" and 2 come back.
  EXPECT_EQ(GetClassNameA(hwnd, name, sizeof name), 5);
  EXPECT_STREQ(name, "Twice");
  EXPECT_EQ(GetClassNameA(hwnd, name, 3), 2);
  EXPECT_STREQ(name, "Tw");
  // A class cannot be removed while one of its windows exists. Once the window is destroyed the
  // same call succeeds, and a repeat finds no class.
  EXPECT_FALSE(UnregisterClassW(u"twice", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(hwnd);
  EXPECT_TRUE(UnregisterClassW(u"twice", nullptr));
  EXPECT_FALSE(UnregisterClassW(u"twice", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
  EXPECT_EQ(CreateWindowExW(0, u"Twice", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
  // A child needs a parent.
  EXPECT_EQ(CreateWindowExA(0, "Logging", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TLW_WITH_WSCHILD));
}

// Returning -1 from WM_CREATE makes the creation call destroy the window and return null.
// WM_NCCREATE goes to DefWindowProcW, which accepts it, so the refusal comes from WM_CREATE alone.
LRESULT CALLBACK RefuseCreate(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) return -1;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(WindowsTest, CreateFailsWhenWmCreateRefuses) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = RefuseCreate;
  wc.lpszClassName = u"Refuses";
  RegisterClassW(&wc);
  EXPECT_EQ(CreateWindowExW(0, u"Refuses", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

// A W procedure subclassed by an A one: CallWindowProcA with the handle
// GetWindowLongPtrA gave reaches the W procedure with W text.
const char16_t *g_seenText;
// Keeps the pointer, not the text, and the pointer need not outlive the message. The test
// therefore checks only that it was set, and reads the text back through GetWindowTextW.
LRESULT CALLBACK WideProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETTEXT) g_seenText = reinterpret_cast<const char16_t *>(lParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
// What SetWindowLongPtrA returned when AnsiSubclass was installed. The test sets the window's text
// only after this is filled.
WNDPROC g_previous;
// A copy of the text, so it can still be compared after the message has ended.
std::string g_subclassSaw;
// Once installed through the A function, this procedure gets narrow text even from SetWindowTextW.
// It passes the message on with CallWindowProcA, which can convert it for the W procedure behind
// it.
LRESULT CALLBACK AnsiSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETTEXT) g_subclassSaw = reinterpret_cast<const char *>(lParam);
  return CallWindowProcA(g_previous, hwnd, msg, wParam, lParam);
}

// One text makes the whole trip: SetWindowTextW gives UTF-16, AnsiSubclass sees code page 1251,
// CallWindowProcA turns it back for WideProc, and the window stores it. All six characters must
// survive both conversions.
TEST_F(WindowsTest, SubclassingConvertsText) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = WideProc;
  wc.lpszClassName = u"Wide";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, u"Wide", u"старт", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  // The character set follows the function that set the procedure: RegisterClassW makes the window
  // Unicode, and SetWindowLongPtrA below makes it ANSI.
  EXPECT_TRUE(IsWindowUnicode(hwnd));
  // The A view of a W procedure is a handle, not the procedure.
  EXPECT_NE(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC)), WideProc);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)), WideProc);
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AnsiSubclass)));
  EXPECT_FALSE(IsWindowUnicode(hwnd));
  // Code page 1251: "\xEF\xF0\xE8\xE2\xE5\xF2" is "привет".
  EXPECT_TRUE(SetWindowTextW(hwnd, u"привет"));
  EXPECT_EQ(g_subclassSaw, "\xEF\xF0\xE8\xE2\xE5\xF2");
  // Set only if the message got past the subclass to the W procedure.
  ASSERT_NE(g_seenText, nullptr);
  char16_t wide[16];
  EXPECT_EQ(GetWindowTextW(hwnd, wide, 16), 6);
  EXPECT_EQ(std::u16string(wide), u"привет");
  char ansi[4];
  EXPECT_EQ(GetWindowTextA(hwnd, ansi, sizeof ansi), 3);  // truncated to the buffer
  EXPECT_STREQ(ansi, "\xEF\xF0\xE8");
  // The full length, not the truncated one: in code page 1251 each of the six letters takes one
  // byte.
  EXPECT_EQ(GetWindowTextLengthA(hwnd), 6);
  DestroyWindow(hwnd);
}

TEST_F(WindowsTest, WindowLongsAndProperties) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Extra";
  // Twelve bytes hold 32-bit values at offsets up to 8, as 8 + 4 = 12. Offset 9 would end at 13
  // and is refused.
  wc.cbWndExtra = 12;
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, "Extra", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  // The setters return the former value, and both places start out as zero.
  EXPECT_EQ(SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), 0x1234);
  EXPECT_EQ(SetWindowLongA(hwnd, 8, 77), 0);
  EXPECT_EQ(GetWindowLongA(hwnd, 8), 77);
  // Zero is also a valid stored value, so only the error code tells that the index was refused.
  EXPECT_EQ(GetWindowLongA(hwnd, 9), 0);  // past the extra bytes
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
  // WS_POPUP is the top bit, which makes the LONG negative; both sides are compared unsigned.
  EXPECT_EQ(DWORD(GetWindowLongA(hwnd, GWL_STYLE)), DWORD(WS_POPUP));
  SetWindowLongA(hwnd, GWL_STYLE, WS_POPUP | WS_DISABLED);
  EXPECT_FALSE(IsWindowEnabled(hwnd));

  // The three spellings "Key", "KEY" and "key" name one property, whether reached through the A or
  // the W functions.
  EXPECT_TRUE(SetPropA(hwnd, "Key", reinterpret_cast<HANDLE>(5)));
  EXPECT_EQ(GetPropW(hwnd, u"KEY"), reinterpret_cast<HANDLE>(5));
  // A small integer serves as the name here. It is a property of its own and does not disturb the
  // one stored under the string.
  EXPECT_TRUE(SetPropA(hwnd, MAKEINTATOM(9), reinterpret_cast<HANDLE>(6)));
  EXPECT_EQ(GetPropA(hwnd, MAKEINTATOM(9)), reinterpret_cast<HANDLE>(6));
  EXPECT_EQ(RemovePropA(hwnd, "key"), reinterpret_cast<HANDLE>(5));
  EXPECT_EQ(GetPropA(hwnd, "key"), nullptr);
  DestroyWindow(hwnd);
}

// The numbers add up from parts. A sizing frame takes 4 and a caption 19, so the plain overlapped
// window has 4 and 23. A client edge adds 2 to each side, a menu adds 19 to the top, and a tool
// window's caption takes 16 instead of 19. A static edge adds 1 to a bare or bordered pop-up but
// makes the sizing frame one narrower.
TEST_F(WindowsTest, AdjustWindowRectExMatchesTheClassicFrame) {
  // Insets (left, top) for a 100 x 100 client, from the Win32 oracle.
  struct Case {
    // The offsets are negative because the window rectangle grows outwards from a client area that
    // starts at 0, 0.
    DWORD style, exStyle;
    BOOL menu;
    LONG left, top;
  } cases[] = {
      {WS_OVERLAPPEDWINDOW, 0, FALSE, -4, -23},
      {WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FALSE, -6, -25},
      {WS_OVERLAPPEDWINDOW, WS_EX_STATICEDGE, FALSE, -3, -22},
      {WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, FALSE, -4, -20},
      {WS_OVERLAPPEDWINDOW, 0, TRUE, -4, -42},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, FALSE, -3, -22},
      {WS_POPUP | WS_BORDER, 0, FALSE, -1, -1},
      {WS_POPUP | WS_BORDER, WS_EX_DLGMODALFRAME, FALSE, -3, -3},
      {WS_POPUP | WS_BORDER, WS_EX_STATICEDGE, FALSE, -2, -2},
      {WS_POPUP | WS_DLGFRAME, 0, FALSE, -3, -3},
      {WS_POPUP, 0, FALSE, 0, 0},
      {WS_POPUP, WS_EX_CLIENTEDGE, FALSE, -2, -2},
      {WS_POPUP, WS_EX_DLGMODALFRAME, FALSE, -3, -3},
      {WS_POPUP, WS_EX_STATICEDGE, FALSE, -1, -1},
  };
  for (const Case &c : cases) {
    RECT r{0, 0, 100, 100};
    AdjustWindowRectEx(&r, c.style, c.menu, c.exStyle);
    EXPECT_EQ(r.left, c.left) << std::hex << c.style << " " << c.exStyle;
    EXPECT_EQ(r.top, c.top) << std::hex << c.style << " " << c.exStyle;
    // The frame is equally wide on both sides: a left of -4 means a right of 104.
    EXPECT_EQ(r.right, 100 - c.left) << std::hex << c.style << " " << c.exStyle;
  }
}

// All the sums rest on the classic frame of an overlapped window: 4 at the left, right and bottom,
// and 23 at the top.
TEST_F(WindowsTest, GeometryAndCoordinates) {
  HWND top = Make("top", WS_OVERLAPPEDWINDOW, 100, 50, 300, 200);
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, top, 5);
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.bottom, 250);
  GetClientRect(top, &r);
  // The client area loses 4 on each side, and 23 + 4 = 27 in height.
  EXPECT_EQ(r.right, 300 - 8);
  EXPECT_EQ(r.bottom, 200 - 27);
  GetWindowRect(child, &r);
  // A child's position counts from the parent's client corner, which lies at 104, 73 on the
  // screen. The child therefore starts at 114, 93.
  EXPECT_EQ(r.left, 100 + 4 + 10);
  EXPECT_EQ(r.top, 50 + 23 + 20);
  POINT pt{0, 0};
  // The child has no border, so its client corner is its window corner. Going back into the
  // parent's client area gives 114 - 104 = 10.
  ClientToScreen(child, &pt);
  EXPECT_EQ(pt.x, 114);
  ScreenToClient(top, &pt);
  EXPECT_EQ(pt.x, 10);
  EXPECT_EQ(pt.y, 20);
  POINT pts[1] = {{1, 1}};
  MapWindowPoints(child, top, pts, 1);
  EXPECT_EQ(pts[0].x, 11);
  // WindowFromPoint passes over hidden windows, so top has to be shown first. The child covers
  // 114, 93 to 144, 133: the point 120, 100 is inside it and 300, 200 is not.
  ShowWindow(top, SW_SHOW);
  EXPECT_EQ(WindowFromPoint(POINT{120, 100}), child);
  EXPECT_EQ(WindowFromPoint(POINT{300, 200}), top);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{15, 25}), child);
  EXPECT_EQ(GetDlgItem(top, 5), child);
  EXPECT_EQ(GetDlgCtrlID(child), 5);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_TRUE(IsChild(top, child));
  EXPECT_EQ(GetWindow(top, GW_CHILD), child);
  // Maximized, the frame lies outside the work area; restored, it comes back.
  ShowWindow(top, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(top));
  GetWindowRect(top, &r);
  // The 4 pixel frame hangs over both sides of a work area 1024 wide, so the edges are -4 and
  // 1028.
  EXPECT_EQ(r.left, -4);
  EXPECT_EQ(r.right, 1028);
  ShowWindow(top, SW_RESTORE);
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_FALSE(IsZoomed(top));
  ShowWindow(top, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(top));
}

// The window b is created last and visible, so it starts with both activation and focus, although
// a was there first.
TEST_F(WindowsTest, FocusAndActivation) {
  HWND a = Make("a", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
  HWND edit = Make("edit", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, 1);
  HWND b = Make("b", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), b);
  Log().clear();
  // Focus into another top-level window activates it first (which gives
  // the focus to that window on the way).
  EXPECT_EQ(SetFocus(edit), a);
  std::vector<Logged> expected = {{"b", WM_NCACTIVATE, 0}, {"b", WM_ACTIVATE, 0},   {"a", WM_NCACTIVATE, 1},
                                  {"a", WM_ACTIVATE, 1},   {"b", WM_KILLFOCUS, 0},  {"a", WM_SETFOCUS, 0},
                                  {"a", WM_KILLFOCUS, 0},  {"edit", WM_SETFOCUS, 0}};
  // Works on a copy, because the raw values contain window handles that differ from run to run.
  // For WM_ACTIVATE the low word is kept, as it says whether the window becomes active.
  std::vector<Logged> got = Log();
  for (Logged &l : got)
    if (l.msg == WM_KILLFOCUS || l.msg == WM_SETFOCUS || l.msg == WM_ACTIVATE) l.wParam = LOWORD(l.wParam);
  // The wParam of a focus message is the handle of the other window, so it is set to zero to match
  // the expected list.
  for (Logged &l : got)
    if (l.msg == WM_KILLFOCUS || l.msg == WM_SETFOCUS) l.wParam = 0;
  EXPECT_EQ(Describe(got), Describe(expected));
  EXPECT_EQ(GetActiveWindow(), a);
  // Disabling the focused window takes the focus away.
  EnableWindow(edit, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  // EnableWindow returns whether the window was disabled before the call, so TRUE is right here.
  EXPECT_TRUE(EnableWindow(edit, TRUE));
  // Destroying the active window activates the other.
  DestroyWindow(a);
  EXPECT_EQ(GetActiveWindow(), b);
  // It was a child of a and was destroyed with it.
  EXPECT_FALSE(IsWindow(edit));
}

// None of these windows is visible; finding and enumerating do not depend on that.
TEST_F(WindowsTest, FindAndEnumerate) {
  HWND a = Make("alpha", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
  HWND b = Make("beta", WS_POPUP, 0, 0, 100, 100);
  HWND c1 = Make("c1", WS_CHILD, 0, 0, 1, 1, a, 1);
  HWND c2 = Make("c2", WS_CHILD, 0, 0, 1, 1, a, 2);
  EXPECT_EQ(FindWindowA(nullptr, "beta"), b);
  // The class name matches in any case, unlike the caption checked next.
  EXPECT_EQ(FindWindowA("LOGGING", "alpha"), a);
  EXPECT_EQ(FindWindowA("Logging", "Alpha"), nullptr);  // captions are compared exactly
  EXPECT_EQ(FindWindowW(u"Logging", nullptr) != nullptr, true);
  EXPECT_EQ(FindWindowExA(a, nullptr, nullptr, "c2"), c2);
  // The search starts behind the window given, so from c1 it finds c2, and from c2 it finds
  // nothing.
  EXPECT_EQ(FindWindowExA(a, c1, "Logging", nullptr), c2);
  EXPECT_EQ(FindWindowExA(a, c2, nullptr, nullptr), nullptr);
  std::vector<HWND> seen;
  // The callback must return TRUE to go on. push_back returns nothing, so the comma supplies the
  // value.
  EnumChildWindows(
      a, [](HWND hwnd, LPARAM p) { return reinterpret_cast<std::vector<HWND> *>(p)->push_back(hwnd), TRUE; },
      reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{c1, c2}));
  seen.clear();
  EnumThreadWindows(
      GetCurrentThreadId(), [](HWND hwnd, LPARAM p) { return reinterpret_cast<std::vector<HWND> *>(p)->push_back(hwnd), TRUE; },
      reinterpret_cast<LPARAM>(&seen));
  // Only a and b: the thread enumeration gives top-level windows and leaves c1 and c2 out.
  EXPECT_EQ(seen.size(), 2u);
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(b, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
  DestroyWindow(b);
  EXPECT_EQ(FindWindowA(nullptr, "beta"), nullptr);
  EXPECT_FALSE(IsWindow(b));
  // Handles are multiples of 4 below 2^24.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 4, 0u);
  EXPECT_LT(reinterpret_cast<uintptr_t>(a), uintptr_t(1) << 24);
}

}  // namespace

// The machine's window table is a run segment: a torn or foreign
// run/windows is rebuilt, and windows work over the new one.
TEST(MachineWindowTable, RebuildsADamagedTable) {
  // Built before anything else, since the damaged file has to lie under its root before the first
  // window call.
  quiv::testing::TestMachine machine;
  std::string path = machine.Root() + "/run/windows";
  std::filesystem::create_directories(machine.Root() + "/run");
  {
    // The inner block closes the stream, so the garbage is on disk before the window code opens
    // the file.
    std::ofstream garbage(path, std::ios::binary);
    garbage << std::string(4096, '\x5a');
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "TableProbe";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "TableProbe", "probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(FindWindowA("TableProbe", "probe"), w);
  // Registered messages get numbers from 0xC000 up, and a failure would give 0.
  EXPECT_GE(RegisterWindowMessageA("QuivProbeMessage"), 0xC000u);
  std::ifstream in(path, std::ios::binary);
  uint32_t magic = 0;
  in.read(reinterpret_cast<char *>(&magic), sizeof magic);
  // Left as it was, the file would give 0x5a5a5a5a here, so a match shows that its start was
  // rewritten.
  EXPECT_EQ(magic, 0x51574e44u);
  // The garbage was exactly 4096 bytes long, so the rebuilt table must also have grown.
  EXPECT_GT(std::filesystem::file_size(path), 4096u);
  // There is no fixture here to clean up, so the test destroys its window itself while the machine
  // still exists.
  DestroyWindow(w);
}
