/* The class library's extensions used by the programs: the bitmap
   button. */
#ifndef QUIV_AFXEXT_H
#define QUIV_AFXEXT_H

#include "afxwin.h"

inline namespace QUIV_AFX_BUILD {

/* An owner-drawn button (BS_OWNERDRAW) showing one of up to four
   bitmaps: up, down (pressed), focused and disabled; a state without a
   bitmap of its own shows the up one. */
class CBitmapButton : public CButton {
  DECLARE_DYNAMIC(CBitmapButton)
 public:
  CBitmapButton() = default;
  /* FALSE when the up bitmap, or another one named, does not load; the
     ones that did are kept. */
  BOOL LoadBitmaps(LPCTSTR lpszBitmapResource, LPCTSTR lpszBitmapResourceSel = NULL, LPCTSTR lpszBitmapResourceFocus = NULL,
                   LPCTSTR lpszBitmapResourceDisabled = NULL);
  BOOL LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel = 0, UINT nIDBitmapResourceFocus = 0,
                   UINT nIDBitmapResourceDisabled = 0);
  /* Subclasses the dialog's button nID and loads the bitmaps named by its
     caption with "U", "D", "F" and "X" after it; sized to them. */
  BOOL AutoLoad(UINT nID, CWnd *pParent);
  /* The button takes the up bitmap's size. */
  void SizeToContent();

  CBitmap m_bitmap;
  CBitmap m_bitmapSel;
  CBitmap m_bitmapFocus;
  CBitmap m_bitmapDisabled;

  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
};

}  // namespace QUIV_AFX_BUILD

#endif
