// The shell's calls: the notification area's icons and their clicks,
// dropped files, programs and documents through ShellExecute, and the
// special folders.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_fixtures.h"
#include "quiv/user/journal.h"
#include "quiv/user/shell.h"
#include "test_machine.h"

namespace {

// Drives the shell calls from both ends inside one process: a test acts as the program calling
// them and, through the quiv::user functions, as the user clicking an icon or dropping files. What
// comes back to the window is collected by its procedure in globals, and the journal lines go to
// the fixture through a hook. Window messages are looked at after Pump has emptied the queue.
// Hooks are installed by address and have to be taken out before the objects behind them are gone.
constexpr UINT kTrayMessage = WM_APP + 24;  // the task-bar agent's 1048

// Globals, because a window procedure is a plain function with no way to the fixture; SetUp
// empties both lists so that one test does not see another's messages.
std::vector<std::pair<WPARAM, LPARAM>> g_trayMessages;
std::vector<std::u16string> g_dropped;
POINT g_dropPoint;

LRESULT CALLBACK TrayWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kTrayMessage) g_trayMessages.emplace_back(wParam, lParam);
  if (msg == WM_DROPFILES) {
    HDROP drop = (HDROP)wParam;
    // Index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      char16_t name[MAX_PATH];
      DragQueryFileW(drop, i, name, MAX_PATH);
      g_dropped.push_back(name);
    }
    DragQueryPoint(drop, &g_dropPoint);
    // Frees the drop's memory, so the names and the point must have been read by now.
    DragFinish(drop);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The test framework builds a new fixture for each test, so the machine, the journal and the
// window are fresh every time.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_trayMessages.clear();
    g_dropped.clear();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = TrayWindow;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"TRAYWNDCLASS";
    // The class is never unregistered. When several tests share a process, later registrations
    // fail as duplicates, which is why the result is not checked; the window is then made from the
    // class already there.
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, u"TRAYWNDCLASS", u"Agent", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    hook_.journal = [this](const std::string &line) { journal_.push_back(line); };
    quiv::user::SetUiHook(&hook_);
  }
  void TearDown() override {
    // Both hooks go first: the journal hook captures this fixture, and a shell hook is a local of
    // a test body that has already ended.
    quiv::user::SetUiHook(nullptr);
    quiv::user::SetShellHook(nullptr);
    DestroyWindow(window_);
  }
  // Dispatches what is already queued and returns at once when nothing is left; it does not wait
  // for messages still to come.
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  // Finds a fragment in any line since SetUp. The journal is not emptied during a test, so a match
  // proves that the event happened, not when.
  bool Journalled(const std::string &part) const {
    for (const std::string &line : journal_)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  quiv::testing::TestMachine machine_;
  quiv::user::UiHook hook_;
  std::vector<std::string> journal_;
  HWND window_ = nullptr;
};

TEST_F(ShellTest, ATrayIconIsAddedChangedClickedAndRemoved) {
  // The first version's structure, as the task-bar agent fills it.
  NOTIFYICONDATAA data = {};
  // The size tells the call which version of the structure it was given, and with it how long the
  // tip may be.
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = window_;
  data.uID = 3;
  data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
  data.uCallbackMessage = kTrayMessage;
  data.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  // A tip of the full 64 characters has no terminator inside the version.
  memset(data.szTip, 'x', sizeof data.szTip);
  memcpy(data.szTip, "\xCC\xEE\xED\xE8\xF2\xEE\xF0", 7);  // "Монитор" in 1251
  ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data)) << "one icon per window and id";

  std::vector<quiv::user::TrayIcon> icons = quiv::user::TrayIcons();
  ASSERT_EQ(1u, icons.size());
  EXPECT_EQ(window_, icons[0].window);
  EXPECT_EQ(3u, icons[0].id);
  EXPECT_EQ(kTrayMessage, icons[0].callbackMessage);
  EXPECT_TRUE(icons[0].hasIcon);
  // The x's run on past the first version's field, so a length of 64 shows that reading stopped at
  // its bound: 7 Cyrillic letters and 57 x's.
  EXPECT_EQ(64u, icons[0].tip.size());
  EXPECT_EQ(u"Монитор", icons[0].tip.substr(0, 7));
  EXPECT_TRUE(Journalled("\"event\":\"tray\",\"what\":\"add\""));

  strcpy(data.szTip, "Printing");
  // The flags name the members to be changed. The new tip ends at its terminator, so the x's still
  // lying behind it must not show up.
  data.uFlags = NIF_TIP;
  ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &data));
  EXPECT_EQ(u"Printing", quiv::user::TrayIcons()[0].tip);
  EXPECT_TRUE(quiv::user::TrayIcons()[0].hasIcon) << "NIF_TIP alone keeps the icon";

  // A user's clicks arrive as the callback message.
  struct Case {
    const char *how;
    // The expected lParam values in order. In a double click the second press comes as
    // WM_LBUTTONDBLCLK in place of another WM_LBUTTONDOWN.
    std::vector<LPARAM> messages;
  } cases[] = {
      {"left", {WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {"double", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
      {"right", {WM_RBUTTONDOWN, WM_RBUTTONUP}},
  };
  for (const Case &c : cases) {
    g_trayMessages.clear();
    ASSERT_TRUE(quiv::user::ClickTrayIcon(window_, 3, c.how)) << c.how;
    Pump();
    std::vector<LPARAM> seen;
    // wParam carries the icon's id and lParam the mouse message.
    for (auto [id, mouse] : g_trayMessages) {
      EXPECT_EQ(3u, id);
      seen.push_back(mouse);
    }
    EXPECT_EQ(c.messages, seen) << c.how;
  }
  EXPECT_FALSE(quiv::user::ClickTrayIcon(window_, 4, "left")) << "no such icon";
  EXPECT_FALSE(quiv::user::ClickTrayIcon(window_, 3, "middle"));

  ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
  EXPECT_TRUE(quiv::user::TrayIcons().empty());
  // Changing a deleted icon fails; it does not add it again.
  EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &data));
  EXPECT_TRUE(Journalled("\"what\":\"delete\""));
  // The icon is already deleted, so this refusal cannot be the one for a duplicate.
  data.cbSize = 20;
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data)) << "a size no version has";
}

TEST_F(ShellTest, DroppedFilesReachTheWindowThatAcceptsThem) {
  DragAcceptFiles(window_, TRUE);
  EXPECT_TRUE(GetWindowLongW(window_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  ASSERT_TRUE(quiv::user::DropFiles(window_, {u"C:\\jobs\\page1.prn", u"C:\\jobs\\Отчёт.prn"}, {20, 30}));
  Pump();
  EXPECT_EQ((std::vector<std::u16string>{u"C:\\jobs\\page1.prn", u"C:\\jobs\\Отчёт.prn"}), g_dropped);
  // The point arrives with the very numbers passed to DropFiles.
  EXPECT_EQ(20, g_dropPoint.x);
  EXPECT_EQ(30, g_dropPoint.y);
  EXPECT_TRUE(Journalled("\"event\":\"drop\""));
  DragAcceptFiles(window_, FALSE);
  EXPECT_FALSE(GetWindowLongW(window_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(ShellTest, DragQueryFileCountsMeasuresAndCopies) {
  // A drop made in the narrow form, as an older program's would be.
  const char names[] = "C:\\a.prn\0C:\\\xCE\xF2\xF7\xB8\xF2.prn\0";  // "Отчёт"
  // Zeroed memory leaves fWide at 0, which marks the names as narrow. The list ends with an empty
  // name: the literal's written \0 closes the second path and its implicit one closes the list.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + sizeof names + 1);
  auto *drop = static_cast<DROPFILES *>(GlobalLock(block));
  // Offset from the start of the block to the first name, here directly behind the header.
  drop->pFiles = sizeof(DROPFILES);
  memcpy(drop + 1, names, sizeof names);
  GlobalUnlock(block);
  HDROP hDrop = (HDROP)block;
  EXPECT_EQ(2u, DragQueryFileA(hDrop, 0xFFFFFFFF, nullptr, 0));
  // Without a buffer the call returns the length, terminator not counted: C:\a.prn is 8
  // characters.
  EXPECT_EQ(8u, DragQueryFileA(hDrop, 0, nullptr, 0));
  char16_t wide[MAX_PATH];
  EXPECT_EQ(12u, DragQueryFileW(hDrop, 1, wide, MAX_PATH));
  EXPECT_EQ(std::u16string(u"C:\\Отчёт.prn"), wide);
  char small[5];
  // Five bytes hold four characters and the terminator, so the name is cut to C:\a and 4 is
  // returned.
  EXPECT_EQ(4u, DragQueryFileA(hDrop, 0, small, sizeof small));
  EXPECT_STREQ("C:\\a", small);
  // Valid indexes are 0 and 1; one past the end gives 0.
  EXPECT_EQ(0u, DragQueryFileA(hDrop, 2, small, sizeof small));
  DragFinish(hDrop);
}

TEST_F(ShellTest, ProgramsStartForRealAndDocumentsAreAnswered) {
  quiv::testing::InstallProgram(machine_, "quivkid.exe", "C:\\Program Files\\Kid\\kid.exe");
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  // Asks for the process handle in hProcess, which the caller must then close.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = u"C:\\Program Files\\Kid\\kid.exe";
  info.lpParameters = u"exit 7";
  info.nShow = SW_SHOWNORMAL;
  ASSERT_TRUE(ShellExecuteExW(&info));
  // Values above 32 mean success; the SE_ERR codes lie below that.
  EXPECT_GT((INT_PTR)info.hInstApp, 32);
  ASSERT_NE(nullptr, info.hProcess);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, 10000));
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  EXPECT_EQ(7u, code) << "the program ran with its parameters";
  CloseHandle(info.hProcess);
  // The name without its extension and from its folder finds it too.
  EXPECT_GT((INT_PTR)ShellExecuteA(nullptr, "open", "kid", "exit 0", "C:\\Program Files\\Kid", SW_HIDE), 32);

  CreateDirectoryW(u"C:\\docs", nullptr);
  // An empty file will do: the cases below need manual.pdf to exist, not to have contents.
  HANDLE file = CreateFileW(u"C:\\docs\\manual.pdf", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(file);
  std::vector<std::u16string> asked;
  quiv::user::ShellHook shell;
  shell.execute = [&](std::u16string_view verb, std::u16string_view target, std::u16string_view) {
    asked.push_back(std::u16string(verb) + u" " + std::u16string(target));
    // 0 means the hook took the document, and ShellExecute then returns 42; an error code such as
    // SE_ERR_NOASSOC becomes the caller's result unchanged.
    return target.find(u"http") == 0 ? SE_ERR_NOASSOC : 0;
  };
  quiv::user::SetShellHook(&shell);
  // Each case runs with C:\docs as its folder, so a bare manual.pdf reaches the hook as a full
  // path, and a null verb reaches it as open. A missing file or folder is answered before the hook
  // is asked. Printing a program goes to the hook too, instead of starting it.
  struct Case {
    const char *verb;
    const char *file;
    INT_PTR result;
    const char16_t *asked;  // nullptr: nothing asked
  } cases[] = {
      {"open", "C:\\docs\\manual.pdf", 42, u"open C:\\docs\\manual.pdf"},
      {"print", "manual.pdf", 42, u"print C:\\docs\\manual.pdf"},
      {nullptr, "http://www.example.com/", SE_ERR_NOASSOC, u"open http://www.example.com/"},
      {"open", "C:\\docs\\missing.pdf", SE_ERR_FNF, nullptr},
      {"open", "C:\\nowhere\\manual.pdf", SE_ERR_PNF, nullptr},
      {"print", "C:\\Program Files\\Kid\\kid.exe", 42, u"print C:\\Program Files\\Kid\\kid.exe"},
  };
  for (const Case &c : cases) {
    asked.clear();
    EXPECT_EQ(c.result, (INT_PTR)ShellExecuteA(window_, c.verb, c.file, nullptr, "C:\\docs", SW_HIDE)) << c.file;
    if (c.asked)
      EXPECT_EQ(std::vector<std::u16string>{c.asked}, asked) << c.file;
    else
      EXPECT_TRUE(asked.empty()) << c.file;
  }
  // The journal holds JSON, where a backslash is doubled; the C++ literal doubles it once more.
  EXPECT_TRUE(Journalled("\"event\":\"shell\",\"verb\":\"print\",\"file\":\"C:\\\\docs\\\\manual.pdf\""));

  // The Ex form reports a failure as one.
  info = {};
  info.cbSize = sizeof info;
  info.lpFile = u"C:\\docs\\missing.pdf";
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
  EXPECT_EQ(SE_ERR_FNF, (INT_PTR)info.hInstApp);
}

TEST_F(ShellTest, SpecialFoldersFollowTheMachinesWindows) {
  char16_t path[MAX_PATH];
  ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, 0, path));
  EXPECT_EQ(std::u16string(u"C:\\WINNT"), path);
  ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path));
  std::u16string appData = path;
  // The user's name between the two parts is left open, so the test does not depend on it.
  EXPECT_EQ(0u, appData.find(u"C:\\Documents and Settings\\"));
  EXPECT_NE(std::u16string::npos, appData.find(u"\\Application Data"));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path)) << "made as asked";
  // 0x7F is no known folder, which is an invalid argument and not a missing folder.
  EXPECT_EQ(E_INVALIDARG, SHGetFolderPathW(nullptr, 0x7F, nullptr, 0, path));
  char ansi[MAX_PATH];
  // This older form takes the buffer before the folder, has a create flag of its own and returns a
  // BOOL, not an HRESULT.
  EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, ansi, CSIDL_FONTS, TRUE));
  EXPECT_STREQ("C:\\WINNT\\Fonts", ansi);

  // Windows 98 has one user: its folders are the Windows folder's.
  quiv::testing::TestMachine::Options nine;
  nine.os = quiv::OsKind::Win98;
  // Switches the running test's machine in place, so the same calls now answer for Windows 98. It
  // comes last because the checks above expect C:\WINNT.
  machine_.Reconfigure(nine);
  ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE, nullptr, 0, path));
  EXPECT_EQ(std::u16string(u"C:\\WINDOWS\\Desktop"), path);
  EXPECT_EQ(E_INVALIDARG, SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path));
}

}  // namespace
