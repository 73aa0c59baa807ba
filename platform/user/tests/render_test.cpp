// Window pictures: the test dialog (dialogs_test.rc) shown by a program
// of its own, drawn at another process's request and compared with its
// reference picture byte for byte, both through the platform call and
// through quivctl ui render; and the render requests that may not choose
// where the picture goes.
//
// QUIV_UPDATE_FIXTURES=1 writes the reference anew (look at it first).

#include <windows.h>

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "module_fixtures.h"
#include "quiv/user/render.h"
#include "test_machine.h"

namespace {

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override { quiv::testing::InstallProgram(machine_, "uidialog.exe", "C:\\peer\\uidialog.exe"); }
  void TearDown() override {
    if (peer_.hProcess) {
      if (WaitForSingleObject(peer_.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(peer_.hProcess, 1);
      CloseHandle(peer_.hProcess);
      CloseHandle(peer_.hThread);
    }
  }
  HWND StartDialog() {
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "quiv-uidialog-ready");
    std::string line = "C:\\peer\\uidialog.exe quiv-uidialog-ready";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &peer_));
    EXPECT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    CloseHandle(ready);
    return FindWindowW(u"#32770", u"Настройки");
  }
  quiv::testing::TestMachine machine_;
  PROCESS_INFORMATION peer_{};
};

TEST_F(RenderTest, TheTestDialogLooksAsItsReference) {
  HWND dialog = StartDialog();
  ASSERT_NE(dialog, nullptr);
  std::string picture = quiv::user::RequestRender(dialog, "test-dialog", 10000);
  ASSERT_FALSE(picture.empty());
  std::string reference = quiv::testing::SourcePath("platform/user/tests/fixtures/test_dialog.png");
  if (getenv("QUIV_UPDATE_FIXTURES"))
    std::filesystem::copy_file(picture, reference, std::filesystem::copy_options::overwrite_existing);
  std::string drawn = ReadAll(picture);
  EXPECT_FALSE(drawn.empty());
  EXPECT_TRUE(drawn == ReadAll(reference)) << "the picture differs from " << reference << ": see " << picture;

  // quivctl draws the same picture.
  std::string out = machine_.Root() + "/by-quivctl.png";
  std::string command =
      "QUIV_ROOT='" + machine_.Root() + "' '" + quiv::testing::BinPath("quivctl") + "' ui render 'Настройки' '" + out + "' 2>&1";
  EXPECT_EQ(system(command.c_str()), 0) << command;
  EXPECT_TRUE(ReadAll(out) == drawn);
  std::string missing = "QUIV_ROOT='" + machine_.Root() + "' '" + quiv::testing::BinPath("quivctl") + "' ui render 'Nobody' '" +
                        out + "' 2>/dev/null";
  EXPECT_NE(system(missing.c_str()), 0);

  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(WaitForSingleObject(peer_.hProcess, 10000), WAIT_OBJECT_0);
}

LRESULT CALLBACK Framed(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    RECT text = client;
    InflateRect(&text, -8, -8);
    DrawTextW(dc, u"Печать документа: страница 1 из 3. Бумага A4, книжная ориентация.", -1, &text, DT_WORDBREAK | DT_CENTER);
    RECT sunken{8, 50, 108, 80}, raised{116, 50, 216, 80};
    DrawEdge(dc, &sunken, EDGE_SUNKEN, BF_RECT);
    DrawEdge(dc, &raised, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A main window: sizing frame, caption with its icon and buttons, a menu
// bar with a greyed item, both scroll bars and the box between them.
TEST_F(RenderTest, AFramedWindowLooksAsItsReference) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = Framed;
  wc.lpszClassName = u"QuivFramed";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  ASSERT_TRUE(RegisterClassW(&wc));
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_STRING, 1, u"&Файл");
  AppendMenuW(bar, MF_STRING, 2, u"&Вид");
  AppendMenuW(bar, MF_STRING | MF_GRAYED, 3, u"&Справка");
  HWND hwnd = CreateWindowExW(0, u"QuivFramed", u"Просмотр печати", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 20, 20, 320,
                              200, nullptr, bar, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  SCROLLINFO vertical{sizeof vertical, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 25, 30, 0};
  SCROLLINFO horizontal{sizeof horizontal, SIF_RANGE | SIF_PAGE, 0, 99, 60, 0, 0};
  SetScrollInfo(hwnd, SB_VERT, &vertical, FALSE);
  SetScrollInfo(hwnd, SB_HORZ, &horizontal, FALSE);
  ShowWindow(hwnd, SW_SHOW);
  std::string picture = machine_.Root() + "/framed.png";
  ASSERT_TRUE(quiv::user::RenderWindow(hwnd, picture));
  std::string reference = quiv::testing::SourcePath("platform/user/tests/fixtures/framed_window.png");
  if (getenv("QUIV_UPDATE_FIXTURES"))
    std::filesystem::copy_file(picture, reference, std::filesystem::copy_options::overwrite_existing);
  EXPECT_TRUE(ReadAll(picture) == ReadAll(reference)) << "the picture differs from " << reference << ": see " << picture;
  DestroyWindow(hwnd);
  UnregisterClassW(u"QuivFramed", nullptr);
}

// A request names a file in the machine's run/ui-render/ folder and
// nothing else: a name with a path in it is refused on both sides.
TEST_F(RenderTest, ARequestCannotChooseWhereThePictureGoes) {
  HWND dialog = StartDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(quiv::user::RequestRender(dialog, "../escaped", 5000).empty());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // The same name sent by hand is refused by the window's program.
  std::string name = "../escaped";
  COPYDATASTRUCT request{0x51524E44, DWORD(name.size()), name.data()};
  EXPECT_EQ(SendMessageW(dialog, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request)), 0);
  EXPECT_FALSE(std::filesystem::exists(machine_.Root() + "/run/escaped.png"));
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace
