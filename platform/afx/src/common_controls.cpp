// The common controls' wrappers: image lists (with the thread's handle
// map), the tree view and tool tips.
#include <afxcmn.h>

#include "thread_state.h"

// Wraps common-control handles and messages in objects, and ties image lists to the thread's
// handle map. Both CImageList::Create overloads end in Attach, which records the object as the
// permanent one for its handle; Detach takes that record out again, and DeleteImageList goes
// through it before destroying. The tree item accessors fill a TVITEM whose mask names the fields
// in play, then hand it to GetItem or SetItem. Tool tips know a tool by the window pair that
// FillInToolInfo sets, so adding, updating and deleting all build it there.
inline namespace QUIV_AFX_BUILD {

IMPLEMENT_DYNCREATE(CImageList, CObject)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

CImageList::~CImageList() { DeleteImageList(); }

CImageList *PASCAL CImageList::FromHandle(HIMAGELIST hImageList) {
  return AfxGetThreadState().imageLists.FromHandle(hImageList, [](HIMAGELIST handle) {
    auto *list = new CImageList;
    // Set directly rather than through Attach, which would enter the new object in the map as
    // permanent.
    list->m_hImageList = handle;
    return list;
  });
}

BOOL CImageList::Attach(HIMAGELIST hImageList) {
  // The object must be empty here: a second handle would overwrite the first, which nobody would
  // then destroy.
  ASSERT(m_hImageList == NULL);
  // A failed ImageList_Create or ImageList_LoadImage arrives here as NULL, so neither Create
  // overload needs a check of its own.
  if (hImageList == NULL) return FALSE;
  // FromHandle may already have made an object for this handle, so that entry goes before this
  // object takes its place.
  AfxGetThreadState().imageLists.RemoveHandle(hImageList);
  m_hImageList = hImageList;
  AfxGetThreadState().imageLists.SetPermanent(hImageList, this);
  return TRUE;
}

// Gives up ownership: the destructor then finds NULL and destroys nothing, so the caller must
// destroy the returned handle.
HIMAGELIST CImageList::Detach() {
  HIMAGELIST hImageList = m_hImageList;
  if (hImageList != NULL) AfxGetThreadState().imageLists.RemoveHandle(hImageList);
  m_hImageList = NULL;
  return hImageList;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
  return Attach(ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
  // cx is the width of one image, and the count follows from the bitmap: 64 pixels wide with cx 16
  // gives four images.
  return Attach(ImageList_LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(nBitmapID), cx, nGrow, crMask, IMAGE_BITMAP, 0));
}

BOOL CImageList::DeleteImageList() {
  if (m_hImageList == NULL) return FALSE;
  // Detach runs first, so the map entry and m_hImageList are cleared before the handle dies, and a
  // second call returns FALSE above.
  return ImageList_Destroy(Detach());
}

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  return CWnd::Create(WC_TREEVIEW, NULL, dwStyle, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState, UINT nStateMask,
                                LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  TVINSERTSTRUCT tvis = {};
  tvis.hParent = hParent;
  tvis.hInsertAfter = hInsertAfter;
  // The control reads only the fields whose bits are in nMask; the others may hold anything.
  tvis.item.mask = nMask;
  tvis.item.pszText = (LPTSTR)lpszItem;
  tvis.item.iImage = nImage;
  tvis.item.iSelectedImage = nSelectedImage;
  tvis.item.state = nState;
  tvis.item.stateMask = nStateMask;
  tvis.item.lParam = lParam;
  return InsertItem(&tvis);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  // Asked with a buffer that doubles until the text fits.
  CString text;
  for (int nLength = 128;; nLength *= 2) {
    TVITEM item = {};
    item.hItem = hItem;
    item.mask = TVIF_TEXT;
    item.pszText = text.GetBuffer(nLength);
    item.cchTextMax = nLength + 1;
    BOOL bGot = GetItem(&item);
    text.ReleaseBuffer();
    if (!bGot) return CString();
    // A text that fills the buffer may have been cut, so it is asked for again: 200 characters
    // fill 128, then fit in 256. At 65536 the growing stops and the text is returned as it is,
    // perhaps cut.
    if (text.GetLength() < nLength || nLength >= (1 << 16)) return text;
  }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem) {
  TVITEM item = {};
  item.hItem = hItem;
  item.mask = TVIF_TEXT;
  item.pszText = (LPTSTR)lpszItem;
  return SetItem(&item);
}

// Returns 0 both when the item cannot be read and when its data is 0; the caller cannot tell the
// two apart.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
  TVITEM item = {};
  item.hItem = hItem;
  item.mask = TVIF_PARAM;
  return GetItem(&item) ? (DWORD_PTR)item.lParam : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
  TVITEM item = {};
  item.hItem = hItem;
  item.mask = TVIF_PARAM;
  item.lParam = (LPARAM)dwData;
  return SetItem(&item);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int &nImage, int &nSelectedImage) const {
  TVITEM item = {};
  item.hItem = hItem;
  item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  // On failure both references keep the values the caller gave them.
  if (!GetItem(&item)) return FALSE;
  nImage = item.iImage;
  nSelectedImage = item.iSelectedImage;
  return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
  TVITEM item = {};
  item.hItem = hItem;
  item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  item.iImage = nImage;
  item.iSelectedImage = nSelectedImage;
  return SetItem(&item);
}

// Returns the list that was set before. The tree does not destroy its image lists, so the new one
// must live as long as the tree uses it.
CImageList *CTreeCtrl::SetImageList(CImageList *pImageList, int nImageListType) {
  return CImageList::FromHandle((HIMAGELIST)SendMessage(TVM_SETIMAGELIST, nImageListType, (LPARAM)pImageList->GetSafeHandle()));
}

CImageList *CTreeCtrl::GetImageList(UINT nImageListType) const {
  return CImageList::FromHandle((HIMAGELIST)::SendMessage(m_hWnd, TVM_GETIMAGELIST, nImageListType, 0));
}

BOOL CToolTipCtrl::Create(CWnd *pParentWnd, DWORD dwStyle) {
  if (!CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, NULL, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                CW_USEDEFAULT, AfxSafeHwnd(pParentWnd), NULL))
    return FALSE;
  SetOwner(pParentWnd);
  return TRUE;
}

void CToolTipCtrl::FillInToolInfo(TOOLINFO &ti, CWnd *pWnd) const {
  ti = TOOLINFO();
  ti.cbSize = sizeof ti;
  // TTF_IDISHWND makes uId a window handle instead of a number, and TTF_SUBCLASS lets the tip
  // watch that window's mouse messages without having them relayed.
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = ::GetParent(AfxSafeHwnd(pWnd));
  ti.uId = (UINT_PTR)AfxSafeHwnd(pWnd);
}

BOOL CToolTipCtrl::AddTool(CWnd *pWnd, LPCTSTR lpszText) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd);
  ti.lpszText = (LPTSTR)lpszText;
  return (BOOL)SendMessage(TTM_ADDTOOL, 0, (LPARAM)&ti);
}

BOOL CToolTipCtrl::AddTool(CWnd *pWnd, UINT nIDText) {
  m_strText.LoadString(nIDText);
  return AddTool(pWnd, m_strText);
}

void CToolTipCtrl::DelTool(CWnd *pWnd) {
  TOOLINFO ti;
  // The tool is found by hwnd and uId alone, so no text is needed.
  FillInToolInfo(ti, pWnd);
  SendMessage(TTM_DELTOOL, 0, (LPARAM)&ti);
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd *pWnd) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd);
  ti.lpszText = (LPTSTR)lpszText;
  SendMessage(TTM_UPDATETIPTEXT, 0, (LPARAM)&ti);
}

}  // namespace QUIV_AFX_BUILD
