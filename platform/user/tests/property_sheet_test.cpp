// Property sheets and the tab control under them: the notifications pages
// get in the order the oracle records them, the modal results, the PSM_
// messages, and a sheet of two .rc pages in another program driven by a
// UI script (tab change, typing, Apply, OK) with its journal and picture.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "module_fixtures.h"
#include "property_sheet_test_ids.h"
#include "quiv/user/journal.h"
#include "test_machine.h"

namespace {

std::vector<std::string> g_log;

// What a page answers to its next notification of a kind (then 0 again).
struct Answers {
  LRESULT killActive = 0, apply = 0, queryCancel = 0, siblings = 0;
};
Answers g_answers[3];

const char *CodeName(UINT code) {
  switch (code) {
    case PSN_SETACTIVE:
      return "SETACTIVE";
    case PSN_KILLACTIVE:
      return "KILLACTIVE";
    case PSN_APPLY:
      return "APPLY";
    case PSN_RESET:
      return "RESET";
    case PSN_QUERYCANCEL:
      return "QUERYCANCEL";
    case PSN_HELP:
      return "HELP";
    default:
      return "other";
  }
}

std::string Name(int page) { return "page" + std::to_string(page); }

LRESULT Take(LRESULT &answer) {
  LRESULT value = answer;
  answer = 0;
  return value;
}

INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  int n = int(GetWindowLongPtrW(page, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      auto *psp = reinterpret_cast<PROPSHEETPAGEW *>(lParam);
      n = int(psp->lParam);
      SetWindowLongPtrW(page, DWLP_USER, n);
      g_log.push_back(Name(n) + " init");
      return TRUE;
    }
    case WM_NOTIFY: {
      auto *notify = reinterpret_cast<PSHNOTIFY *>(lParam);
      if (notify->hdr.hwndFrom != GetParent(page)) return FALSE;
      g_log.push_back(Name(n) + " " + CodeName(notify->hdr.code) + " " + std::to_string(notify->lParam));
      LRESULT answer = 0;
      if (notify->hdr.code == PSN_KILLACTIVE) answer = Take(g_answers[n].killActive);
      if (notify->hdr.code == PSN_APPLY) answer = Take(g_answers[n].apply);
      if (notify->hdr.code == PSN_QUERYCANCEL) answer = Take(g_answers[n].queryCancel);
      SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    case PSM_QUERYSIBLINGS:
      g_log.push_back(Name(n) + " QUERYSIBLINGS " + std::to_string(wParam) + " " + std::to_string(lParam));
      SetWindowLongPtrW(page, DWLP_MSGRESULT, g_answers[n].siblings);
      return TRUE;
    default:
      return FALSE;
  }
}

UINT CALLBACK PageCallback(HWND, UINT what, PROPSHEETPAGEW *psp) {
  static const char *const kWhat[] = {"ADDREF", "RELEASE", "CREATE"};
  g_log.push_back(Name(int(psp->lParam)) + " " + kWhat[what]);
  return 1;
}

int CALLBACK SheetCallback(HWND hwnd, UINT what, LPARAM) {
  g_log.push_back(std::string("sheet ") + (what == PSCB_PRECREATE ? "PRECREATE" : "INITIALIZED") + (hwnd ? "" : " null"));
  return 0;
}

PROPSHEETPAGEW Page(int n, DWORD flags = 0) {
  PROPSHEETPAGEW psp{};
  psp.dwSize = sizeof psp;
  psp.dwFlags = flags;
  psp.hInstance = GetModuleHandleW(nullptr);
  psp.pszTemplate = MAKEINTRESOURCEW(n == 1 ? IDD_PAGE_GENERAL : IDD_PAGE_PAPER);
  psp.pfnDlgProc = PageProc;
  psp.lParam = n;
  return psp;
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

std::u16string Text(HWND hwnd) {
  char16_t text[128] = {};
  GetWindowTextW(hwnd, text, 128);
  return text;
}

class PropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    for (Answers &a : g_answers) a = Answers();
    InitCommonControls();
  }
  void TearDown() override { quiv::user::SetUiHook(nullptr); }

  // A modal sheet of both pages with `act` in the user's place.
  INT_PTR RunModal(DWORD flags, std::function<void(HWND)> act) {
    quiv::user::UiHook hook;
    hook.dialog = [&](HWND sheet) {
      act(sheet);
      Pump();
    };
    quiv::user::SetUiHook(&hook);
    PROPSHEETPAGEW pages[2] = {Page(1), Page(2)};
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | flags;
    header.pszCaption = u"Принтер";
    header.nPages = 2;
    header.ppsp = pages;
    INT_PTR result = PropertySheetW(&header);
    quiv::user::SetUiHook(nullptr);
    return result;
  }
  quiv::testing::TestMachine machine_;
};

// The sequence the oracle records for a modeless sheet of two pages with
// callbacks: made, a page change, a change, Apply, then OK.
TEST_F(PropertySheetTest, ModelessSheetNotifiesAsTheOracleRecords) {
  PROPSHEETPAGEW pages[2] = {Page(1, PSP_USETITLE | PSP_USECALLBACK), Page(2, PSP_USETITLE | PSP_USECALLBACK)};
  pages[0].pszTitle = u"First";
  pages[1].pszTitle = MAKEINTRESOURCEW(IDS_PAPER_TITLE);
  pages[0].pfnCallback = pages[1].pfnCallback = PageCallback;
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_USECALLBACK | PSH_PROPTITLE;
  header.pszCaption = u"Printer";
  header.nPages = 2;
  header.ppsp = pages;
  header.pfnCallback = SheetCallback;
  HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
  ASSERT_TRUE(IsWindow(sheet));
  EXPECT_EQ(Text(sheet), u"Свойства: Printer");
  EXPECT_TRUE(IsWindowVisible(sheet));
  HWND tab = PropSheet_GetTabControl(sheet);
  EXPECT_EQ(GetDlgCtrlID(tab), 0x3020);
  EXPECT_EQ(TabCtrl_GetItemCount(tab), 2);
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 0);
  char16_t title[32] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = title;
  item.cchTextMax = 32;
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(std::u16string(title), u"Бумага");  // the title's string resource

  // The buttons as the oracle shows them: Apply disabled, Help hidden.
  HWND apply = GetDlgItem(sheet, 0x3021);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(sheet, IDOK)) && IsWindowVisible(GetDlgItem(sheet, IDCANCEL)));
  EXPECT_TRUE(IsWindowVisible(apply));
  EXPECT_FALSE(IsWindowEnabled(apply));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet, IDHELP)));
  HWND first = PropSheet_GetCurrentPageHwnd(sheet);
  EXPECT_EQ(GetParent(first), sheet);
  EXPECT_EQ(DWORD(GetWindowLongW(first, GWL_STYLE)) & ~DWORD(DS_SETFONT),
            DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP | DS_CONTROL | DS_3DLOOK));
  EXPECT_TRUE(GetWindowLongW(first, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  // The page fills the tab control's display area.
  RECT pageRect, tabRect;
  GetWindowRect(first, &pageRect);
  GetWindowRect(tab, &tabRect);
  RECT display = tabRect;
  TabCtrl_AdjustRect(tab, FALSE, &display);
  EXPECT_TRUE(EqualRect(&pageRect, &display));

  EXPECT_TRUE(PropSheet_SetCurSel(sheet, nullptr, 1));
  HWND second = PropSheet_GetCurrentPageHwnd(sheet);
  EXPECT_NE(second, first);
  EXPECT_FALSE(IsWindowVisible(first));
  PropSheet_Changed(sheet, second);
  EXPECT_TRUE(IsWindowEnabled(apply));
  PropSheet_PressButton(sheet, PSBTN_APPLYNOW);
  Pump();
  EXPECT_FALSE(IsWindowEnabled(apply));
  PropSheet_PressButton(sheet, PSBTN_OK);
  Pump();
  // A modeless sheet stays until its owner destroys it; no page is current.
  EXPECT_TRUE(IsWindow(sheet));
  EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), nullptr);
  DestroyWindow(sheet);

  const std::vector<std::string> expected = {
      "page1 ADDREF",       "page2 ADDREF",       "sheet PRECREATE null", "sheet INITIALIZED", "page1 CREATE",
      "page1 init",         "page1 SETACTIVE 0",  "page1 KILLACTIVE 0",   "page2 CREATE",      "page2 init",
      "page2 SETACTIVE 0",  "page2 KILLACTIVE 0", "page1 APPLY 0",        "page2 APPLY 0",     "page2 SETACTIVE 0",
      "page2 KILLACTIVE 0", "page1 APPLY 1",      "page2 APPLY 1",        "page1 RELEASE",     "page2 RELEASE",
  };
  EXPECT_EQ(g_log, expected);
}

// Modal sheets: what the user does, what the pages answer, what the sheet
// returns and what the pages are told (as the oracle records it).
TEST_F(PropertySheetTest, ModalResultsAndThePagesAnswers) {
  struct Case {
    const char *name;
    std::function<void(HWND)> act;
    INT_PTR result;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"OK", [](HWND s) { PropSheet_PressButton(s, PSBTN_OK); }, 1, {"page1 KILLACTIVE 0", "page1 APPLY 1"}},
      {"Cancel", [](HWND s) { PropSheet_PressButton(s, PSBTN_CANCEL); }, 0, {"page1 QUERYCANCEL 0", "page1 RESET 0"}},
      {"a page that keeps the focus",
       [](HWND s) {
         g_answers[1].killActive = TRUE;
         EXPECT_FALSE(PropSheet_SetCurSel(s, nullptr, 1));
         EXPECT_EQ(GetWindowLongPtrW(PropSheet_GetCurrentPageHwnd(s), DWLP_USER), 1);
         EXPECT_TRUE(PropSheet_SetCurSel(s, nullptr, 1));
         PropSheet_PressButton(s, PSBTN_CANCEL);
       },
       0,
       {"page1 KILLACTIVE 0", "page1 KILLACTIVE 0", "page2 init", "page2 SETACTIVE 0", "page2 QUERYCANCEL 0", "page1 RESET 0",
        "page2 RESET 0"}},
      {"a refused Cancel",
       [](HWND s) {
         g_answers[1].queryCancel = TRUE;
         PropSheet_PressButton(s, PSBTN_CANCEL);
         Pump();
         EXPECT_TRUE(IsWindowVisible(s));
         PropSheet_PressButton(s, PSBTN_CANCEL);
       },
       0,
       {"page1 QUERYCANCEL 0", "page1 QUERYCANCEL 0", "page1 RESET 0"}},
      {"an Apply that keeps the sheet",
       [](HWND s) {
         g_answers[1].apply = PSNRET_INVALID_NOCHANGEPAGE;
         PropSheet_PressButton(s, PSBTN_OK);
         Pump();
         EXPECT_TRUE(IsWindowVisible(s));
         PropSheet_PressButton(s, PSBTN_CANCEL);
       },
       0,
       {"page1 KILLACTIVE 0", "page1 APPLY 1", "page1 QUERYCANCEL 0", "page1 RESET 0"}},
      {"Apply, then Cancel: the changes were saved",
       [](HWND s) {
         EXPECT_TRUE(PropSheet_Apply(s));
         PropSheet_PressButton(s, PSBTN_CANCEL);
       },
       1,
       {"page1 KILLACTIVE 0", "page1 APPLY 0", "page1 QUERYCANCEL 0", "page1 RESET 0"}},
      {"a page asks for a restart",
       [](HWND s) {
         PropSheet_RebootSystem(s);
         PropSheet_PressButton(s, PSBTN_OK);
       },
       ID_PSREBOOTSYSTEM,
       {"page1 KILLACTIVE 0", "page1 APPLY 1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_log.clear();
    INT_PTR result = RunModal(0, c.act);
    EXPECT_EQ(result, c.result);
    std::vector<std::string> log(g_log.begin() + std::min<size_t>(2, g_log.size()), g_log.end());
    EXPECT_EQ(std::vector<std::string>(g_log.begin(), g_log.begin() + std::min<size_t>(2, g_log.size())),
              (std::vector<std::string>{"page1 init", "page1 SETACTIVE 0"}));
    EXPECT_EQ(log, c.log);
  }
}

TEST_F(PropertySheetTest, TheSheetsMessages) {
  INT_PTR result = RunModal(PSH_NOAPPLYNOW | PSH_HASHELP, [](HWND s) {
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(s, 0x3021)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(s, IDHELP)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(s, IDHELP)));  // the page has no PSP_HASHELP
    // A click on the second tab changes pages as PSM_SETCURSEL does.
    HWND tab = PropSheet_GetTabControl(s);
    RECT r;
    ASSERT_TRUE(TabCtrl_GetItemRect(tab, 1, &r));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(tab, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(TabCtrl_GetCurSel(tab), 1);
    // The siblings are asked in order until one answers.
    g_answers[1].siblings = 0;
    g_answers[2].siblings = 7;
    EXPECT_EQ(PropSheet_QuerySiblings(s, 5, 6), 7);
    SendMessageW(s, PSM_SETTITLEW, PSH_PROPTITLE, reinterpret_cast<LPARAM>(u"Документ"));
    EXPECT_EQ(Text(s), u"Свойства: Документ");
    SendMessageW(s, PSM_SETTITLEW, 0, reinterpret_cast<LPARAM>(u"Просто"));
    EXPECT_EQ(Text(s), u"Просто");
    // Windows disables Cancel and names OK "Close" (Wine leaves both as they were).
    SendMessageW(s, PSM_CANCELTOCLOSE, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(s, IDCANCEL)));
    EXPECT_EQ(Text(GetDlgItem(s, IDOK)), u"Закрыть");
    // The first page goes; the current one keeps its place.
    PropSheet_RemovePage(s, 0, nullptr);
    EXPECT_EQ(TabCtrl_GetItemCount(tab), 1);
    EXPECT_EQ(TabCtrl_GetCurSel(tab), 0);
    EXPECT_EQ(GetWindowLongPtrW(PropSheet_GetCurrentPageHwnd(s), DWLP_USER), 2);
    // A page added later is made when it is first shown.
    PROPSHEETPAGEW again = Page(1);
    EXPECT_TRUE(PropSheet_AddPage(s, CreatePropertySheetPageW(&again)));
    EXPECT_EQ(TabCtrl_GetItemCount(tab), 2);
    EXPECT_TRUE(PropSheet_SetCurSel(s, nullptr, 1));
    PropSheet_PressButton(s, PSBTN_OK);
  });
  EXPECT_EQ(result, 1);
  const std::vector<std::string> expected = {
      "page1 init",        "page1 SETACTIVE 0",       "page1 KILLACTIVE 0",      "page2 init",
      "page2 SETACTIVE 0", "page1 QUERYSIBLINGS 5 6", "page2 QUERYSIBLINGS 5 6", "page2 KILLACTIVE 0",
      "page1 init",        "page1 SETACTIVE 0",       "page1 KILLACTIVE 0",      "page2 APPLY 1",
      "page1 APPLY 1",
  };
  EXPECT_EQ(g_log, expected);
}

TEST_F(PropertySheetTest, BadRecordsAreRefused) {
  PROPSHEETPAGEW short_ = Page(1);
  short_.dwSize = 8;
  EXPECT_EQ(CreatePropertySheetPageW(&short_), nullptr);
  PROPSHEETPAGEW missing = Page(1);
  missing.pszTemplate = MAKEINTRESOURCEW(999);
  EXPECT_EQ(CreatePropertySheetPageW(&missing), nullptr);
  PROPSHEETHEADERW header{};
  header.dwSize = 4;
  EXPECT_EQ(PropertySheetW(&header), -1);
  EXPECT_EQ(PropertySheetW(nullptr), -1);
  EXPECT_FALSE(DestroyPropertySheetPage(nullptr));
  INITCOMMONCONTROLSEX icc{sizeof icc - 1, ICC_WIN95_CLASSES};
  EXPECT_FALSE(InitCommonControlsEx(&icc));
  icc.dwSize = sizeof icc;
  EXPECT_TRUE(InitCommonControlsEx(&icc));
}

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The sheet of uisheet.exe driven by a script as a user would: typing on
// the first page, the second tab, a paper size, Apply, a picture, OK.
// QUIV_UPDATE_FIXTURES=1 writes the reference picture anew (look at it first).
TEST_F(PropertySheetTest, AScriptDrivesASheetInAnotherProgram) {
  quiv::testing::InstallProgram(machine_, "uisheet.exe", "C:\\apps\\uisheet.exe");
  std::string script = machine_.Root() + "/script.json";
  std::ofstream(script) << R"({"rules": [
    {"window": {"class": "#32770", "caption": "Свойства: Принтер", "process": "uisheet.exe"},
     "do": [{"set_text": 3001, "text": "Иван"},
            {"check": 3002},
            {"select": 12320, "item": "Бумага"},
            {"set_text": 3003, "text": "3"},
            {"select": 3004, "item": "A4"},
            {"click": "Применить"},
            {"render": "sheet"},
            {"click": "OK"}]}]})";
  setenv("QUIV_UI_SCRIPT", script.c_str(), 1);
  char line[] = "C:\\apps\\uisheet.exe";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, "C:\\apps", &si, &pi));
  unsetenv("QUIV_UI_SCRIPT");
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 1u);

  // Apply gave both pages what they held, and OK again.
  EXPECT_EQ(ReadAll(machine_.HostPath("C:\\apps\\applied.txt")),
            "general owner=\xC8\xE2\xE0\xED duplex=1 ok=0\npaper copies=3 size=1 ok=0\n"
            "general owner=\xC8\xE2\xE0\xED duplex=1 ok=1\npaper copies=3 size=1 ok=1\n");
  std::string journal = ReadAll(machine_.Root() + "/run/ui-journal.jsonl");
  for (const char *expected : {
           R"("event":"property_sheet","what":"page")",
           R"("title":"Общие")",
           R"("title":"Бумага","template":301)",
           R"("kind":"Edit","id":3003,"text":"3")",
           R"("what":"apply")",
           R"("what":"ok")",
           R"("what":"end")",
       })
    EXPECT_NE(journal.find(expected), std::string::npos) << expected << "\n" << journal;
  EXPECT_EQ(journal.find(R"("what":"failed")"), std::string::npos) << journal;

  std::string picture = machine_.Root() + "/run/ui-render/sheet.png";
  std::string reference = quiv::testing::SourcePath("platform/user/tests/fixtures/property_sheet.png");
  if (getenv("QUIV_UPDATE_FIXTURES"))
    std::filesystem::copy_file(picture, reference, std::filesystem::copy_options::overwrite_existing);
  std::string drawn = ReadAll(picture);
  EXPECT_FALSE(drawn.empty());
  EXPECT_TRUE(drawn == ReadAll(reference)) << "the picture differs from " << reference << ": see " << picture;
}

// ---- The tab control on its own ----

struct TabParent {
  std::vector<UINT> codes;
  bool refuse = false;
};
TabParent g_tabParent;

LRESULT CALLBACK TabParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY) {
    auto *hdr = reinterpret_cast<NMHDR *>(lParam);
    g_tabParent.codes.push_back(hdr->code);
    EXPECT_EQ(hdr->idFrom, UINT_PTR(7));
    return hdr->code == TCN_SELCHANGING && g_tabParent.refuse;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(PropertySheetTest, TabControlItemsAndChoices) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = TabParentProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = u"TabParent";
  RegisterClassW(&wc);
  HWND parent =
      CreateWindowExW(0, u"TabParent", u"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, wc.hInstance, nullptr);
  HWND tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, parent, reinterpret_cast<HMENU>(7),
                             wc.hInstance, nullptr);
  ASSERT_NE(tab, nullptr);
  SendMessageW(tab, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = const_cast<LPWSTR>(u"Один");
  item.lParam = 11;
  EXPECT_EQ(SendMessageW(tab, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 0);
  TCITEMA narrow{};
  narrow.mask = TCIF_TEXT;
  narrow.pszText = const_cast<LPSTR>("\xC4\xE2\xE0");                                      // "Два" in 1251
  EXPECT_EQ(SendMessageA(tab, TCM_INSERTITEMA, 5, reinterpret_cast<LPARAM>(&narrow)), 1);  // at the end
  item.pszText = const_cast<LPWSTR>(u"Ноль");
  item.lParam = 10;
  EXPECT_EQ(SendMessageW(tab, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 0);
  EXPECT_EQ(TabCtrl_GetItemCount(tab), 3);
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 1);  // the first item inserted is current, and moved along

  char16_t text[16] = {};
  TCITEMW got{};
  got.mask = TCIF_TEXT | TCIF_PARAM;
  got.pszText = text;
  got.cchTextMax = 16;
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMW, 2, reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(std::u16string(text), u"Два");
  char ansi[3] = {};
  TCITEMA gotA{};
  gotA.mask = TCIF_TEXT;
  gotA.pszText = ansi;
  gotA.cchTextMax = 3;  // cut to fit
  ASSERT_TRUE(SendMessageA(tab, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&gotA)));
  EXPECT_STREQ(ansi, "\xCE\xE4");
  EXPECT_FALSE(SendMessageW(tab, TCM_GETITEMW, 3, reinterpret_cast<LPARAM>(&got)));

  // The row: tabs side by side from (2, 2), none narrower than 54 pixels.
  RECT r0, r1;
  ASSERT_TRUE(TabCtrl_GetItemRect(tab, 0, &r0));
  ASSERT_TRUE(TabCtrl_GetItemRect(tab, 1, &r1));
  EXPECT_EQ(r0.left, 2);
  EXPECT_EQ(r0.top, 2);
  EXPECT_EQ(r1.left, r0.right);
  EXPECT_GE(r0.right - r0.left, 54);
  TCHITTESTINFO hit{{(r1.left + r1.right) / 2, (r1.top + r1.bottom) / 2}, 0};
  EXPECT_EQ(TabCtrl_HitTest(tab, &hit), 1);
  hit.pt = POINT{250, 150};
  EXPECT_EQ(TabCtrl_HitTest(tab, &hit), -1);
  EXPECT_EQ(hit.flags, UINT(TCHT_NOWHERE));

  // TCM_SETCURSEL says nothing to the parent; a click asks first.
  EXPECT_EQ(TabCtrl_SetCurSel(tab, 0), 1);
  EXPECT_TRUE(g_tabParent.codes.empty());
  LPARAM at = MAKELPARAM((r1.left + r1.right) / 2, (r1.top + r1.bottom) / 2);
  g_tabParent.refuse = true;
  SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 0);
  g_tabParent.refuse = false;
  SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 1);
  EXPECT_EQ(g_tabParent.codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGING, TCN_SELCHANGE}));

  // Deleting the current tab leaves none current, as Windows does.
  EXPECT_TRUE(TabCtrl_DeleteItem(tab, 1));
  EXPECT_EQ(TabCtrl_GetCurSel(tab), -1);
  EXPECT_TRUE(TabCtrl_DeleteAllItems(tab));
  EXPECT_EQ(TabCtrl_GetItemCount(tab), 0);
  DestroyWindow(parent);
}

}  // namespace
