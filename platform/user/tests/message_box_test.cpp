// MessageBox without a user: the journal line, the default button, the
// hook's answers; WinHelp and ExitWindowsEx, which only the journal sees;
// SystemParametersInfo; the export table of user32.dll.

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "build_paths.h"
#include "quiv/user/journal.h"
#include "test_machine.h"

namespace {

class MessageBoxTest : public ::testing::Test {
 protected:
  void TearDown() override { quiv::user::SetUiHook(nullptr); }
  std::string Journal() {
    std::ifstream in(machine_.Root() + "/run/ui-journal.jsonl");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  quiv::testing::TestMachine machine_;
};

TEST_F(MessageBoxTest, DefaultButtonWithoutAnAnswer) {
  struct Case {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
      {MB_OK | MB_DEFBUTTON3, IDOK},  // past the last button: the first
  };
  for (const Case &c : cases) EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.answer) << c.type;
}

TEST_F(MessageBoxTest, HookAnswersAndJournalRecords) {
  quiv::user::UiHook hook;
  std::u16string seenText, seenCaption;
  hook.messageBox = [&](HWND, std::u16string_view text, std::u16string_view caption, UINT type) {
    seenText = text;
    seenCaption = caption;
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDRETRY;  // IDRETRY is no button of MB_OK
  };
  quiv::user::SetUiHook(&hook);
  EXPECT_EQ(MessageBoxW(nullptr, u"Удалить?", u"Вопрос", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(seenText, u"Удалить?");
  EXPECT_EQ(seenCaption, u"Вопрос");
  EXPECT_EQ(MessageBoxA(nullptr, "Line 1\nLine \"2\"", nullptr, MB_OK | MB_ICONWARNING), IDOK);
  EXPECT_EQ(seenCaption, u"Error");  // no caption: "Error"
  std::string journal = Journal();
  EXPECT_NE(journal.find("\"event\":\"messagebox\",\"caption\":\"Вопрос\",\"text\":\"Удалить?\",\"buttons\":[\"yes\","
                         "\"no\"],\"icon\":\"question\",\"default\":\"yes\",\"answer\":\"no\""),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find("\"text\":\"Line 1\\nLine \\\"2\\\"\""), std::string::npos) << journal;
  EXPECT_NE(journal.find("\"icon\":\"warning\",\"default\":\"ok\",\"answer\":\"ok\""), std::string::npos);
  EXPECT_TRUE(MessageBeep(MB_ICONASTERISK));
  EXPECT_NE(Journal().find("\"event\":\"beep\",\"type\":64"), std::string::npos);
}

// The machine has no help viewer and never shuts down: the journal holds
// what each call asked for.
TEST_F(MessageBoxTest, HelpAndShutdownAreJournalled) {
  HWND dialog = CreateWindowExW(0, u"#32770", u"d", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND button =
      CreateWindowExW(0, u"Button", u"b", WS_CHILD, 0, 0, 5, 5, dialog, reinterpret_cast<HMENU>(1502), nullptr, nullptr);
  const DWORD ids[] = {1501, 100, 1502, 200, 0, 0};
  EXPECT_TRUE(WinHelpA(dialog, "C:\\help\\tl460.hlp", HELP_CONTEXT, 36));
  EXPECT_TRUE(WinHelpW(button, u"tl460.hlp", HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(ids)));
  EXPECT_TRUE(WinHelpA(dialog, "tl460.hlp", HELP_KEY, reinterpret_cast<ULONG_PTR>("paper")));
  EXPECT_TRUE(WinHelpA(dialog, nullptr, HELP_QUIT, 0));
  EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0));
  std::string journal = Journal();
  EXPECT_NE(journal.find("\"file\":\"C:\\\\help\\\\tl460.hlp\",\"command\":\"context\",\"code\":1,\"topic\":36"),
            std::string::npos)
      << journal;
  // The id table, and the topic of the control the help was asked for.
  EXPECT_NE(journal.find("\"command\":\"contextmenu\",\"code\":10,\"ids\":[[1501,100],[1502,200]],\"topic\":200"),
            std::string::npos);
  EXPECT_NE(journal.find("\"command\":\"key\",\"code\":257,\"key\":\"paper\""), std::string::npos);
  EXPECT_NE(journal.find("\"command\":\"quit\""), std::string::npos);
  EXPECT_NE(journal.find("\"event\":\"exitwindows\",\"action\":\"reboot\",\"flags\":6,\"force\":1"), std::string::npos);
  DestroyWindow(dialog);
}

// The classic scheme's settings as Windows 2000 gives them.
TEST_F(MessageBoxTest, SystemParametersDescribeTheClassicScheme) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  EXPECT_EQ(metrics.iCaptionHeight, GetSystemMetrics(SM_CYCAPTION) - 1);
  EXPECT_EQ(metrics.iMenuHeight, GetSystemMetrics(SM_CYMENU) - 1);
  EXPECT_EQ(metrics.iScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(metrics.lfCaptionFont.lfWeight, FW_BOLD);
  EXPECT_EQ(metrics.lfMenuFont.lfHeight, -11);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(metrics.lfMessageFont.lfFaceName)), u"Tahoma");
  NONCLIENTMETRICSA narrow{};
  narrow.cbSize = sizeof narrow;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &narrow, 0));
  EXPECT_STREQ(narrow.lfMenuFont.lfFaceName, "Tahoma");
  narrow.cbSize = 8;
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &narrow, 0));

  ICONMETRICSW icons{};
  icons.cbSize = sizeof icons;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETICONMETRICS, sizeof icons, &icons, 0));
  EXPECT_EQ(icons.iHorzSpacing, GetSystemMetrics(SM_CXICONSPACING));
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.bottom, 768 - 28);
  UINT lines = 0;
  BOOL flag = FALSE;
  EXPECT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, 3u);
  EXPECT_TRUE(SystemParametersInfoW(SPI_GETGRADIENTCAPTIONS, 0, &flag, 0));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(SystemParametersInfoW(0x7777, 0, &flag, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(User32Exports, EveryExportResolves) {
  quiv::testing::TestMachine machine;
  HMODULE user32 = LoadLibraryA("user32.dll");
  ASSERT_NE(user32, nullptr);
  std::ifstream def(quiv::testing::SourcePath("platform/user/user32.def"));
  std::string line;
  int count = 0;
  bool exports = false;
  while (std::getline(def, line)) {
    if (line == "EXPORTS") {
      exports = true;
      continue;
    }
    size_t start = line.find_first_not_of(' ');
    if (!exports || start == std::string::npos || line[start] == ';') continue;
    std::string name = line.substr(start);
    EXPECT_NE(GetProcAddress(user32, name.c_str()), nullptr) << name;
    ++count;
  }
  EXPECT_GT(count, 100);
}

}  // namespace
