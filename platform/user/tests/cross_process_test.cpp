// Windows of other processes of the machine: finding them, sending to
// them (WM_COPYDATA and text marshalled, nested sends served while the
// sender waits), posting, broadcasting, and their windows vanishing when
// the process dies.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "module_fixtures.h"
#include "test_machine.h"

namespace {

std::vector<std::pair<UINT, WPARAM>> g_got;

LRESULT CALLBACK Home(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 2) {
    g_got.emplace_back(msg, wParam);
    return LRESULT(wParam) * 10;
  }
  if (msg == WM_USER + 4 || msg == WM_USER + 5) g_got.emplace_back(msg, wParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class CrossProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quiv::testing::InstallProgram(machine_, "uipeer.exe", "C:\\peer\\uipeer.exe");
    WNDCLASSA wc{};
    wc.lpfnWndProc = Home;
    wc.lpszClassName = "QuivHome";
    RegisterClassA(&wc);
    home_ = CreateWindowExA(0, "QuivHome", "home", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_got.clear();
  }
  void TearDown() override {
    for (PROCESS_INFORMATION &pi : peers_) {
      if (WaitForSingleObject(pi.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
    DestroyWindow(home_);
  }
  // Starts a peer whose window has the caption; returns its window.
  HWND StartPeer(const std::string &title) {
    std::string eventName = "quiv-peer-ready-" + title;
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    std::string line = "C:\\peer\\uipeer.exe " + title + " " + eventName;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    peers_.push_back(pi);
    EXPECT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    CloseHandle(ready);
    return FindWindowA("QuivPeer", title.c_str());
  }
  quiv::testing::TestMachine machine_;
  HWND home_ = nullptr;
  std::vector<PROCESS_INFORMATION> peers_;
};

TEST_F(CrossProcessTest, FindSendAndCopyData) {
  HWND peer = StartPeer("first");
  ASSERT_NE(peer, nullptr);
  EXPECT_TRUE(IsWindow(peer));
  EXPECT_EQ(FindWindowA(nullptr, "first"), peer);
  char text[32];
  EXPECT_EQ(GetWindowTextA(peer, text, sizeof text), 5);
  EXPECT_STREQ(text, "first");
  EXPECT_EQ(GetClassNameA(peer, text, sizeof text), 8);
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(peer, &pid), 0u);
  EXPECT_EQ(pid, peers_[0].dwProcessId);

  // Only cbData bytes of the block travel.
  BYTE block[260] = {1, 2, 3, 250};
  COPYDATASTRUCT cds{7, 4, block};
  EXPECT_EQ(SendMessageA(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 7000000 + 4000 + 256);
  // A send from the peer back to us is served while we wait for its answer.
  EXPECT_EQ(SendMessageA(peer, WM_USER + 1, 4, reinterpret_cast<LPARAM>(home_)), 41);
  EXPECT_EQ(g_got, (std::vector<std::pair<UINT, WPARAM>>{{WM_USER + 2, 4}}));
  // Text goes both ways.
  EXPECT_TRUE(SetWindowTextA(peer, "renamed"));
  char16_t wide[32];
  EXPECT_EQ(SendMessageW(peer, WM_GETTEXT, 32, reinterpret_cast<LPARAM>(wide)), 7);
  EXPECT_EQ(std::u16string(wide), u"renamed");
  EXPECT_EQ(FindWindowA(nullptr, "renamed"), peer);

  // A posted message and its echo.
  EXPECT_TRUE(PostMessageA(peer, WM_USER + 3, 9, reinterpret_cast<LPARAM>(home_)));
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) && msg.message != WM_USER + 4) DispatchMessageA(&msg);
  EXPECT_EQ(msg.wParam, 9u);

  EXPECT_TRUE(PostMessageA(peer, WM_CLOSE, 0, 0));
  EXPECT_EQ(WaitForSingleObject(peers_[0].hProcess, 10000), WAIT_OBJECT_0);
  EXPECT_FALSE(IsWindow(peer));
}

TEST_F(CrossProcessTest, BroadcastReachesEveryProcess) {
  HWND a = StartPeer("bc-a");
  HWND b = StartPeer("bc-b");
  ASSERT_TRUE(a && b);
  // Each peer echoes WM_USER+3 back to us: one echo per process.
  EXPECT_TRUE(PostMessageA(HWND_BROADCAST, WM_USER + 3, 5, reinterpret_cast<LPARAM>(home_)));
  int echoes = 0;
  MSG msg;
  while (echoes < 2 && GetMessageA(&msg, nullptr, 0, 0)) {
    if (msg.message == WM_USER + 4) ++echoes;
    DispatchMessageA(&msg);
  }
  EXPECT_EQ(echoes, 2);
  DWORD recipients = BSM_APPLICATIONS;
  EXPECT_EQ(BroadcastSystemMessageW(BSF_POSTMESSAGE, &recipients, RegisterWindowMessageW(u"C:\\spool\\x.spl"), 0, 0), 1);
  PostMessageA(a, WM_CLOSE, 0, 0);
  PostMessageA(b, WM_CLOSE, 0, 0);
}

TEST_F(CrossProcessTest, WindowsOfADeadProcessVanish) {
  HWND peer = StartPeer("doomed");
  ASSERT_NE(peer, nullptr);
  TerminateProcess(peers_[0].hProcess, 9);
  WaitForSingleObject(peers_[0].hProcess, 10000);
  EXPECT_FALSE(IsWindow(peer));
  EXPECT_EQ(FindWindowA(nullptr, "doomed"), nullptr);
  EXPECT_EQ(SendMessageA(peer, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
