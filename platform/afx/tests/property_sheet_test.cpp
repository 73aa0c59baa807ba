// Property sheets of the class library: two pages from templates with
// data exchange, moved between and ended with OK the way a user would,
// a page that refuses to be left, and the sheet's own window.
#include <afxdlgs.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx_test_support.h"
#include "property_sheet_test_ids.h"
#include "quiv/user/journal.h"
#include "test_machine.h"

namespace {

using quiv::testing::TestMachine;

// Page callbacks in the order they ran, from both page classes. It outlives a test, so each test
// clears it first.
std::vector<std::string> g_calls;

class CGeneralPage : public CPropertyPage {
 public:
  CGeneralPage() : CPropertyPage(IDD_GENERAL, IDS_GENERAL) {}
  int m_nCopies = 2;

 protected:
  void DoDataExchange(CDataExchange *pDX) override {
    // The range check follows its own field's exchange because it tests the value just read; text
    // that is no number fails before it.
    DDX_Text(pDX, IDC_COPIES, m_nCopies);
    DDV_MinMaxInt(pDX, m_nCopies, 1, 99);
  }
  BOOL OnSetActive() override {
    g_calls.push_back("general active");
    return CPropertyPage::OnSetActive();
  }
  // Only records the call: the number was already taken from the control when the page was left.
  void OnOK() override { g_calls.push_back("general OK"); }
};

class CAdvancedPage : public CPropertyPage {
 public:
  CAdvancedPage() : CPropertyPage(IDD_ADVANCED) {}
  int m_bDuplex = FALSE;

 protected:
  void DoDataExchange(CDataExchange *pDX) override { DDX_Check(pDX, IDC_DUPLEX, m_bDuplex); }
  BOOL OnSetActive() override {
    g_calls.push_back("advanced active");
    return CPropertyPage::OnSetActive();
  }
  void OnOK() override { g_calls.push_back("advanced OK"); }
  void OnCancel() override { g_calls.push_back("advanced cancel"); }
};

class CSettingsSheet : public CPropertySheet {
 public:
  CSettingsSheet() : CPropertySheet(_T("Settings")) {}
  int m_nInits = 0;

 protected:
  // The distinctive result shows the sender that the message went through this class's map and its
  // answer came back.
  afx_msg LRESULT OnKick(WPARAM, LPARAM) {
    ++m_nInits;
    return 7;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSettingsSheet, CPropertySheet)
ON_MESSAGE(WM_APP + 3, OnKick)
END_MESSAGE_MAP()

HWND CurrentPage(HWND hSheet) { return (HWND)SendMessage(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0); }

void Type(HWND hControl, LPCTSTR text) {
  // Selecting all the text makes the first character replace it, so typing 5 over 2 gives 5 and
  // not 52.
  SendMessage(hControl, EM_SETSEL, 0, -1);
  // The cast to the unsigned character type keeps a narrow character above 127 from being
  // sign-extended in WPARAM.
  for (LPCTSTR p = text; *p; ++p) SendMessage(hControl, WM_CHAR, (WPARAM)(TBYTE)*p, 1);
}

TEST(AFX_SUITE(PropertySheetTest), PagesExchangeTheirDataAsTheUserMovesAndOKAppliesEach) {
  TestMachine machine;
  g_calls.clear();
  quiv::user::UiHook hook;
  CSettingsSheet sheet;
  CGeneralPage general;
  CAdvancedPage advanced;
  sheet.AddPage(&general);
  sheet.AddPage(&advanced);
  sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
  // DoModal does not return until the sheet ends, so the user's steps run from this hook while the
  // sheet is up.
  hook.dialog = [&](HWND hSheet) {
    // The sheet's window is its object's.
    EXPECT_EQ(&sheet, CWnd::FromHandlePermanent(hSheet));
    EXPECT_EQ(7, SendMessage(hSheet, WM_APP + 3, 0, 0));
    HWND hPage = CurrentPage(hSheet);
    EXPECT_EQ(&general, CWnd::FromHandlePermanent(hPage));
    EXPECT_EQ(&general, sheet.GetActivePage());
    TCHAR text[16];
    GetDlgItemText(hPage, IDC_COPIES, text, 16);
    EXPECT_EQ(CString(_T("2")), text);
    Type(GetDlgItem(hPage, IDC_COPIES), _T("5"));
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_EQ(1, sheet.GetActiveIndex());
    EXPECT_EQ(5, general.m_nCopies) << "leaving the page took its data";
    // This page is still active when OK is pressed, so its check box is read then rather than on a
    // page change.
    SendDlgItemMessage(CurrentPage(hSheet), IDC_DUPLEX, BM_CLICK, 0, 0);
    SendDlgItemMessage(hSheet, IDOK, BM_CLICK, 0, 0);
  };
  quiv::user::SetUiHook(&hook);
  EXPECT_EQ(IDOK, sheet.DoModal());
  // The hook is a local object, so it is unset before the test returns and the pointer dangles.
  quiv::user::SetUiHook(nullptr);
  EXPECT_EQ(nullptr, sheet.m_hWnd);
  EXPECT_EQ(5, general.m_nCopies);
  EXPECT_EQ(TRUE, advanced.m_bDuplex);
  // Activation follows the moves, while OK reaches the pages in the order they were added.
  EXPECT_EQ((std::vector<std::string>{"general active", "advanced active", "general OK", "advanced OK"}), g_calls);
}

TEST(AFX_SUITE(PropertySheetTest), APageWithABadValueIsNotLeftAndCancelResetsThePages) {
  TestMachine machine;
  g_calls.clear();
  quiv::user::UiHook hook;
  std::vector<std::u16string> told;
  // Answers the message box in place of a user and keeps its text, which is UTF-16 in both builds.
  hook.messageBox = [&](HWND, std::u16string_view text, std::u16string_view, UINT) {
    told.emplace_back(text);
    return IDOK;
  };
  CPropertySheet sheet(_T("Settings"));
  CGeneralPage general;
  CAdvancedPage advanced;
  sheet.AddPage(&general);
  sheet.AddPage(&advanced);
  hook.dialog = [&](HWND hSheet) {
    Type(GetDlgItem(CurrentPage(hSheet), IDC_COPIES), _T("lots"));
    // Leaving the page runs its data exchange, which fails on "lots", so the selection stays at
    // page 0.
    SendMessage(hSheet, PSM_SETCURSEL, 1, 0);
    EXPECT_EQ(&general, sheet.GetActivePage()) << "the page keeps the user";
    // 3 is within 1 to 99, so the next move succeeds without a second message.
    Type(GetDlgItem(CurrentPage(hSheet), IDC_COPIES), _T("3"));
    sheet.SetActivePage(&advanced);
    SendDlgItemMessage(hSheet, IDCANCEL, BM_CLICK, 0, 0);
  };
  quiv::user::SetUiHook(&hook);
  EXPECT_EQ(IDCANCEL, sheet.DoModal());
  quiv::user::SetUiHook(nullptr);
  EXPECT_EQ(std::vector<std::u16string>{u"Please enter an integer."}, told);
  // Cancel does not undo the exchange: 3 was stored when the page was left.
  EXPECT_EQ(3, general.m_nCopies);
  // Calling back() on an empty vector is undefined, so the test stops here if nothing was
  // recorded.
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ("advanced cancel", g_calls.back());
}

}  // namespace
