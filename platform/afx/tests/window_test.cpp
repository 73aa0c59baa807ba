// The class library's windows: message maps and command routing, the
// handle map, dialogs with data exchange, the application's start and
// end, threads, and the GDI wrappers.
#include <afxext.h>
#include <afxwin.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "afx_test_support.h"
#include "quiv/user/journal.h"
#include "test_machine.h"
#include "window_test_ids.h"

namespace {

using quiv::testing::TestMachine;

// Lines of the UI journal seen while a test runs, and its answers.
class UiRecorder {
 public:
  // The hook is registered by address and its lambda holds this, so a recorder must stay where it
  // was built. Tests add their other callbacks through Hook() after this registration.
  UiRecorder() {
    hook_.journal = [this](const std::string &line) { lines.push_back(line); };
    quiv::user::SetUiHook(&hook_);
  }
  // Runs before the members are destroyed, so no later UI event can call into a dead recorder.
  ~UiRecorder() { quiv::user::SetUiHook(nullptr); }
  quiv::user::UiHook &Hook() { return hook_; }
  bool Saw(const std::string &part) const {
    for (const std::string &line : lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  quiv::user::UiHook hook_;
};

// Delivers what is already queued and returns without waiting. A caller must know the messages
// were posted before it calls, as the thread test does by first waiting for its worker to end.
void PumpWaiting() {
  MSG msg;
  while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

/* ---- Message maps ---- */

UINT g_nRegistered = 0;  // registered once the machine runs

// The inherited half of the routing tests. Handlers write their names into calls in the order they
// run, which tells a test whether the base's or the derived class's handler was chosen.
class CBaseTarget : public CWnd {
 public:
  std::vector<std::string> calls;

 protected:
  afx_msg void OnFirst() { calls.push_back("base first"); }
  afx_msg void OnSecond() { calls.push_back("base second"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseTarget, CWnd)
ON_COMMAND(ID_FILE_FIRST, OnFirst)
ON_COMMAND(ID_FILE_SECOND, OnSecond)
END_MESSAGE_MAP()

class CMapTarget : public CBaseTarget {
 public:
  BOOL m_bDisabled = TRUE;
  int m_nCreates = 0;
  int m_nPostNcDestroy = 0;

 protected:
  // The base's result is passed on because -1 from WM_CREATE would abort the creation. A count of
  // 1 shows the object was already tied to its window when this early message came.
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct) {
    ++m_nCreates;
    return CBaseTarget::OnCreate(lpCreateStruct);
  }
  afx_msg void OnFirst() { calls.push_back("derived first"); }
  afx_msg void OnDisabled() { calls.push_back("disabled ran"); }
  // Starts out disabling the command, so the handler above is present in the map yet must not run
  // until a test clears m_bDisabled.
  afx_msg void OnUpdateDisabled(CCmdUI *pCmdUI) { pCmdUI->Enable(!m_bDisabled); }
  afx_msg void OnView(UINT nID) { calls.push_back("view " + std::to_string(nID - ID_VIEW_FIRST)); }
  afx_msg LRESULT OnApp(WPARAM wParam, LPARAM lParam) { return (LRESULT)(wParam + lParam); }
  afx_msg LRESULT OnRegistered(WPARAM wParam, LPARAM) { return (LRESULT)(wParam * 2); }
  afx_msg void OnTimer(UINT_PTR nIDEvent) { calls.push_back("timer " + std::to_string(nIDEvent)); }
  afx_msg void OnApply() { calls.push_back("apply clicked"); }
  // NMHDR's code is unsigned, so the cast brings back -12. The value put in pResult becomes the
  // result of the sender's WM_NOTIFY.
  afx_msg void OnNotifyPicture(NMHDR *pNMHDR, LRESULT *pResult) {
    calls.push_back("notify " + std::to_string((int)pNMHDR->code));
    *pResult = 42;
  }
  // Only counts and does not delete the object, so a test can still read its members after
  // DestroyWindow and has to delete it itself.
  void PostNcDestroy() override { ++m_nPostNcDestroy; }
  DECLARE_MESSAGE_MAP()
};

// This table is searched before the one of CBaseTarget, named here as its base: ID_FILE_FIRST is
// in both and stops here, while ID_FILE_SECOND is found one step up. The registered message is
// entered through its variable because its number is known only at run time.
BEGIN_MESSAGE_MAP(CMapTarget, CBaseTarget)
ON_WM_CREATE()
ON_COMMAND(ID_FILE_FIRST, OnFirst)
ON_COMMAND(ID_FILE_DISABLED, OnDisabled)
ON_UPDATE_COMMAND_UI(ID_FILE_DISABLED, OnUpdateDisabled)
ON_COMMAND_RANGE(ID_VIEW_FIRST, ID_VIEW_LAST, OnView)
ON_MESSAGE(WM_APP + 1, OnApp)
ON_REGISTERED_MESSAGE(g_nRegistered, OnRegistered)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_APPLY, OnApply)
ON_NOTIFY(-12, IDC_PICTURE, OnNotifyPicture)
END_MESSAGE_MAP()

CMapTarget *MakeTarget() {
  // The caller owns the target and must destroy the window before deleting the object. A failed
  // creation is recorded but the target is still returned, since gtest's fatal ASSERT macros need
  // a function returning void.
  auto *target = new CMapTarget;
  LPCTSTR lpszClass = AfxRegisterWndClass(0, ::LoadCursor(NULL, IDC_ARROW));
  EXPECT_TRUE(target->CreateEx(0, lpszClass, _T("Target"), WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, NULL, NULL));
  return target;
}

TEST(AFX_SUITE(MessageMapTest), CommandsGoToTheFirstHandlerOfTheirClassOrItsBases) {
  TestMachine machine;
  CMapTarget *target = MakeTarget();
  // The window was the object's from its first message.
  EXPECT_EQ(1, target->m_nCreates);
  EXPECT_EQ(target, CWnd::FromHandlePermanent(target->m_hWnd));

  struct Case {
    const char *what;
    WPARAM wParam;
    const char *expected;  // nullptr: nothing runs
  } cases[] = {
      {"the derived class's handler replaces its base's", ID_FILE_FIRST, "derived first"},
      {"the base's handler serves what the derived class leaves", ID_FILE_SECOND, "base second"},
      {"a range gives its handler the id", ID_VIEW_FIRST + 3, "view 3"},
      {"an accelerator's command (code 1) is a command too", MAKEWPARAM(ID_FILE_SECOND, 1), "base second"},
      {"a command its update handler disables does not run", ID_FILE_DISABLED, nullptr},
      {"a command nobody handles", 40000, nullptr},
  };
  for (const Case &c : cases) {
    target->calls.clear();
    // An lParam of 0 marks a command that comes from no control. The high word of wParam is the
    // notification code, 0 for a menu and 1 for an accelerator, and both must reach the same
    // ON_COMMAND entry.
    LRESULT handled = target->SendMessage(WM_COMMAND, c.wParam, 0);
    if (c.expected) {
      ASSERT_EQ(1u, target->calls.size()) << c.what;
      EXPECT_EQ(c.expected, target->calls[0]) << c.what;
      EXPECT_EQ(1, handled) << c.what;
    } else {
      EXPECT_TRUE(target->calls.empty()) << c.what;
    }
  }
  // The same command now runs without any menu having been opened, so the update handler is asked
  // when the command arrives and not only when a menu is drawn.
  target->m_bDisabled = FALSE;
  target->calls.clear();
  target->SendMessage(WM_COMMAND, ID_FILE_DISABLED, 0);
  EXPECT_EQ(std::vector<std::string>{"disabled ran"}, target->calls);

  target->DestroyWindow();
  delete target;
}

TEST(AFX_SUITE(MessageMapTest), MessagesNotificationsAndTheRestGoToTheWindowsOwnProcedure) {
  TestMachine machine;
  // The map entry reads this variable, so the number has to be stored before the message is sent.
  // 5 then comes back doubled as 10.
  g_nRegistered = RegisterWindowMessage(_T("QuivAfxTestRegistered"));
  CMapTarget *target = MakeTarget();
  EXPECT_EQ(7, target->SendMessage(WM_APP + 1, 3, 4));
  EXPECT_EQ(10, target->SendMessage(g_nRegistered, 5, 0));

  // A control's click and notification, from a control of the window.
  HWND hButton = CreateWindowEx(0, _T("BUTTON"), _T("Apply"), WS_CHILD | BS_PUSHBUTTON, 0, 0, 50, 20, target->m_hWnd,
                                (HMENU)IDC_APPLY, NULL, NULL);
  // The click makes the button send WM_COMMAND with BN_CLICKED to its parent. It is sent and not
  // posted, so "apply clicked" is recorded before the notification below.
  SendMessage(hButton, BM_CLICK, 0, 0);
  HWND hPicture = CreateWindowEx(0, _T("STATIC"), _T(""), WS_CHILD, 0, 0, 5, 5, target->m_hWnd, (HMENU)IDC_PICTURE, NULL, NULL);
  // A static does not send this code by itself, so the test fills in the structure a control would
  // send: the window, its id and the code.
  NMHDR nm = {hPicture, IDC_PICTURE, (UINT)-12};
  EXPECT_EQ(42, target->SendMessage(WM_NOTIFY, IDC_PICTURE, (LPARAM)&nm));
  EXPECT_EQ((std::vector<std::string>{"apply clicked", "notify -12"}), target->calls);

  // A timer's message through the loop.
  target->calls.clear();
  // Timer messages appear only when the queue is read, so the loop below has to pump. It stops at
  // the first recorded call, which leaves exactly one "timer 5".
  target->SetTimer(5, 1);
  MSG msg;
  while (target->calls.empty() && GetMessage(&msg, NULL, 0, 0)) DispatchMessage(&msg);
  target->KillTimer(5);
  EXPECT_EQ(std::vector<std::string>{"timer 5"}, target->calls);

  // What the maps do not take: the class's own procedure.
  target->SetWindowText(_T("Renamed"));
  CString text;
  target->GetWindowText(text);
  EXPECT_EQ(CString(_T("Renamed")), text);

  // The window's end lets the object go.
  HWND hWnd = target->m_hWnd;
  // The handle was copied beforehand because destruction clears m_hWnd. The copy then shows that
  // the permanent map no longer finds the object under it.
  EXPECT_TRUE(target->DestroyWindow());
  EXPECT_EQ(nullptr, target->m_hWnd);
  EXPECT_EQ(1, target->m_nPostNcDestroy);
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hWnd));
  delete target;
}

// A static that picks its own colours, as the programs' warning texts do.
class CWarningStatic : public CStatic {
 public:
  // A member and not a local of CtlColor, because the handle is used for painting after the
  // handler has returned.
  CBrush m_brush{RGB(255, 255, 0)};

 protected:
  afx_msg HBRUSH CtlColor(CDC *pDC, UINT nCtlColor) {
    // NULL means no answer, and the question then falls through to the parent's default brush.
    if (nCtlColor != CTLCOLOR_STATIC) return NULL;
    pDC->SetTextColor(RGB(255, 0, 0));
    return (HBRUSH)m_brush.m_hObject;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CWarningStatic, CStatic)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

TEST(AFX_SUITE(MessageMapTest), AControlAnswersItsParentsColourQuestionItself) {
  TestMachine machine;
  CMapTarget *target = MakeTarget();
  HWND hStatic =
      CreateWindowEx(0, _T("STATIC"), _T("Warning"), WS_CHILD, 0, 0, 50, 10, target->m_hWnd, (HMENU)IDC_NAME, NULL, NULL);
  HWND hPlain = CreateWindowEx(0, _T("STATIC"), _T("Plain"), WS_CHILD, 0, 20, 50, 10, target->m_hWnd, NULL, NULL, NULL);
  CWarningStatic warning;
  // From here the parent finds a permanent object for hStatic and can hand the colour question
  // back to it. hPlain stays without one for comparison.
  ASSERT_TRUE(warning.SubclassWindow(hStatic));
  HDC hDC = GetDC(target->m_hWnd);
  // Sent to the parent, as a control does when it paints, with the DC in wParam and the asking
  // control in lParam. The text colour set through the CDC must show up on the raw hDC too.
  EXPECT_EQ((LRESULT)warning.m_brush.m_hObject, target->SendMessage(WM_CTLCOLORSTATIC, (WPARAM)hDC, (LPARAM)hStatic));
  EXPECT_EQ(RGB(255, 0, 0), GetTextColor(hDC));
  // A control without an object of its own gets the parent's default.
  LRESULT lPlain = target->SendMessage(WM_CTLCOLORSTATIC, (WPARAM)hDC, (LPARAM)hPlain);
  EXPECT_NE((LRESULT)warning.m_brush.m_hObject, lPlain);
  // Asked as an edit would be, the static's object declines.
  EXPECT_NE((LRESULT)warning.m_brush.m_hObject, target->SendMessage(WM_CTLCOLOREDIT, (WPARAM)hDC, (LPARAM)hStatic));
  ReleaseDC(target->m_hWnd, hDC);
  target->DestroyWindow();
  delete target;
}

/* ---- The handle map ---- */

class CCountingEdit : public CEdit {
 public:
  int m_nChars = 0;

 protected:
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    ++m_nChars;
    // Without this call the character would be counted but never reach the edit's own procedure,
    // and the text would stay empty.
    CEdit::OnChar(nChar, nRepCnt, nFlags);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountingEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

TEST(AFX_SUITE(HandleMapTest), TemporaryObjectsLastUntilIdleAndNeverTakeTheirWindowsWithThem) {
  TestMachine machine;
  HWND hParent = CreateWindowEx(0, _T("STATIC"), _T("Parent"), WS_OVERLAPPED, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
  HWND hEdit = CreateWindowEx(0, _T("EDIT"), _T(""), WS_CHILD, 0, 0, 80, 20, hParent, (HMENU)IDC_NAME, NULL, NULL);

  // FromHandle makes a wrapper when none exists and returns the same one until the temporary maps
  // are cleared. FromHandlePermanent does not see such wrappers. After AfxDeleteTempMaps this
  // pointer is dead and must not be used.
  CWnd *pTemporary = CWnd::FromHandle(hParent);
  ASSERT_NE(nullptr, pTemporary);
  EXPECT_EQ(pTemporary, CWnd::FromHandle(hParent));
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hParent));
  EXPECT_EQ(nullptr, CWnd::FromHandle(NULL));
  AfxDeleteTempMaps();
  EXPECT_TRUE(IsWindow(hParent));

  // A subclassed control: the object sees its messages first, the
  // control still does its work.
  {
    CCountingEdit edit;
    // The parent's earlier wrapper is gone, so FromHandle makes a fresh one here just to look up
    // the child by its id.
    ASSERT_TRUE(edit.SubclassDlgItem(IDC_NAME, CWnd::FromHandle(hParent)));
    EXPECT_EQ(&edit, CWnd::FromHandle(hEdit));
    SendMessage(hEdit, WM_CHAR, 'a', 1);
    SendMessage(hEdit, WM_CHAR, 'b', 1);
    EXPECT_EQ(2, edit.m_nChars);
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(CString(_T("ab")), text);
    // Unsubclassed, the control is as it was.
    EXPECT_EQ(hEdit, edit.UnsubclassWindow());
    // The third character bypasses the object, so the count stays at 2. The object let go of the
    // handle before its scope ended, which is why the edit window outlives it.
    SendMessage(hEdit, WM_CHAR, 'c', 1);
    EXPECT_EQ(2, edit.m_nChars);
  }
  EXPECT_TRUE(IsWindow(hEdit));

  // Attached and detached: the window stays; attached and deleted: the
  // window goes with the object.
  {
    CWnd wnd;
    ASSERT_TRUE(wnd.Attach(hEdit));
    EXPECT_EQ(&wnd, CWnd::FromHandlePermanent(hEdit));
    EXPECT_EQ(hEdit, wnd.Detach());
  }
  EXPECT_TRUE(IsWindow(hEdit));
  {
    CWnd wnd;
    wnd.Attach(hParent);
  }
  EXPECT_FALSE(IsWindow(hParent));
  // The edit was never deleted by itself: it is a child of hParent and went with it.
  EXPECT_FALSE(IsWindow(hEdit));
}

/* ---- Dialogs ---- */

class CPictureButton : public CButton {
 public:
  int m_nDraws = 0;
  // Reached through the parent's WM_DRAWITEM, which is passed on to the button's object. The CDC
  // is a temporary wrapper around a DC the button does not own, so it must not be deleted here.
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override {
    ++m_nDraws;
    CDC *pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    CBrush brush(RGB(255, 0, 0));
    pDC->FillRect(&lpDrawItemStruct->rcItem, &brush);
  }
};

class CSettingsDialog : public CDialog {
 public:
  CSettingsDialog() : CDialog(IDD_SETTINGS) {}
  int m_nCopies = 2;
  CString m_strName = _T("Office");
  int m_bColor = TRUE;
  int m_nQuality = 1;
  int m_nPaper = 1;
  CPictureButton m_picture;
  int m_nInits = 0, m_nOKs = 0, m_nApplies = 0, m_nNameChanges = 0;
  std::vector<CString> namesSeenAtInit;

 protected:
  // One list serves both directions: members to controls at the start, controls to members on OK.
  // Each check directly follows the transfer it belongs to. A failed one leaves the function at
  // once, so with "100" copies the name and everything after it keep their old values.
  void DoDataExchange(CDataExchange *pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PICTURE, m_picture);
    DDX_Text(pDX, IDC_COPIES, m_nCopies);
    DDV_MinMaxInt(pDX, m_nCopies, 1, 99);
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 10);
    DDX_Check(pDX, IDC_COLOR, m_bColor);
    DDX_Radio(pDX, IDC_DRAFT, m_nQuality);
    DDX_CBIndex(pDX, IDC_PAPER, m_nPaper);
  }
  BOOL OnInitDialog() override {
    ++m_nInits;
    // The list is filled before the base call because that call moves the members into the
    // controls: selecting index 1 needs two entries to be there already.
    CComboBox *pPaper = (CComboBox *)GetDlgItem(IDC_PAPER);
    pPaper->AddString(_T("Letter"));
    pPaper->AddString(_T("A4"));
    return CDialog::OnInitDialog();
  }
  void OnOK() override {
    // Counts each press, even one that the checks in the base's OnOK then refuse.
    ++m_nOKs;
    CDialog::OnOK();
  }
  afx_msg void OnApply() { ++m_nApplies; }
  afx_msg void OnNameChange() { ++m_nNameChanges; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSettingsDialog, CDialog)
ON_BN_CLICKED(IDC_APPLY, OnApply)
ON_EN_CHANGE(IDC_NAME, OnNameChange)
END_MESSAGE_MAP()

void Type(HWND hControl, LPCTSTR text) {
  // Selects all the old text so that the first character typed replaces it; an empty text would
  // therefore leave the control as it was.
  SendMessage(hControl, EM_SETSEL, 0, -1);
  // The cast through TBYTE keeps a narrow character above 127 from being sign-extended into a huge
  // WPARAM.
  for (LPCTSTR p = text; *p; ++p) SendMessage(hControl, WM_CHAR, (WPARAM)(TBYTE)*p, 1);
}

TEST(AFX_SUITE(DialogTest), DataGoesToTheControlsAndBackWhenTheUserPressesOK) {
  TestMachine machine;
  UiRecorder ui;
  CSettingsDialog dlg;
  // Plays the user from inside DoModal, once the dialog is up. It must end by closing the dialog,
  // or DoModal would not return.
  ui.Hook().dialog = [&](HWND hDlg) {
    // The members are in the controls, and filling them notified nobody.
    TCHAR text[32];
    GetDlgItemText(hDlg, IDC_COPIES, text, 32);
    EXPECT_EQ(CString(_T("2")), text);
    GetDlgItemText(hDlg, IDC_NAME, text, 32);
    EXPECT_EQ(CString(_T("Office")), text);
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(hDlg, IDC_COLOR));
    // A radio group is stored as an index from its first button: IDC_DRAFT is 0, so the member's 1
    // checks IDC_NORMAL.
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(hDlg, IDC_NORMAL));
    EXPECT_EQ(1, (int)SendDlgItemMessage(hDlg, IDC_PAPER, CB_GETCURSEL, 0, 0));
    EXPECT_EQ(0, dlg.m_nNameChanges);
    // The owner-drawn button draws through its object.
    EXPECT_GE(dlg.m_picture.m_nDraws, 0);
    // RDW_UPDATENOW paints before the call returns, so the draw count can be checked on the next
    // line.
    RedrawWindow(GetDlgItem(hDlg, IDC_PICTURE), NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_GE(dlg.m_picture.m_nDraws, 1);

    Type(GetDlgItem(hDlg, IDC_COPIES), _T("5"));
    Type(GetDlgItem(hDlg, IDC_NAME), _T("Home"));
    SendDlgItemMessage(hDlg, IDC_COLOR, BM_CLICK, 0, 0);
    SendDlgItemMessage(hDlg, IDC_DRAFT, BM_CLICK, 0, 0);
    // Setting the selection by message sends the dialog no notification. The new index is picked
    // up only when OK reads the controls.
    SendDlgItemMessage(hDlg, IDC_PAPER, CB_SETCURSEL, 0, 0);
    SendDlgItemMessage(hDlg, IDC_APPLY, BM_CLICK, 0, 0);
    SendDlgItemMessage(hDlg, IDOK, BM_CLICK, 0, 0);
  };
  EXPECT_EQ(IDOK, dlg.DoModal());
  // The window is gone but the object and its members remain, so the results are read from them.
  EXPECT_EQ(nullptr, dlg.m_hWnd);
  EXPECT_EQ(1, dlg.m_nInits);
  EXPECT_EQ(1, dlg.m_nOKs);
  EXPECT_EQ(1, dlg.m_nApplies);
  // Only a lower bound, because each typed character may notify separately.
  EXPECT_GE(dlg.m_nNameChanges, 1);  // the user's typing notifies
  EXPECT_EQ(5, dlg.m_nCopies);
  EXPECT_EQ(CString(_T("Home")), dlg.m_strName);
  EXPECT_EQ(FALSE, dlg.m_bColor);
  EXPECT_EQ(0, dlg.m_nQuality);
  EXPECT_EQ(0, dlg.m_nPaper);
}

TEST(AFX_SUITE(DialogTest), AValueTheChecksRefuseKeepsTheDialogOpenAndTellsTheUser) {
  TestMachine machine;
  // A text that is no number leaves its member as it was; a number out
  // of range is stored before the check refuses it, as the library does.
  struct Case {
    LPCTSTR copies;
    LPCTSTR name;
    const char *told;
    int copiesAfter;
  } cases[] = {
      {_T("many"), _T("Home"), "Please enter an integer.", 2},
      {_T("12x"), _T("Home"), "Please enter an integer.", 2},
      {_T("100"), _T("Home"), "Please enter an integer between 1 and 99.", 100},
      {_T("3"), _T("A name far too long"), "Please enter no more than 10 characters.", 3},
  };
  for (const Case &c : cases) {
    UiRecorder ui;
    std::vector<std::string> told;
    // Answers in place of the user and keeps the text. Copying it unit by unit into a narrow
    // string works because the expected messages are plain ASCII.
    ui.Hook().messageBox = [&](HWND, std::u16string_view text, std::u16string_view, UINT type) {
      told.push_back(std::string(text.begin(), text.end()));
      EXPECT_EQ((UINT)MB_ICONEXCLAMATION, type & MB_ICONMASK);
      return IDOK;
    };
    CSettingsDialog dlg;
    int nOKPresses = 0;
    ui.Hook().dialog = [&](HWND hDlg) {
      Type(GetDlgItem(hDlg, IDC_COPIES), c.copies);
      // Typing stops at the limit the check set on the edit; a program
      // can still put in more.
      SetDlgItemText(hDlg, IDC_NAME, c.name);
      SendDlgItemMessage(hDlg, IDOK, BM_CLICK, 0, 0);
      ++nOKPresses;
      // Still open: the user gives up.
      EXPECT_TRUE(IsWindowVisible(hDlg));
      // Cancel reads no controls, so the members keep what the refused OK left in them, and
      // copiesAfter shows how far that exchange got.
      SendDlgItemMessage(hDlg, IDCANCEL, BM_CLICK, 0, 0);
    };
    EXPECT_EQ(IDCANCEL, dlg.DoModal()) << c.told;
    EXPECT_EQ(1, nOKPresses);
    // Exactly one message per press, because the first refusal ends the exchange. In the last case
    // 3 is a valid count, so only the name is reported.
    EXPECT_EQ((std::vector<std::string>{c.told}), told);
    EXPECT_EQ(c.copiesAfter, dlg.m_nCopies) << c.told;
  }
}

TEST(AFX_SUITE(DialogTest), AModelessDialogAndAMissingTemplate) {
  TestMachine machine;
  CSettingsDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_SETTINGS));
  EXPECT_EQ(1, dlg.m_nInits);
  EXPECT_EQ(&dlg, CWnd::FromHandlePermanent(dlg.m_hWnd));
  dlg.SetDlgItemText(IDC_COPIES, _T("7"));
  // With no modal loop and no OK, the caller has to fetch the controls' values itself.
  EXPECT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(7, dlg.m_nCopies);
  dlg.DestroyWindow();
  EXPECT_EQ(nullptr, dlg.m_hWnd);

  CDialog missing(999);
  // DoModal reports a missing template as -1, which no button id can be mistaken for, while Create
  // returns FALSE.
  EXPECT_EQ(-1, missing.DoModal());
  EXPECT_FALSE(missing.Create(999));
}

TEST(AFX_SUITE(DialogTest), ABitmapButtonShowsTheBitmapOfItsState) {
  TestMachine machine;
  CDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_BUTTONS));
  dlg.ShowWindow(SW_SHOW);
  CBitmapButton print, none;
  // The bitmaps are named by the caption; a focus bitmap is optional.
  ASSERT_TRUE(print.AutoLoad(IDC_PRINT, &dlg));
  // Only the up bitmap, the caption plus "U", is required; without it the load fails.
  EXPECT_FALSE(none.AutoLoad(IDC_NONE, &dlg)) << "no NONEU bitmap";
  CRect rect;
  print.GetWindowRect(&rect);
  EXPECT_EQ(CSize(24, 16), rect.Size()) << "sized to its bitmap";

  // The cases run in order on one button and build on each other, so "disabled" has to release the
  // press left by the case before it.
  struct Case {
    const char *state;
    std::function<void()> set;
    COLORREF shown;
  } cases[] = {
      {"up", [] {}, RGB(0, 0, 255)},
      {"pressed", [&] { print.SetState(TRUE); }, RGB(255, 0, 0)},
      {"disabled", [&] { print.SetState(FALSE), print.EnableWindow(FALSE); }, RGB(128, 128, 128)},
  };
  for (const Case &c : cases) {
    c.set();
    // With its default arguments this paints at once, so the pixel read below shows the new state
    // and not the last one.
    print.RedrawWindow();
    CClientDC dc(&print);
    EXPECT_EQ(c.shown, dc.GetPixel(5, 5)) << c.state;
  }
  dlg.DestroyWindow();
  // Drops the temporary wrappers made along the way while the TestMachine still exists.
  AfxDeleteTempMaps();
}

/* ---- The application ---- */

class CTestApp : public CWinApp {
 public:
  // Constructing the object makes it the one AfxGetApp returns, and destroying it clears that
  // again. bInitResult chooses whether InitInstance succeeds, which decides whether the message
  // loop runs at all.
  explicit CTestApp(BOOL bInitResult) : CWinApp(_T("Test Application")), m_bInitResult(bInitResult) {}
  BOOL m_bInitResult;
  std::vector<std::string> steps;
  CString m_strCmdLine;

  BOOL InitInstance() override {
    steps.push_back("init");
    m_strCmdLine = m_lpCmdLine;
    if (m_bInitResult) {
      // On the heap and never deleted here, because a CFrameWnd deletes itself when its window is
      // destroyed.
      auto *pFrame = new CFrameWnd;
      EXPECT_TRUE(pFrame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW));
      m_pMainWnd = pFrame;
    }
    return m_bInitResult;
  }
  BOOL OnIdle(LONG lCount) override {
    // Recorded before the base call. The base's result decides whether another call with a higher
    // count follows, so "idle 1" also shows that round 0 asked for more.
    steps.push_back("idle " + std::to_string(lCount));
    // The frame's end ends the loop: closed once idle.
    if (lCount == 1 && m_pMainWnd != NULL) m_pMainWnd->PostMessage(WM_CLOSE);
    return CWinApp::OnIdle(lCount);
  }
  int ExitInstance() override {
    steps.push_back("exit");
    // The added 40 makes the value recognisable: a 40 from AfxWinMain proves that this return
    // value reached the caller, and that the base returned 0.
    return CWinApp::ExitInstance() + 40;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

TEST(AFX_SUITE(ApplicationTest), ExitInstanceRunsWhetherOrNotInitInstanceSucceeded) {
  TestMachine machine;
  TCHAR szCmdLine[] = _T("-f\"Printer\" -psstart");
  {
    CTestApp app(FALSE);
    EXPECT_EQ(&app, AfxGetApp());
    // A failed InitInstance skips the loop and goes straight to ExitInstance, so no idle step is
    // recorded.
    EXPECT_EQ(40, AfxWinMain(GetModuleHandle(NULL), NULL, szCmdLine, SW_SHOW));
    EXPECT_EQ((std::vector<std::string>{"init", "exit"}), app.steps);
    EXPECT_EQ(CString(szCmdLine), app.m_strCmdLine);
  }
  EXPECT_EQ(nullptr, AfxGetApp());
  {
    CTestApp app(TRUE);
    EXPECT_EQ(40, AfxWinMain(GetModuleHandle(NULL), NULL, szCmdLine, SW_SHOW));
    // A lower bound, since more idle rounds may come before the close is handled. It is fatal
    // because the entries are indexed right after.
    ASSERT_GE(app.steps.size(), 4u);
    EXPECT_EQ("init", app.steps[0]);
    EXPECT_EQ("idle 0", app.steps[1]);  // idle before the first message
    EXPECT_EQ("idle 1", app.steps[2]);
    EXPECT_EQ("exit", app.steps.back());
    EXPECT_EQ(nullptr, app.m_pMainWnd);  // the frame deleted itself
    EXPECT_EQ(CString(_T("Test Application")), app.m_pszAppName);
  }
}

TEST(AFX_SUITE(ApplicationTest), SettingsGoToTheIniFileOrTheRegistry) {
  TestMachine machine;
  CTestApp app(TRUE);
  TCHAR szCmdLine[] = _T("");
  // Prepares the library without calling InitInstance or running a loop, so no frame is created
  // even though the application would report success.
  AfxWinInit(GetModuleHandle(NULL), NULL, szCmdLine, SW_SHOW);
  // The first pass uses the ini file. SetRegistryKey then switches the same calls to the registry,
  // and the expectations must hold unchanged.
  for (bool registry : {false, true}) {
    if (registry) app.SetRegistryKey(_T("Quiv Test"));
    EXPECT_EQ(5u, app.GetProfileInt(_T("Window"), _T("Missing"), 5));
    EXPECT_EQ(CString(_T("none")), app.GetProfileString(_T("Window"), _T("Missing"), _T("none")));
    EXPECT_TRUE(app.WriteProfileInt(_T("Window"), _T("Left"), -12));
    EXPECT_TRUE(app.WriteProfileString(_T("Window"), _T("Title"), _T("Main")));
    // The value is written as signed but read back as unsigned, so -12 returns as 4294967284.
    EXPECT_EQ((UINT)-12, app.GetProfileInt(_T("Window"), _T("Left"), 0));
    EXPECT_EQ(CString(_T("Main")), app.GetProfileString(_T("Window"), _T("Title")));
    // A value of NULL takes the entry away.
    EXPECT_TRUE(app.WriteProfileString(_T("Window"), _T("Title"), NULL));
    EXPECT_EQ(CString(_T("gone")), app.GetProfileString(_T("Window"), _T("Title"), _T("gone")));
  }
  // The registry form keeps them under the company's and application's keys.
  HKEY hKey = NULL;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyEx(HKEY_CURRENT_USER, _T("Software\\Quiv Test\\Test Application\\Window"), 0, KEY_READ, &hKey));
  // The size goes in as the room available in bytes and comes back as the bytes stored, so it must
  // be set before the query.
  DWORD dwValue = 0, dwSize = sizeof dwValue, dwType = 0;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(hKey, _T("Left"), NULL, &dwType, (LPBYTE)&dwValue, &dwSize));
  EXPECT_EQ((DWORD)REG_DWORD, dwType);
  RegCloseKey(hKey);
}

TEST(AFX_SUITE(ApplicationTest), HelpFromADialogReachesTheApplicationAndShowsTheDialogsTopic) {
  TestMachine machine;
  UiRecorder ui;
  CTestApp app(TRUE);
  TCHAR szCmdLine[] = _T("");
  AfxWinInit(GetModuleHandle(NULL), NULL, szCmdLine, SW_SHOW);
  CSettingsDialog dlg;
  ui.Hook().dialog = [&](HWND hDlg) {
    // The dialog's own map has no ID_HELP entry while CTestApp's has one, so the command has to
    // travel on from the dialog to the application.
    SendDlgItemMessage(hDlg, IDC_HELPBUTTON, BM_CLICK, 0, 0);
    SendDlgItemMessage(hDlg, IDCANCEL, BM_CLICK, 0, 0);
  };
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  // The dialog's help id is its template's, offset as resources' are.
  EXPECT_TRUE(ui.Saw("\"event\":\"help\"")) << testing::PrintToString(ui.lines);
  EXPECT_TRUE(ui.Saw("\"topic\":" + std::to_string(0x20000 + IDD_SETTINGS))) << testing::PrintToString(ui.lines);
  EXPECT_TRUE(ui.Saw(".HLP"));
}

TEST(AFX_SUITE(ApplicationTest), MessageBoxesCarryTheApplicationsNameAndAnIcon) {
  TestMachine machine;
  UiRecorder ui;
  struct Seen {
    std::u16string caption;
    UINT type;
  };
  std::vector<Seen> seen;
  ui.Hook().messageBox = [&](HWND, std::u16string_view, std::u16string_view caption, UINT type) {
    // The caption arrives as a view, so it is copied to stay valid after the box has closed.
    seen.push_back({std::u16string(caption), type});
    return IDNO;
  };
  CTestApp app(TRUE);
  TCHAR szCmdLine[] = _T("");
  AfxWinInit(GetModuleHandle(NULL), NULL, szCmdLine, SW_SHOW);
  // The callback answers IDNO to every box, and that answer must come back through AfxMessageBox.
  EXPECT_EQ(IDNO, AfxMessageBox(_T("Delete?"), MB_YESNO));
  AfxMessageBox(_T("Stopped."), MB_OK | MB_ICONSTOP);
  AfxMessageBox(_T("Retry?"), MB_RETRYCANCEL);
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ(u"Test Application", seen[0].caption);
  // An icon is added only where none was given: yes/no gets the exclamation mark, an explicit stop
  // icon is kept, and retry/cancel goes without.
  EXPECT_EQ((UINT)(MB_YESNO | MB_ICONEXCLAMATION), seen[0].type);
  EXPECT_EQ((UINT)(MB_OK | MB_ICONSTOP), seen[1].type);
  EXPECT_EQ((UINT)MB_RETRYCANCEL, seen[2].type);
}

/* ---- Threads ---- */

class CWorkerWindow : public CWnd {
 public:
  std::vector<LPARAM> results;

 protected:
  afx_msg LRESULT OnWorkDone(WPARAM, LPARAM lParam) {
    results.push_back(lParam);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CWorkerWindow, CWnd)
ON_MESSAGE(WM_APP + 7, OnWorkDone)
END_MESSAGE_MAP()

UINT AFX_CDECL Work(LPVOID pParam) {
  // The worker answers to the application's main window.
  CWnd *pMainWnd = AfxGetMainWnd();
  // Turns a wrong main window into exit code 1, which the test reads after the thread ends.
  if (pMainWnd != pParam) return 1;
  // Posted and not sent: the main thread is blocked waiting for this worker and pumps nothing, so
  // a SendMessage would keep both waiting for each other.
  for (int i = 1; i <= 3; ++i) pMainWnd->PostMessage(WM_APP + 7, 0, i * 10);
  return 0;
}

class CCounterThread : public CWinThread {
  DECLARE_DYNCREATE(CCounterThread)
 public:
  // Static, because the thread object deletes itself when the thread ends and the test reads the
  // count after that.
  static LONG s_nCount;
  static HANDLE s_hDone;
  BOOL InitInstance() override { return TRUE; }
  int ExitInstance() override {
    // Set after the loop has ended, so all additions to s_nCount are finished before the waiting
    // test reads it; no lock is needed.
    SetEvent(s_hDone);
    return CWinThread::ExitInstance();
  }

 protected:
  afx_msg void OnCount(WPARAM wParam, LPARAM) {
    s_nCount += (LONG)wParam;
    // A value of 0 is the request to stop. It adds nothing to the sum and ends the loop, which
    // leads to ExitInstance.
    if (wParam == 0) PostQuitMessage(0);
  }
  DECLARE_MESSAGE_MAP()
};
LONG CCounterThread::s_nCount = 0;
HANDLE CCounterThread::s_hDone = NULL;
IMPLEMENT_DYNCREATE(CCounterThread, CWinThread)

BEGIN_MESSAGE_MAP(CCounterThread, CWinThread)
ON_THREAD_MESSAGE(WM_APP + 2, OnCount)
END_MESSAGE_MAP()

TEST(AFX_SUITE(ThreadTest), AWorkerPostsBackToTheMainWindowAndAThreadRunsItsOwnLoop) {
  TestMachine machine;
  CTestApp app(TRUE);
  CWorkerWindow window;
  ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), _T("Main"), WS_OVERLAPPED, 0, 0, 50, 50, NULL, NULL));
  app.m_pMainWnd = &window;

  // Started suspended so that m_bAutoDelete can be cleared before the thread runs. Otherwise the
  // worker could finish and delete its object before the test waits on m_hThread. In return the
  // test deletes it.
  CWinThread *pWorker = AfxBeginThread(Work, &window, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(nullptr, pWorker);
  pWorker->m_bAutoDelete = FALSE;
  pWorker->ResumeThread();
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pWorker->m_hThread, 5000));
  DWORD dwExit = 99;
  GetExitCodeThread(pWorker->m_hThread, &dwExit);
  EXPECT_EQ(0u, dwExit);
  delete pWorker;
  // The three results have been sitting in this thread's queue and reach OnWorkDone only now, in
  // the order they were posted.
  PumpWaiting();
  EXPECT_EQ((std::vector<LPARAM>{10, 20, 30}), window.results);

  // A manual-reset event that starts unset, so it stays set for the wait even if the thread ends
  // first.
  CCounterThread::s_hDone = CreateEvent(NULL, TRUE, FALSE, NULL);
  CWinThread *pThread = AfxBeginThread(RUNTIME_CLASS(CCounterThread));
  ASSERT_NE(nullptr, pThread);
  // Read while the object surely exists: this thread deletes itself, but it cannot end before the
  // 0 posted below.
  DWORD nThreadID = pThread->m_nThreadID;
  // The thread's queue may not be there yet: posting until it takes.
  while (!PostThreadMessage(nThreadID, WM_APP + 2, 2, 0)) Sleep(1);
  PostThreadMessage(nThreadID, WM_APP + 2, 3, 0);
  PostThreadMessage(nThreadID, WM_APP + 2, 0, 0);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(CCounterThread::s_hDone, 5000));
  EXPECT_EQ(5, CCounterThread::s_nCount);
  CloseHandle(CCounterThread::s_hDone);
  // Taken out first, because the library treats the destruction of a thread's main window as the
  // end of its message loop.
  app.m_pMainWnd = NULL;
  window.DestroyWindow();
}

/* ---- The frame and its menu ---- */

class CTestFrame : public CFrameWnd {
 public:
  int m_nFirst = 0;

 protected:
  afx_msg void OnFirst() { ++m_nFirst; }
  // Only sets a check mark and never enables, so the test can tell a handled update apart from a
  // handled command.
  afx_msg void OnUpdateSecond(CCmdUI *pCmdUI) { pCmdUI->SetCheck(1); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
ON_COMMAND(ID_FILE_FIRST, OnFirst)
ON_UPDATE_COMMAND_UI(ID_FILE_SECOND, OnUpdateSecond)
END_MESSAGE_MAP()

TEST(AFX_SUITE(FrameTest), AFramesMenuShowsWhichCommandsHaveHandlers) {
  TestMachine machine;
  auto *pFrame = new CTestFrame;
  ASSERT_TRUE(pFrame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW));
  CString title;
  pFrame->GetWindowText(title);
  EXPECT_EQ(CString(_T("Frame title")), title);
  CMenu *pFile = pFrame->GetMenu()->GetSubMenu(0);
  ASSERT_NE(nullptr, pFile);
  // Stands in for opening the menu: the frame then runs the update handlers for each item and
  // greys those whose command has no handler. ID_FILE_FIRST has a handler and stays enabled, while
  // ID_FILE_DISABLED has none in this frame.
  pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)pFile->m_hMenu, 0);
  EXPECT_EQ(0u, pFile->GetMenuState(ID_FILE_FIRST, MF_BYCOMMAND) & MF_GRAYED);
  UINT nSecond = pFile->GetMenuState(ID_FILE_SECOND, MF_BYCOMMAND);
  EXPECT_EQ((UINT)MF_CHECKED, nSecond & MF_CHECKED);
  EXPECT_EQ((UINT)MF_GRAYED, nSecond & MF_GRAYED) << "an update handler alone is no command handler";
  EXPECT_EQ((UINT)MF_GRAYED, pFile->GetMenuState(ID_FILE_DISABLED, MF_BYCOMMAND) & MF_GRAYED);
  pFrame->SendMessage(WM_COMMAND, ID_FILE_FIRST);
  EXPECT_EQ(1, pFrame->m_nFirst);
  pFrame->DestroyWindow();  // deletes the frame
  AfxDeleteTempMaps();
}

/* ---- GDI wrappers and geometry ---- */

TEST(AFX_SUITE(GdiTest), ObjectsOwnTheirHandlesAndSelectionsGiveBackThePreviousObject) {
  TestMachine machine;
  // Declared outside the block so the raw handle can still be queried after its owner is gone;
  // GetObjectType returns 0 for a handle that is no longer valid.
  HBRUSH hBrush;
  {
    CBrush brush(RGB(0, 0, 255));
    hBrush = (HBRUSH)brush.m_hObject;
    EXPECT_EQ((DWORD)OBJ_BRUSH, GetObjectType(hBrush));
    EXPECT_EQ(&brush, CGdiObject::FromHandle(hBrush));
  }
  EXPECT_EQ(0u, GetObjectType(hBrush)) << "the brush went with its object";
  // A static object lets go of its handle after the thread's own
  // objects are gone, at the program's end.
  static CBrush s_brushAtExit;
  // The static outlives the test, so the check avoids creating a second brush when the test is
  // repeated in one process.
  if (s_brushAtExit.m_hObject == NULL) s_brushAtExit.CreateSolidBrush(RGB(1, 2, 3));

  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(NULL));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateBitmap(8, 8, 1, 1, NULL));
  CBitmap *pOld = dc.SelectObject(&bitmap);
  ASSERT_NE(nullptr, pOld);
  // Puts the old bitmap back before bitmap is destroyed, since GDI expects an object to be out of
  // a DC when it is deleted. The call returns the very object selected before, not a new wrapper.
  EXPECT_EQ(&bitmap, dc.SelectObject(pOld));
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  CPen *pOldPen = dc.SelectObject(&pen);
  EXPECT_EQ(GetStockObject(BLACK_PEN), pOldPen->m_hObject);
  dc.SelectObject(pOldPen);

  // A window DC for the object's life, the painting one inside WM_PAINT.
  HWND hWnd = CreateWindowEx(0, _T("STATIC"), _T(""), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 40, 40, NULL, NULL, NULL, NULL);
  {
    // The block releases the DC before the window it belongs to is destroyed.
    CClientDC client(CWnd::FromHandle(hWnd));
    client.FillSolidRect(0, 0, 10, 10, RGB(0, 255, 0));
    EXPECT_EQ(RGB(0, 255, 0), client.GetPixel(5, 5));
    EXPECT_EQ(CWnd::FromHandle(hWnd), client.GetWindow());
  }
  DestroyWindow(hWnd);
  AfxDeleteTempMaps();
}

// Pure arithmetic on rectangles, points and sizes with no window or GDI call, so no TestMachine is
// needed.
TEST(AFX_SUITE(GdiTest), RectanglesPointsAndSizes) {
  CRect rect(10, 20, 110, 70);
  EXPECT_EQ(100, rect.Width());
  EXPECT_EQ(50, rect.Height());
  EXPECT_EQ(CPoint(60, 45), rect.CenterPoint());
  EXPECT_EQ(CSize(100, 50), rect.Size());
  CRect moved = rect + CPoint(5, -5);
  EXPECT_EQ(CRect(15, 15, 115, 65), moved);
  // The intersection takes the larger left and top and the smaller right and bottom: 15, 20, 110,
  // 65. The union below does the reverse.
  EXPECT_EQ(CRect(15, 20, 110, 65), rect & moved);
  EXPECT_EQ(CRect(10, 15, 115, 70), rect | moved);
  // Each side moves inward, so the width shrinks by 20 and the height by 10.
  rect.DeflateRect(10, 5);
  EXPECT_EQ(CRect(20, 25, 100, 65), rect);
  CRect flipped(30, 40, 10, 20);
  flipped.NormalizeRect();
  EXPECT_EQ(CRect(10, 20, 30, 40), flipped);
  EXPECT_TRUE(flipped.PtInRect(CPoint(10, 20)));
  // The right and bottom edges lie outside the rectangle, while the left and top edges belong to
  // it.
  EXPECT_FALSE(flipped.PtInRect(CPoint(30, 40)));
  EXPECT_EQ(CSize(3, -4), CPoint(5, 1) - CPoint(2, 5));
  // The low word 0xFFFE is x and reads as -2; the high word 3 is y.
  EXPECT_EQ(CPoint(-2, 3), CPoint(0x0003FFFE));  // a packed point's halves are signed
}

}  // namespace
