// CDialog: modal dialogs through the window manager's own modal loop,
// modeless ones, and the dialog procedure that gives a dialog to its
// object at the dialog's first message.
#include <afxwin.h>

#include "thread_state.h"

// Runs dialogs from resource templates, modal through DoModal and modeless through Create. Both
// leave the object in state.pDlgInit before the window is made; AfxDlgProc takes it from there at
// the first message and subclasses the window. WM_INITDIALOG then leads to OnInitDialog, which
// fills the controls with UpdateData(FALSE), and OnOK saves them with UpdateData(TRUE) before
// closing. Commands the dialog leaves unhandled can go on to the thread and the application.
inline namespace QUIV_AFX_BUILD {

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()

CDialog::CDialog() : m_lpszTemplateName(NULL), m_nIDHelp(0), m_pParentWnd(NULL), m_bModal(FALSE) {}

CDialog::CDialog(UINT nIDTemplate, CWnd *pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd), m_bModal(FALSE) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd *pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_nIDHelp(0), m_pParentWnd(pParentWnd), m_bModal(FALSE) {
  // A template name can be a number packed into the pointer; only then is there an ID for help,
  // and a real string leaves it 0.
  if (IS_INTRESOURCE(lpszTemplateName)) m_nIDHelp = (UINT)(UINT_PTR)lpszTemplateName;
}

// *phInst is written only when the resource is found. The template belongs to the module, so
// nobody frees it.
LPCDLGTEMPLATE CDialog::FindTemplate(HINSTANCE *phInst) const {
  HINSTANCE hInst = AfxGetResourceHandle();
  HRSRC hResource = m_lpszTemplateName ? ::FindResource(hInst, m_lpszTemplateName, RT_DIALOG) : NULL;
  if (hResource == NULL) return NULL;
  HGLOBAL hTemplate = ::LoadResource(hInst, hResource);
  *phInst = hInst;
  return hTemplate ? (LPCDLGTEMPLATE)::LockResource(hTemplate) : NULL;
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  CWnd *pWnd = CWnd::FromHandlePermanent(hWnd);
  if (pWnd == NULL) {
    // The dialog's first message: its object subclasses it, so that
    // every later message goes through the object's maps first.
    AfxThreadState &state = AfxGetThreadState();
    CDialog *pDlg = state.pDlgInit;
    // Without a waiting dialog, or with one that already has its window, FALSE leaves the message
    // to the default handling.
    if (pDlg == NULL || pDlg->m_hWnd != NULL) return FALSE;
    // Emptied before subclassing, so that another dialog window made from here on cannot take the
    // same object.
    state.pDlgInit = NULL;
    if (!pDlg->SubclassWindow(hWnd)) return FALSE;
    pWnd = pDlg;
  }
  if (message == WM_INITDIALOG) {
    auto *pDlg = static_cast<CDialog *>(pWnd);
    // TRUE lets Windows give the focus to the first control; OnInitDialog returns FALSE when it
    // has set the focus itself.
    BOOL bSetFocus = TRUE;
    try {
      bSetFocus = pDlg->OnInitDialog();
    } catch (CException *e) {
      // A CUserException means the user has already seen a message, so it is not reported again.
      // No exception may leave this procedure, because its caller is Windows.
      if (!e->IsKindOf(RUNTIME_CLASS(CUserException))) e->ReportError(MB_ICONEXCLAMATION);
      e->Delete();
      pDlg->EndDialog(-1);
      bSetFocus = FALSE;
    }
    return bSetFocus;
  }
  return FALSE;
}

INT_PTR CDialog::DoModal() {
  HINSTANCE hInst = NULL;
  LPCDLGTEMPLATE lpTemplate = FindTemplate(&hInst);
  if (lpTemplate == NULL) return -1;
  HWND hWndParent = GetSafeOwner_(AfxSafeHwnd(m_pParentWnd), NULL);
  AfxThreadState &state = AfxGetThreadState();
  // Kept because one dialog can open another. Putting it back also removes this object if creation
  // failed before any message came.
  CDialog *pOldInit = state.pDlgInit;
  state.pDlgInit = this;
  m_bModal = TRUE;
  // Returns when EndDialog is called, with the value given there. A result of -1 can also mean a
  // missing template or a failed OnInitDialog.
  INT_PTR nResult = ::DialogBoxIndirectParam(hInst, lpTemplate, hWndParent, AfxDlgProc, (LPARAM)this);
  m_bModal = FALSE;
  state.pDlgInit = pOldInit;
  if (m_hWnd != NULL) Detach();  // the window is gone
  // The owner gets the activation back.
  if (hWndParent != NULL && ::IsWindow(hWndParent)) ::SetActiveWindow(hWndParent);
  return nResult;
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd *pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0) m_nIDHelp = (UINT)(UINT_PTR)lpszTemplateName;
  HINSTANCE hInst = NULL;
  LPCDLGTEMPLATE lpTemplate = FindTemplate(&hInst);
  if (lpTemplate == NULL) return FALSE;
  return CreateIndirect(lpTemplate, pParentWnd);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd *pParentWnd) { return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd); }

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd *pParentWnd) {
  if (pParentWnd == NULL) pParentWnd = AfxGetMainWnd();
  m_pParentWnd = pParentWnd;
  AfxThreadState &state = AfxGetThreadState();
  CDialog *pOldInit = state.pDlgInit;
  state.pDlgInit = this;
  HWND hWnd =
      ::CreateDialogIndirectParam(AfxGetResourceHandle(), lpDialogTemplate, AfxSafeHwnd(pParentWnd), AfxDlgProc, (LPARAM)this);
  state.pDlgInit = pOldInit;
  if (hWnd == NULL) {
    // Creation can fail after AfxDlgProc has subclassed the window, and the object must then let
    // go of the dead handle.
    if (m_hWnd != NULL) Detach();
    return FALSE;
  }
  return TRUE;
}

void CDialog::EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

BOOL CDialog::OnInitDialog() {
  if (!UpdateData(FALSE)) {
    EndDialog(-1);
    return FALSE;
  }
  return TRUE;
}

void CDialog::OnOK() {
  // On bad input the dialog stays open, with the focus where Fail put it.
  if (!UpdateData(TRUE)) return;
  // EndDialog destroys only a modal dialog and merely hides a modeless one, which needs its own
  // OnOK and OnCancel that call DestroyWindow.
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG *pMsg) {
  // A modeless dialog's keys work as a dialog's: Tab, Enter, Esc ...
  if ((pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) &&
      (pMsg->message < WM_MOUSEFIRST || pMsg->message > WM_MOUSELAST))
    return FALSE;
  // IsDialogMessage also dispatches what it handles, so after TRUE the message must not be
  // translated or dispatched again.
  return ::IsWindow(m_hWnd) && ::IsDialogMessage(m_hWnd, pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // Commands (not control notifications) go on to the thread and the
  // application, so that ID_HELP reaches CWinApp::OnHelp.
  if ((nCode != CN_COMMAND && nCode != (int)CN_UPDATE_COMMAND_UI) || !(nID & 0x8000) || nID >= 0xF000) return FALSE;
  CWinThread *pThread = AfxGetThread();
  if (pThread != NULL && pThread->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp *pApp = AfxGetApp();
  // In the main thread the application is the thread object, and it is not asked twice.
  if (pApp != NULL && pApp != pThread && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return FALSE;
}

LRESULT CDialog::OnCommandHelp(WPARAM, LPARAM lParam) {
  // With no help context given, the dialog's ID makes one: template 101 gives HID_BASE_RESOURCE +
  // 101.
  if (lParam == 0 && m_nIDHelp != 0) lParam = HID_BASE_RESOURCE + m_nIDHelp;
  if (lParam == 0 || AfxGetApp() == NULL) return FALSE;
  AfxGetApp()->WinHelp((DWORD_PTR)lParam);
  return TRUE;
}

}  // namespace QUIV_AFX_BUILD
