// CBitmapButton: an owner-drawn button showing the bitmap of its state.
#include <afxext.h>

// Loads up to four bitmaps for a button and draws the one that fits its state. The up bitmap is
// required and serves for each state whose own bitmap is absent. LoadBitmaps or AutoLoad must
// succeed in loading it first, because DrawItem paints nothing without it.
inline namespace QUIV_AFX_BUILD {

IMPLEMENT_DYNAMIC(CBitmapButton, CButton)

BOOL CBitmapButton::LoadBitmaps(LPCTSTR lpszBitmapResource, LPCTSTR lpszBitmapResourceSel, LPCTSTR lpszBitmapResourceFocus,
                                LPCTSTR lpszBitmapResourceDisabled) {
  // The old bitmaps go first, so if the up bitmap then fails to load the button is left with none.
  m_bitmap.DeleteObject();
  m_bitmapSel.DeleteObject();
  m_bitmapFocus.DeleteObject();
  m_bitmapDisabled.DeleteObject();
  if (!m_bitmap.LoadBitmap(lpszBitmapResource)) {
    TRACE(_T("Failed to load the up bitmap of a bitmap button.\n"));
    return FALSE;
  }
  // A failed optional bitmap makes the result FALSE, but the bitmaps that did load stay in use.
  BOOL bAllLoaded = TRUE;
  if (lpszBitmapResourceSel != NULL && !m_bitmapSel.LoadBitmap(lpszBitmapResourceSel)) bAllLoaded = FALSE;
  if (lpszBitmapResourceFocus != NULL && !m_bitmapFocus.LoadBitmap(lpszBitmapResourceFocus)) bAllLoaded = FALSE;
  if (lpszBitmapResourceDisabled != NULL && !m_bitmapDisabled.LoadBitmap(lpszBitmapResourceDisabled)) bAllLoaded = FALSE;
  return bAllLoaded;
}

BOOL CBitmapButton::LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel, UINT nIDBitmapResourceFocus,
                                UINT nIDBitmapResourceDisabled) {
  return LoadBitmaps(MAKEINTRESOURCE(nIDBitmapResource), nIDBitmapResourceSel ? MAKEINTRESOURCE(nIDBitmapResourceSel) : NULL,
                     nIDBitmapResourceFocus ? MAKEINTRESOURCE(nIDBitmapResourceFocus) : NULL,
                     nIDBitmapResourceDisabled ? MAKEINTRESOURCE(nIDBitmapResourceDisabled) : NULL);
}

// The control's caption names the resources: "OK" loads OKU, OKD, OKF and OKX. Subclassing comes
// first because the caption is read through the attached window.
BOOL CBitmapButton::AutoLoad(UINT nID, CWnd *pParent) {
  if (!SubclassDlgItem(nID, pParent)) return FALSE;
  CString strName;
  GetWindowText(strName);
  if (strName.IsEmpty()) return FALSE;
  // The missing optional bitmaps are no failure: only the up one counts.
  LoadBitmaps(strName + _T("U"), strName + _T("D"), strName + _T("F"), strName + _T("X"));
  if (m_bitmap.m_hObject == NULL) return FALSE;
  SizeToContent();
  return TRUE;
}

void CBitmapButton::SizeToContent() {
  BITMAP bm = {};
  if (m_bitmap.m_hObject == NULL || !m_bitmap.GetObject(sizeof bm, &bm)) return;
  // SWP_NOMOVE makes Windows ignore the -1, -1 position, so only the size changes.
  SetWindowPos(NULL, -1, -1, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CBitmap *pBitmap = &m_bitmap;
  UINT state = lpDIS->itemState;
  // Pressed comes before focused and focused before disabled. A pressed, focused button without a
  // pressed bitmap shows the focus one.
  if ((state & ODS_SELECTED) && m_bitmapSel.m_hObject != NULL)
    pBitmap = &m_bitmapSel;
  else if ((state & ODS_FOCUS) && m_bitmapFocus.m_hObject != NULL)
    pBitmap = &m_bitmapFocus;
  else if ((state & ODS_DISABLED) && m_bitmapDisabled.m_hObject != NULL)
    pBitmap = &m_bitmapDisabled;
  if (pBitmap->m_hObject == NULL) return;
  CDC *pDC = CDC::FromHandle(lpDIS->hDC);
  CDC memDC;
  if (!memDC.CreateCompatibleDC(pDC)) return;
  CBitmap *pOld = memDC.SelectObject(pBitmap);
  if (pOld == NULL) return;
  CRect rect(lpDIS->rcItem);
  pDC->BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &memDC, 0, 0, SRCCOPY);
  // The bitmap must be out of memDC before that is destroyed, since a bitmap still selected in a
  // device context cannot be deleted.
  memDC.SelectObject(pOld);
}

}  // namespace QUIV_AFX_BUILD
