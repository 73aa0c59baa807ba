// CPropertySheet and CPropertyPage over the common controls' sheet: the
// sheet's window and each page's dialog become their objects' as the
// sheet makes them (its callbacks say when), and the pages' notifications
// turn into the virtual calls.
#include <afxdlgs.h>

#include "thread_state.h"

// Joins page and sheet objects to windows that the common controls create. Run copies the pages'
// records into one array, notes the sheet in t_pSheetInit and calls PropertySheet; the callbacks
// then attach the sheet's window and name the page whose dialog comes next. From there PSN_
// notifications arrive at a page's OnNotify, which calls the matching virtual and turns its BOOL
// into the sheet's code. Many sheet methods work in two ways: without a window they change what
// the next Run will use, and with one they send it a message.
inline namespace QUIV_AFX_BUILD {

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace {

// The sheet is about to make a page's dialog: the page's object takes
// the dialog at its first message.
UINT CALLBACK AfxPageCallback(HWND, UINT message, LPPROPSHEETPAGE ppsp) {
  // lParam is the page's own address, put there by CommonConstruct.
  if (message == PSPCB_CREATE && ppsp != NULL) AfxGetThreadState().pDlgInit = (CDialog *)ppsp->lParam;
  // For PSPCB_CREATE a zero would stop the page from being made.
  return TRUE;
}

// The sheet waiting for its window. The sheet callback is given no pointer to the object, so Run
// leaves it here, one per thread.
thread_local CPropertySheet *t_pSheetInit = nullptr;

}  // namespace

/* ---- CPropertyPage ---- */

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate) {
  CommonConstruct(MAKEINTRESOURCE(nIDTemplate), nIDCaption);
}

CPropertyPage::CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption) : CDialog(lpszTemplateName) {
  CommonConstruct(lpszTemplateName, nIDCaption);
}

// The record keeps bare pointers: a template name given as a string must outlive the page, and
// m_strCaption must not change without pszTitle being set again. The resource handle is read now,
// so it has to be set before pages are constructed.
void CPropertyPage::CommonConstruct(LPCTSTR lpszTemplateName, UINT nIDCaption) {
  m_psp = PROPSHEETPAGE();
  m_psp.dwSize = sizeof m_psp;
  m_psp.dwFlags = PSP_USECALLBACK;
  m_psp.hInstance = AfxGetResourceHandle();
  m_psp.pszTemplate = lpszTemplateName;
  m_psp.pfnDlgProc = AfxDlgProc;
  m_psp.lParam = (LPARAM)this;
  m_psp.pfnCallback = AfxPageCallback;
  if (nIDCaption != 0 && m_strCaption.LoadString(nIDCaption)) {
    m_psp.pszTitle = m_strCaption;
    m_psp.dwFlags |= PSP_USETITLE;
  }
  m_bFirstSetActive = TRUE;
}

void CPropertyPage::SetModified(BOOL bChanged) {
  HWND hSheet = ::GetParent(m_hWnd);
  if (hSheet != NULL) ::SendMessage(hSheet, bChanged ? PSM_CHANGED : PSM_UNCHANGED, (WPARAM)m_hWnd, 0);
}

LRESULT CPropertyPage::QuerySiblings(WPARAM wParam, LPARAM lParam) {
  HWND hSheet = ::GetParent(m_hWnd);
  return hSheet != NULL ? ::SendMessage(hSheet, PSM_QUERYSIBLINGS, wParam, lParam) : 0;
}

// Returning to a page refills its controls from the members, which may have changed meanwhile. Run
// sets the flag again, so every showing of the sheet starts afresh.
BOOL CPropertyPage::OnSetActive() {
  // The first time, OnInitDialog has just filled the controls.
  if (m_bFirstSetActive)
    m_bFirstSetActive = FALSE;
  else
    UpdateData(FALSE);
  return TRUE;
}

// Saves and validates the controls; FALSE from UpdateData keeps the user on this page.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

// The sheet sends PSN_KILLACTIVE to the active page before PSN_APPLY, so OnKillActive has already
// saved the controls.
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }

BOOL CPropertyPage::OnQueryCancel() { return TRUE; }

// A page never ends the sheet itself: its OK and Cancel are the sheet's.
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

// The virtuals answer TRUE for consent, but the sheet's codes differ by notification, so each case
// translates its own. Returning TRUE says the message was handled; the answer itself travels in
// the result.
BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  auto *pNMHDR = reinterpret_cast<NMHDR *>(lParam);
  LRESULT lResult;
  switch (pNMHDR->code) {
    case PSN_SETACTIVE:
      // -1 refuses the activation, and the sheet moves on to another page.
      lResult = OnSetActive() ? 0 : -1;
      break;
    case PSN_KILLACTIVE:
      lResult = !OnKillActive();  // TRUE keeps the page
      break;
    case PSN_APPLY:
      // The refusal keeps the sheet open with this page in front.
      lResult = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
      break;
    case PSN_RESET:
      OnReset();
      lResult = 0;
      break;
    case PSN_QUERYCANCEL:
      lResult = !OnQueryCancel();  // TRUE keeps the sheet open
      break;
    case PSN_HELP:
      // Sent to the page itself as a command, so help runs through the ordinary command handling.
      SendMessage(WM_COMMAND, ID_HELP);
      lResult = TRUE;
      break;
    default:
      return CDialog::OnNotify(wParam, lParam, pResult);
  }
  // The sheet reads the answer as the message's result, and a dialog's
  // caller may read it from DWLP_MSGRESULT.
  ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, lResult);
  *pResult = lResult;
  return TRUE;
}

/* ---- CPropertySheet ---- */

int CALLBACK AfxSheetCallback(HWND hWnd, UINT message, LPARAM) {
  // The m_hWnd test keeps a sheet that already has a window from being attached twice.
  if (message == PSCB_INITIALIZED && t_pSheetInit != nullptr && t_pSheetInit->m_hWnd == NULL) {
    CPropertySheet *pSheet = t_pSheetInit;
    // Cleared before the window is attached, so that a sheet created later cannot be taken for
    // this one.
    t_pSheetInit = nullptr;
    pSheet->SubclassWindow(hWnd);
  }
  return 0;
}

CPropertySheet::CPropertySheet() { CommonConstruct(NULL, 0); }

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd *pParentWnd, UINT iSelectPage) {
  m_strCaption.LoadString(nIDCaption);
  CommonConstruct(pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd *pParentWnd, UINT iSelectPage) {
  m_strCaption = pszCaption;
  CommonConstruct(pParentWnd, iSelectPage);
}

void CPropertySheet::CommonConstruct(CWnd *pParentWnd, UINT iSelectPage) {
  m_psh = PROPSHEETHEADER();
  m_psh.dwSize = sizeof m_psh;
  m_psh.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK;
  m_psh.nStartPage = iSelectPage;
  m_psh.pfnCallback = AfxSheetCallback;
  m_pParentWnd = pParentWnd;
}

// The sheet stores the pointer and does not delete the page, so the page must outlive it. With the
// window open the page is added there too, and if that fails the array is put back as it was
// before the exception.
void CPropertySheet::AddPage(CPropertyPage *pPage) {
  m_pages.Add(pPage);
  if (m_hWnd != NULL) {
    HPROPSHEETPAGE hPage = ::CreatePropertySheetPage(&pPage->m_psp);
    if (hPage == NULL || !::SendMessage(m_hWnd, PSM_ADDPAGE, 0, (LPARAM)hPage)) {
      // The page handle passes to the sheet only when PSM_ADDPAGE succeeds; until then it must be
      // destroyed here.
      if (hPage != NULL) ::DestroyPropertySheetPage(hPage);
      m_pages.RemoveAt(m_pages.GetSize() - 1);
      AfxThrowMemoryException();
    }
  }
}

int CPropertySheet::GetPageIndex(CPropertyPage *pPage) {
  for (int i = 0; i < GetPageCount(); i++)
    if (GetPage(i) == pPage) return i;
  return -1;
}

void CPropertySheet::RemovePage(int nPage) {
  // Also catches the -1 that GetPageIndex gives for a page not in this sheet, so removing a
  // stranger does nothing.
  if (nPage < 0 || nPage >= GetPageCount()) return;
  if (m_hWnd != NULL) ::SendMessage(m_hWnd, PSM_REMOVEPAGE, nPage, 0);
  m_pages.RemoveAt(nPage);
}

void CPropertySheet::RemovePage(CPropertyPage *pPage) { RemovePage(GetPageIndex(pPage)); }

// Without a window the start page stands in for the active one. With a window the page is matched
// by its dialog's handle, and NULL means that no page has it.
CPropertyPage *CPropertySheet::GetActivePage() const {
  if (m_hWnd == NULL) return GetPageCount() > 0 ? GetPage((int)m_psh.nStartPage) : NULL;
  HWND hPage = (HWND)::SendMessage(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0);
  for (int i = 0; i < GetPageCount(); i++)
    if (GetPage(i)->m_hWnd == hPage) return GetPage(i);
  return NULL;
}

int CPropertySheet::GetActiveIndex() const {
  CPropertyPage *pPage = GetActivePage();
  for (int i = 0; i < GetPageCount(); i++)
    if (GetPage(i) == pPage) return i;
  return (int)m_psh.nStartPage;
}

BOOL CPropertySheet::SetActivePage(int nPage) {
  if (m_hWnd == NULL) {
    m_psh.nStartPage = (UINT)nPage;
    return TRUE;
  }
  return (BOOL)::SendMessage(m_hWnd, PSM_SETCURSEL, nPage, 0);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage *pPage) { return SetActivePage(GetPageIndex(pPage)); }

void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT nStyle) {
  m_strCaption = lpszText;
  if (m_hWnd != NULL) ::SendMessage(m_hWnd, PSM_SETTITLE, nStyle, (LPARAM)lpszText);
  // Keeps the title style for the next Run, whether or not a window is open now.
  m_psh.dwFlags = (m_psh.dwFlags & ~PSH_PROPTITLE) | (nStyle & PSH_PROPTITLE);
}

INT_PTR CPropertySheet::Run(BOOL bModeless) {
  // The pages' records one after another, as the sheet reads them.
  CArray<PROPSHEETPAGE, const PROPSHEETPAGE &> records;
  for (int i = 0; i < GetPageCount(); i++) {
    CPropertyPage *pPage = GetPage(i);
    pPage->m_bFirstSetActive = TRUE;
    records.Add(pPage->m_psp);
  }
  // Taken after the last Add, since growing the array may move the records.
  m_psh.ppsp = records.GetSize() ? &records[0] : NULL;
  m_psh.nPages = (UINT)records.GetSize();
  m_psh.pszCaption = m_strCaption;
  m_psh.hInstance = AfxGetResourceHandle();
  // PSH_MODELESS is cleared first, so a sheet once shown modeless can be run modal.
  m_psh.dwFlags = (m_psh.dwFlags | PSH_PROPSHEETPAGE | PSH_USECALLBACK) & ~PSH_MODELESS;
  if (bModeless) m_psh.dwFlags |= PSH_MODELESS;
  m_psh.pfnCallback = AfxSheetCallback;
  CPropertySheet *pOldInit = t_pSheetInit;
  t_pSheetInit = this;
  INT_PTR nResult = ::PropertySheet(&m_psh);
  // Puts back the outer sheet's pointer when calls nest, and drops this one if no window came to
  // claim it.
  t_pSheetInit = pOldInit;
  return nResult;
}

INT_PTR CPropertySheet::DoModal() {
  m_psh.hwndParent = GetSafeOwner_(AfxSafeHwnd(m_pParentWnd), NULL);
  INT_PTR nResult = Run(FALSE);
  // A handle left behind would keep the callback from attaching the window on the next DoModal.
  if (m_hWnd != NULL) Detach();  // the sheet is gone
  // PropertySheet gives a negative number on failure, a positive one when changes were saved and 0
  // otherwise.
  if (nResult < 0) return -1;
  return nResult > 0 ? IDOK : IDCANCEL;
}

BOOL CPropertySheet::Create(CWnd *pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
  m_psh.hwndParent = AfxSafeHwnd(pParentWnd ? pParentWnd : m_pParentWnd);
  INT_PTR nResult = Run(TRUE);
  if (nResult <= 0 || m_hWnd == NULL) return FALSE;
  // Replaces the whole style and adds nothing to what the sheet chose; -1 leaves the sheet's own
  // style alone.
  if (dwStyle != (DWORD)-1) ::SetWindowLong(m_hWnd, GWL_STYLE, (LONG)dwStyle);
  if (dwExStyle != 0) ::SetWindowLong(m_hWnd, GWL_EXSTYLE, (LONG)dwExStyle);
  return TRUE;
}

}  // namespace QUIV_AFX_BUILD
