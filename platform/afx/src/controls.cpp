// The standard controls: creation, the calls that need more than one
// message, and owner drawing reflected back to the control's object.
#include <afxwin.h>

// Creates the standard controls by passing their system class names to CWnd::Create, and adds the
// calls that take more than one message. List and combo box texts are fetched in two steps, length
// first, so that the string's buffer fits. Drawing requests that Windows sends to a parent come
// back through the control's OnChildNotify, which calls its DrawItem or MeasureItem and leaves
// other messages to CWnd.
inline namespace QUIV_AFX_BUILD {

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

namespace {

// An owner-drawn list's drawing and measuring, passed back by its parent,
// go to the control's own DrawItem and MeasureItem.
template <class Control>
bool OwnerDrawn(Control *pControl, UINT message, LPARAM lParam, LRESULT *pResult) {
  // For any other message *pResult stays untouched and false comes back, which sends the callers'
  // || on to CWnd::OnChildNotify.
  if (message == WM_DRAWITEM)
    pControl->DrawItem((LPDRAWITEMSTRUCT)lParam);
  else if (message == WM_MEASUREITEM)
    pControl->MeasureItem((LPMEASUREITEMSTRUCT)lParam);
  else
    return false;
  if (pResult) *pResult = TRUE;
  return true;
}

}  // namespace

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  return CWnd::Create(_T("STATIC"), lpszText, dwStyle, rect, pParentWnd, nID);
}

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  return CWnd::Create(_T("BUTTON"), lpszCaption, dwStyle, rect, pParentWnd, nID);
}

// Draws nothing; an owner-drawn button stays blank until a derived class supplies the drawing.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  // OwnerDrawn is not used here because Windows sends WM_MEASUREITEM for lists, combo boxes and
  // menus, but not for buttons.
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  DrawItem((LPDRAWITEMSTRUCT)lParam);
  if (pResult) *pResult = TRUE;
  return TRUE;
}

BOOL CListBox::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  return CWnd::Create(_T("LISTBOX"), NULL, dwStyle, rect, pParentWnd, nID);
}

// A bad index leaves rString empty, so the caller cannot tell it from an item without text.
void CListBox::GetText(int nIndex, CString &rString) const {
  int nLength = GetTextLen(nIndex);
  if (nLength == LB_ERR) {
    rString.Empty();
    return;
  }
  GetText(nIndex, rString.GetBuffer(nLength));
  // The length is taken from the terminator, because LB_GETTEXTLEN may report more characters than
  // the text really has.
  rString.ReleaseBuffer();
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  return OwnerDrawn(this, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  return CWnd::Create(_T("COMBOBOX"), NULL, dwStyle, rect, pParentWnd, nID);
}

// Works as CListBox::GetText does: CB_ERR for the length empties rString, otherwise the buffer is
// sized before the text is copied.
void CComboBox::GetLBText(int nIndex, CString &rString) const {
  int nLength = GetLBTextLen(nIndex);
  if (nLength == CB_ERR) {
    rString.Empty();
    return;
  }
  GetLBText(nIndex, rString.GetBuffer(nLength));
  rString.ReleaseBuffer();
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  return OwnerDrawn(this, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CEdit::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  return CWnd::Create(_T("EDIT"), NULL, dwStyle, rect, pParentWnd, nID);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
  (void)bNoScroll;  // the edit shows its caret's place anyway
  // The edit's own conventions hold: 0 and -1 select the whole text, and a start of -1 removes the
  // selection.
  SendMessage(EM_SETSEL, nStartChar, nEndChar);
}

void CEdit::GetSel(int &nStartChar, int &nEndChar) const {
  // Both positions come back through pointers because the message's return value packs them into
  // 16 bits each, too few for long texts.
  DWORD dwStart = 0, dwEnd = 0;
  ::SendMessage(m_hWnd, EM_GETSEL, (WPARAM)&dwStart, (LPARAM)&dwEnd);
  nStartChar = (int)dwStart;
  nEndChar = (int)dwEnd;
}

BOOL CScrollBar::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  return CWnd::Create(_T("SCROLLBAR"), NULL, dwStyle, rect, pParentWnd, nID);
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask) {
  // The caller need not prepare the structure: its size and mask are overwritten here, and only
  // the fields that nMask names are filled in.
  lpScrollInfo->cbSize = sizeof(SCROLLINFO);
  lpScrollInfo->fMask = nMask;
  // SB_CTL says that m_hWnd is itself the scroll bar, not a window that has one at its edge.
  return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo);
}

}  // namespace QUIV_AFX_BUILD
