// The common property-sheet UI: a first function that adds a second
// (as the spooler adds a driver's), the second's pages shown in one sheet,
// a page's result reaching both functions, and the tree's failures.

#include <windows.h>
#include <commctrl.h>
#include <compstui.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quiv/user/journal.h"
#include "test_machine.h"

namespace {

// Runs CommonPropertySheetUIW over a two-level tree: Host adds Driver, and Driver adds the pages.
// INIT builds the tree from the top, the sheet opens and the hook's callback plays the user, a
// page's result passes through Driver to Host, and DESTROY unwinds from the bottom. The callbacks
// log to g_log, whose order the tests compare. g_world carries a test's settings in and the group
// and page handles out, so both globals are reset before a run.
std::vector<std::string> g_log;

// An empty page template (DLGTEMPLATE: no controls, no menu, class or caption).
struct EmptyTemplate {
  DLGTEMPLATE head{WS_CHILD, 0, 0, 0, 0, 120, 60};
  // These zero words must follow the header directly: the dialog loader reads on past DLGTEMPLATE
  // for the menu, class and caption.
  WORD menu = 0, cls = 0, caption = 0, pad = 0;
} g_template;

struct World {
  PFNCOMPROPSHEET call = nullptr;
  HANDLE driver = nullptr;  // the driver function's group
  // Indexed by the number a page got in its lParam, so PageProc can find its own handle.
  std::vector<LONG_PTR> pages;
  bool failInit = false;
  int pagesToAdd = 2;
  bool startOnSecond = false;
} g_world;

INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // Later messages do not carry the page's struct, so its number is kept in the dialog's own
    // storage.
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<PROPSHEETPAGEW *>(lParam)->lParam);
    return TRUE;
  }
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR *>(lParam)->code == PSN_APPLY) {
    // The page reports its result as the driver's pages do.
    size_t n = size_t(GetWindowLongPtrW(page, DWLP_USER));
    // Logged before the call below, which reaches Driver and Host before it returns.
    g_log.push_back("page" + std::to_string(n) + " apply");
    g_world.call(g_world.driver, CPSFUNC_SET_RESULT, g_world.pages[n], CPSUI_OK);
    return TRUE;
  }
  return FALSE;
}

LONG CALLBACK Driver(PPROPSHEETUI_INFO info, LPARAM lParam) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      g_log.push_back("driver init " + std::to_string(lParam) + " " + std::to_string(info->lParamInit));
      if (g_world.failInit) return -1;
      g_world.call = info->pfnComPropSheet;
      g_world.driver = info->hComPropSheet;
      for (int i = 0; i < g_world.pagesToAdd; ++i) {
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof psp;
        // With PSP_DLGINDIRECT, pResource points to a template in memory, not a resource name;
        // g_template is a global and outlives the sheet.
        psp.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
        psp.pResource = &g_template.head;
        psp.pszTitle = i ? u"Цвет" : u"Настройка";
        psp.pfnDlgProc = PageProc;
        psp.lParam = i;
        g_world.pages.push_back(
            info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&psp), 0));
        EXPECT_NE(g_world.pages.back(), 0);
      }
      EXPECT_EQ(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_GET_PAGECOUNT, 0, 0), g_world.pagesToAdd);
      // Needs pagesToAdd to be at least 2, or pages[1] does not exist.
      if (g_world.startOnSecond) info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_HSTARTPAGE, g_world.pages[1], 0);
      info->UserData = 77;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto *result = reinterpret_cast<SETRESULT_INFO *>(lParam);
      bool fromPage = false;
      // The result came from a page if its handle is among those handed out; Host in turn sees the
      // driver's group as the source.
      for (LONG_PTR page : g_world.pages) fromPage = fromPage || result->hSetResult == reinterpret_cast<HANDLE>(page);
      g_log.push_back(std::string("driver result ") + std::to_string(result->Result) + (fromPage ? " from a page" : ""));
      info->Result = ULONG_PTR(result->Result);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      // lParam is 1 once the sheet has been shown, even if cancelled, and 0 when it never was, as
      // the tests' last log lines expect. UserData brings back the 77 set at INIT.
      g_log.push_back("driver destroy " + std::to_string(lParam) + " " + std::to_string(info->UserData));
      return 1;
    default:
      return -1;
  }
}

// The first function, as the spooler's: it adds the driver's and names the sheet.
LONG CALLBACK Host(PPROPSHEETUI_INFO info, LPARAM lParam) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      g_log.push_back("host init " + std::to_string(lParam));
      EXPECT_EQ(info->cbSize, sizeof(PROPSHEETUI_INFO));
      EXPECT_EQ(info->Version, PROPSHEETUI_INFO_VERSION);
      // Driver's INIT runs inside this call, so its log line comes before the header's. Zero means
      // Driver was not added, and Host then fails in turn.
      return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW, reinterpret_cast<LPARAM>(Driver), 42) ? 1
                                                                                                                           : -1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto *header = reinterpret_cast<PROPSHEETUI_INFO_HEADER *>(lParam);
      g_log.push_back("host header");
      header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      header->pTitle = u"Принтер";
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto *result = reinterpret_cast<SETRESULT_INFO *>(lParam);
      g_log.push_back("host result " + std::to_string(result->Result) +
                      (result->hSetResult == g_world.driver ? " from the driver" : ""));
      info->Result = ULONG_PTR(result->Result);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      g_log.push_back("host destroy " + std::to_string(lParam));
      return 1;
    default:
      return -1;
  }
}

class CompstuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_world = World();
  }
  void TearDown() override { quiv::user::SetUiHook(nullptr); }
  // The call blocks until the sheet closes, so act has to end it with OK or Cancel. The hook can
  // live on the stack because it is unset before returning.
  LONG Show(std::function<void(HWND)> act, DWORD *result) {
    quiv::user::UiHook hook;
    hook.dialog = act;
    quiv::user::SetUiHook(&hook);
    LONG r = CommonPropertySheetUIW(nullptr, Host, 5, result);
    quiv::user::SetUiHook(nullptr);
    return r;
  }
  quiv::testing::TestMachine machine_;
};

TEST_F(CompstuiTest, TheDriversPagesInTheHostsSheet) {
  DWORD result = 99;
  LONG r = Show(
      [](HWND sheet) {
        char16_t title[64] = {};
        GetWindowTextW(sheet, title, 64);
        EXPECT_EQ(std::u16string(title), u"Свойства: Принтер");
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet, 0x3021)));  // no Apply
        EXPECT_EQ(TabCtrl_GetItemCount(PropSheet_GetTabControl(sheet)), 2);
        // A page's dialog is made when it is first selected, and one never opened gets no
        // PSN_APPLY; without this step the page1 lines would be missing.
        SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
        SendMessageW(sheet, WM_COMMAND, IDOK, 0);
      },
      &result);
  EXPECT_EQ(r, CPSUI_OK);
  EXPECT_EQ(result, DWORD(CPSUI_OK));
  const std::vector<std::string> expected = {
      "host init 5",
      "driver init 42 42",
      "host header",
      "page0 apply",
      "driver result 1 from a page",
      "host result 1 from the driver",
      "page1 apply",
      "driver result 1 from a page",
      "host result 1 from the driver",
      "driver destroy 1 77",
      "host destroy 1",
  };
  EXPECT_EQ(g_log, expected);
}

TEST_F(CompstuiTest, CancelLeavesTheResultAndStartPageIsKept) {
  g_world.startOnSecond = true;
  DWORD result = 99;
  LONG r = Show(
      [](HWND sheet) {
        EXPECT_EQ(TabCtrl_GetCurSel(PropSheet_GetTabControl(sheet)), 1);
        SendMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
      },
      &result);
  EXPECT_EQ(r, CPSUI_CANCEL);
  // Cancel sends no PSN_APPLY, so no page sets a result and CPSUI_CANCEL stands.
  EXPECT_EQ(result, DWORD(CPSUI_CANCEL));
  EXPECT_EQ(g_log.back(), "host destroy 1");
}

TEST_F(CompstuiTest, TreesThatCannotBeShown) {
  DWORD result = 99;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, nullptr, 0, &result), ERR_CPSUI_INVALID_PDATA);
  // A driver whose INIT fails is left out; with no pages there is no sheet.
  g_world.failInit = true;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, Host, 5, &result), ERR_CPSUI_GETLASTERROR);
  // Neither function gets a DESTROY when INIT fails.
  EXPECT_EQ(g_log, (std::vector<std::string>{"host init 5", "driver init 42 42"}));
  g_log.clear();
  // The reset clears failInit, so Driver's INIT runs through without adding a page and sets
  // g_world.call for the last check.
  g_world = World();
  g_world.pagesToAdd = 0;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, Host, 5, &result), ERR_CPSUI_NO_PROPSHEETPAGE);
  EXPECT_EQ(g_log.back(), "host destroy 0");
  EXPECT_EQ(result, DWORD(CPSUI_CANCEL));
  // Handles the host never gave are refused.
  EXPECT_EQ(g_world.call(reinterpret_cast<HANDLE>(0x1234), CPSFUNC_GET_PAGECOUNT, 0, 0), ERR_CPSUI_GETLASTERROR);
}

}  // namespace
