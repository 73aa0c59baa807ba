/* The class library's wrappers of the common controls the programs use:
   image lists, the tree view, the progress bar, the trackbar, the up-down
   control and tool tips. */
#ifndef QUIV_AFXCMN_H
#define QUIV_AFXCMN_H

#include "afxwin.h"

#include <commctrl.h>

// Turns method calls into messages to the common controls, or into ImageList calls on a held
// handle, so that programs work with objects instead of raw handles. The image list stands apart:
// it carries an HIMAGELIST of its own, while the control classes inherit their window from CWnd
// and need Create, or another way of getting a window, before their methods reach anything.
// Shorthand methods funnel into a few general ones, most clearly in the tree view. Results are
// largely the control's own answers cast to the expected type, so failure shows as the NULL, zero
// or -1 that the control gives.
inline namespace QUIV_AFX_BUILD {

/* An image list; the object owns the list it made and destroys it. */
class CImageList : public CObject {
  DECLARE_DYNCREATE(CImageList)
 public:
  // The object starts without a list. Create or Attach has to supply one before the methods that
  // add, remove or draw images have anything to work on.
  CImageList() : m_hImageList(NULL) {}
  ~CImageList() override;
  HIMAGELIST m_hImageList;
  // The test of this lets an optional list be passed on through a null object pointer, which
  // converts to a NULL handle.
  operator HIMAGELIST() const { return AfxIsNull(this) ? NULL : m_hImageList; }
  HIMAGELIST GetSafeHandle() const { return AfxIsNull(this) ? NULL : m_hImageList; }

  /* The thread's object for the list, or a temporary one. */
  static CImageList *PASCAL FromHandle(HIMAGELIST hImageList);
  BOOL Attach(HIMAGELIST hImageList);
  HIMAGELIST Detach();

  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  /* The bitmap resource cut into images cx wide, crMask transparent. */
  BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
  BOOL DeleteImageList();

  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  COLORREF SetBkColor(COLORREF cr) { return ImageList_SetBkColor(m_hImageList, cr); }
  COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
  // Gives the index of the first new image, or -1 on failure. The number of images added follows
  // from the bitmap's width: with images 16 wide, a bitmap 48 wide adds three.
  int Add(CBitmap *pbmImage, CBitmap *pbmMask) {
    return ImageList_Add(m_hImageList, (HBITMAP)AfxSafeGdi(pbmImage), (HBITMAP)AfxSafeGdi(pbmMask));
  }
  int Add(CBitmap *pbmImage, COLORREF crMask) { return ImageList_AddMasked(m_hImageList, (HBITMAP)AfxSafeGdi(pbmImage), crMask); }
  // Index -1 makes ImageList_ReplaceIcon append instead of overwriting an image. The list keeps
  // its own copy, so the caller still has to destroy hIcon.
  int Add(HICON hIcon) { return ImageList_ReplaceIcon(m_hImageList, -1, hIcon); }
  int Replace(int nImage, HICON hIcon) { return ImageList_ReplaceIcon(m_hImageList, nImage, hIcon); }
  // Images after the removed one move down by one index, so indices stored elsewhere, such as in
  // tree items, have to be adjusted.
  BOOL Remove(int nImage) { return ImageList_Remove(m_hImageList, nImage); }
  BOOL Draw(CDC *pDC, int nImage, POINT pt, UINT nStyle) {
    return ImageList_Draw(m_hImageList, nImage, AfxSafeHdc(pDC), pt.x, pt.y, nStyle);
  }
};

/* A tree view. */
class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID);

  HTREEITEM InsertItem(LPTVINSERTSTRUCT lpInsertStruct) {
    return (HTREEITEM)SendMessage(TVM_INSERTITEM, 0, (LPARAM)lpInsertStruct);
  }
  HTREEITEM InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState, UINT nStateMask, LPARAM lParam,
                       HTREEITEM hParent, HTREEITEM hInsertAfter);
  // Only TVIF_TEXT is set, so the zeros for images, state and item data are placeholders the
  // control does not read. With the defaults the item goes last at the top level.
  HTREEITEM InsertItem(LPCTSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST) {
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
  }
  HTREEITEM InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                       HTREEITEM hInsertAfter = TVI_LAST) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent,
                      hInsertAfter);
  }
  BOOL DeleteItem(HTREEITEM hItem) { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)hItem); }
  // TVI_ROOT in place of an item makes the same message clear the whole tree.
  BOOL DeleteAllItems() { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT); }
  BOOL Expand(HTREEITEM hItem, UINT nCode) { return (BOOL)SendMessage(TVM_EXPAND, nCode, (LPARAM)hItem); }
  // The walking methods below differ only in the TVGN_ code they pass here. NULL means there is no
  // such item, which ends a loop that starts with GetChildItem and goes on with
  // GetNextSiblingItem.
  HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const {
    return (HTREEITEM)::SendMessage(m_hWnd, TVM_GETNEXTITEM, nCode, (LPARAM)hItem);
  }
  HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
  // This code, like TVGN_CARET and TVGN_ROOT below, asks about the tree as a whole, so no item is
  // given.
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(NULL, TVGN_FIRSTVISIBLE); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(NULL, TVGN_CARET); }
  HTREEITEM GetRootItem() const { return GetNextItem(NULL, TVGN_ROOT); }
  // The code decides what selecting means: TVGN_CARET makes the item the selected one,
  // TVGN_FIRSTVISIBLE scrolls it to the top. A NULL item with TVGN_CARET leaves nothing selected.
  BOOL Select(HTREEITEM hItem, UINT nCode) { return (BOOL)SendMessage(TVM_SELECTITEM, nCode, (LPARAM)hItem); }
  BOOL SelectItem(HTREEITEM hItem) { return Select(hItem, TVGN_CARET); }
  BOOL SelectSetFirstVisible(HTREEITEM hItem) { return Select(hItem, TVGN_FIRSTVISIBLE); }
  // The caller fills in hItem and mask first, and for text also a buffer and its size, because the
  // control reads these to know what to return.
  BOOL GetItem(TVITEM *pItem) const { return (BOOL)::SendMessage(m_hWnd, TVM_GETITEM, 0, (LPARAM)pItem); }
  BOOL SetItem(TVITEM *pItem) { return (BOOL)SendMessage(TVM_SETITEM, 0, (LPARAM)pItem); }
  CString GetItemText(HTREEITEM hItem) const;
  BOOL SetItemText(HTREEITEM hItem, LPCTSTR lpszItem);
  DWORD_PTR GetItemData(HTREEITEM hItem) const;
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
  BOOL GetItemImage(HTREEITEM hItem, int &nImage, int &nSelectedImage) const;
  BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
  UINT GetCount() const { return (UINT)::SendMessage(m_hWnd, TVM_GETCOUNT, 0, 0); }
  // Looks for a real child and not at the item's cChildren value, so an item that shows a button
  // but has not been filled yet gives FALSE.
  BOOL ItemHasChildren(HTREEITEM hItem) const { return GetChildItem(hItem) != NULL; }
  /* The list the tree had before, as the thread's object for it. */
  CImageList *SetImageList(CImageList *pImageList, int nImageListType);
  CImageList *GetImageList(UINT nImageListType) const;
};

class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
    return CWnd::Create(PROGRESS_CLASS, NULL, dwStyle, rect, pParentWnd, nID);
  }
  // Both limits travel as 16-bit halves of one parameter, so a range beyond 32767 needs
  // SetRange32, which gives each limit a parameter of its own.
  void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
  void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, (WPARAM)nLower, (LPARAM)nUpper); }
  /* The position before. */
  int SetPos(int nPos) { return (int)SendMessage(PBM_SETPOS, (WPARAM)nPos); }
  int GetPos() { return (int)SendMessage(PBM_GETPOS); }
  // Moves by nPos from the present position, where SetPos goes to an absolute one. The result is
  // the position before the move.
  int OffsetPos(int nPos) { return (int)SendMessage(PBM_DELTAPOS, (WPARAM)nPos); }
  int SetStep(int nStep) { return (int)SendMessage(PBM_SETSTEP, (WPARAM)nStep); }
  /* One step on, back to the start past the end; the position before. */
  int StepIt() { return (int)SendMessage(PBM_STEPIT); }
};

class CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
    return CWnd::Create(TRACKBAR_CLASS, NULL, dwStyle, rect, pParentWnd, nID);
  }
  int GetPos() const { return (int)::SendMessage(m_hWnd, TBM_GETPOS, 0, 0); }
  void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, (LPARAM)nPos); }
  // The limits are packed into 16 bits each although the parameters are int, so both have to fit
  // in that width.
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGE, bRedraw, MAKELPARAM(nMin, nMax)); }
  void GetRange(int &nMin, int &nMax) const {
    nMin = (int)::SendMessage(m_hWnd, TBM_GETRANGEMIN, 0, 0);
    nMax = (int)::SendMessage(m_hWnd, TBM_GETRANGEMAX, 0, 0);
  }
  int GetRangeMin() const { return (int)::SendMessage(m_hWnd, TBM_GETRANGEMIN, 0, 0); }
  int GetRangeMax() const { return (int)::SendMessage(m_hWnd, TBM_GETRANGEMAX, 0, 0); }
  // Takes effect only on a trackbar created with TBS_AUTOTICKS.
  void SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, (WPARAM)nFreq); }
  BOOL SetTic(int nTic) { return (BOOL)SendMessage(TBM_SETTIC, 0, (LPARAM)nTic); }
  void ClearTics(BOOL bRedraw = FALSE) { SendMessage(TBM_CLEARTICS, bRedraw); }
  // The page size is the step for Page Up, Page Down and clicks in the channel; the line size
  // below is the step for the arrow keys. Both calls return the previous size.
  int SetPageSize(int nSize) { return (int)SendMessage(TBM_SETPAGESIZE, 0, (LPARAM)nSize); }
  int SetLineSize(int nSize) { return (int)SendMessage(TBM_SETLINESIZE, 0, (LPARAM)nSize); }
};

class CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
    return CWnd::Create(UPDOWN_CLASS, NULL, dwStyle, rect, pParentWnd, nID);
  }
  // The up-down control expects the upper limit in the low word, the reverse of the progress bar
  // and trackbar, hence the swapped arguments. An upper limit below the lower one turns the arrows
  // round: with 100 and 0, the up arrow counts down.
  void SetRange(short nLower, short nUpper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower)); }
  void SetRange32(int nLower, int nUpper) { SendMessage(UDM_SETRANGE32, (WPARAM)nLower, (LPARAM)nUpper); }
  // The packing matches SetRange: the low word is the upper limit, the high word the lower.
  DWORD GetRange() const { return (DWORD)::SendMessage(m_hWnd, UDM_GETRANGE, 0, 0); }
  // The old position comes back in 16 bits. The cast through short restores its sign, so 0xFFFB
  // becomes -5 and not 65531.
  int SetPos(int nPos) { return (int)(short)SendMessage(UDM_SETPOS, 0, MAKELPARAM(nPos, 0)); }
  int GetPos() const { return (int)::SendMessage(m_hWnd, UDM_GETPOS, 0, 0); }
  CWnd *SetBuddy(CWnd *pWndBuddy) { return CWnd::FromHandle((HWND)SendMessage(UDM_SETBUDDY, (WPARAM)AfxSafeHwnd(pWndBuddy))); }
  CWnd *GetBuddy() const { return CWnd::FromHandle((HWND)::SendMessage(m_hWnd, UDM_GETBUDDY, 0, 0)); }
  int SetBase(int nBase) { return (int)SendMessage(UDM_SETBASE, (WPARAM)nBase); }
};

class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)
 public:
  /* A topmost tip window owned by pParentWnd (TTS_ALWAYSTIP and the like
     in dwStyle). */
  BOOL Create(CWnd *pParentWnd, DWORD dwStyle = 0);
  void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, bActivate); }
  /* A tool for a control of the parent (TTF_IDISHWND | TTF_SUBCLASS): its
     tip is the text, or asked of the parent (LPSTR_TEXTCALLBACK). */
  BOOL AddTool(CWnd *pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK);
  BOOL AddTool(CWnd *pWnd, UINT nIDText);
  // With TTF_IDISHWND a tool is identified by the control's window, so this takes the same control
  // that AddTool was given.
  void DelTool(CWnd *pWnd);
  void UpdateTipText(LPCTSTR lpszText, CWnd *pWnd);
  // Setting a width is also what lets a tip break into several lines; -1 removes the limit again.
  // Returns the previous width.
  int SetMaxTipWidth(int iWidth) { return (int)SendMessage(TTM_SETMAXTIPWIDTH, 0, (LPARAM)iWidth); }
  // TTDT_AUTOMATIC derives all three delays from one number of milliseconds: 500 gives 500 before
  // a tip appears, 5000 while it stays and 100 between one tool and the next.
  void SetDelayTime(UINT nDelay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, (LPARAM)nDelay); }
  // Needed for tools added without TTF_SUBCLASS, since the tip window does not see their mouse
  // messages by itself.
  void RelayEvent(LPMSG lpMsg) { SendMessage(TTM_RELAYEVENT, 0, (LPARAM)lpMsg); }
  int GetToolCount() const { return (int)::SendMessage(m_hWnd, TTM_GETTOOLCOUNT, 0, 0); }

 private:
  void FillInToolInfo(TOOLINFO &ti, CWnd *pWnd) const;
  CString m_strText;  // the text of the last tool added from a resource
};

}  // namespace QUIV_AFX_BUILD

#endif
