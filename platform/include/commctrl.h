/* The common controls: their classes, messages, notifications and the
   functions of comctl32.dll. */
#ifndef QUIV_COMMCTRL_H
#define QUIV_COMMCTRL_H

#include "windef.h"
#include "winuser.h"
#include "wingdi.h"

/* Put on each prototype below. It is defined ahead of the prsht.h include, so that header already
   sees it. */
#define WINCOMMCTRLAPI WINBASEAPI

#include "prsht.h"

#ifndef RC_INVOKED
/* The resource compiler predefines RC_INVOKED, so everything from here to the end is seen only by
   C and C++ code. The prototypes between the two QUIV_EXTERN_C macros need C linkage to match the
   names comctl32.dll exports. */
QUIV_EXTERN_C_BEGIN

/* ---- Start-up ---- */

typedef struct tagINITCOMMONCONTROLSEX {
  /* Set by the caller to sizeof(INITCOMMONCONTROLSEX), which is 8 here (two DWORDs), before the
     structure is passed on. */
  DWORD dwSize;
  /* One or more ICC_ bits combined with OR. */
  DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
/* The OR of the eight bits above it, 0x01 to 0x80. The later groups, such as ICC_DATE_CLASSES, lie
   outside it and must be added by name. */
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_DATE_CLASSES 0x00000100
#define ICC_USEREX_CLASSES 0x00000200
#define ICC_COOL_CLASSES 0x00000400
#define ICC_STANDARD_CLASSES 0x00004000

WINCOMMCTRLAPI void WINAPI InitCommonControls(void);
/* Registers the window classes behind the requested ICC_ bits, and returns FALSE on failure. A
   class must be registered before a window of it is created, or the creation fails. Repeated calls
   add to the set already registered. */
WINCOMMCTRLAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX *picce);

/* Notifications every common control may send (WM_NOTIFY). */
#define NM_FIRST (0U - 0U)
/* NM_FIRST is unsigned, so codes count down by wrapping: NM_OUTOFMEMORY is 0xFFFFFFFF and NM_CLICK
   0xFFFFFFFE. That matches the unsigned code member of NMHDR; compare them as unsigned values.
   Each control family starts at its own _FIRST lower down, which keeps its codes clear of these. */
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)

/* ---- Tab control ---- */

#define WC_TABCONTROLA "SysTabControl32"
/* The u prefix gives 16-bit units whatever the width of wchar_t on the compiler in use, as the
   wide window functions expect. */
#define WC_TABCONTROLW u"SysTabControl32"

#define TCS_SCROLLOPPOSITE 0x0001
#define TCS_BOTTOM 0x0002
/* Shares its value with TCS_BOTTOM. TCS_VERTICAL decides the meaning: with it the bit puts the
   tabs on the right, without it at the bottom. */
#define TCS_RIGHT 0x0002
#define TCS_FORCEICONLEFT 0x0010
#define TCS_FORCELABELLEFT 0x0020
#define TCS_HOTTRACK 0x0040
#define TCS_VERTICAL 0x0080
/* A zero style names the default and cannot be tested with &. Tabs are in effect when TCS_BUTTONS
   is clear; TCS_SINGLELINE and TCS_RIGHTJUSTIFY work the same way. */
#define TCS_TABS 0x0000
#define TCS_BUTTONS 0x0100
#define TCS_SINGLELINE 0x0000
#define TCS_MULTILINE 0x0200
#define TCS_RIGHTJUSTIFY 0x0000
#define TCS_FIXEDWIDTH 0x0400
#define TCS_RAGGEDRIGHT 0x0800
#define TCS_FOCUSONBUTTONDOWN 0x1000
#define TCS_OWNERDRAWFIXED 0x2000
#define TCS_TOOLTIPS 0x4000
#define TCS_FOCUSNEVER 0x8000

#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_RTLREADING 0x0004
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010

#define TCIS_BUTTONPRESSED 0x0001
#define TCIS_HIGHLIGHTED 0x0002

typedef struct tagTCITEMA {
  /* TCIF_ bits that say which of the other members count. On a set, members without their bit are
     ignored; on a get, only the named ones are filled in. */
  UINT mask;
  DWORD dwState;
  /* Selects which TCIS_ bits of dwState take part, so one state bit can be changed without
     disturbing the others. */
  DWORD dwStateMask;
  LPSTR pszText;
  /* Room in the pszText buffer, in characters, needed when text is fetched and ignored when it is
     set. After a fetch read the text through pszText, since the control may point it at other
     storage instead of filling the buffer. */
  int cchTextMax;
  int iImage;
  LPARAM lParam;
} TCITEMA, *LPTCITEMA;

typedef struct tagTCITEMW {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
} TCITEMW, *LPTCITEMW;

#define TCHT_NOWHERE 0x0001
#define TCHT_ONITEMICON 0x0002
#define TCHT_ONITEMLABEL 0x0004
/* A mask of two results (0x0006), of which a hit reports one. Test it with &, not with ==. */
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)

typedef struct tagTCHITTESTINFO {
  /* Filled in by the caller, in client coordinates of the tab control; flags is the control's
     answer. */
  POINT pt;
  UINT flags;
} TCHITTESTINFO, *LPTCHITTESTINFO;

#define TCM_FIRST 0x1300
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
/* Messages that carry text exist twice, and the number tells the control how to read the
   structure: TCM_GETITEMA is 0x1305 and takes a TCITEMA, TCM_GETITEMW is 0x133C and takes a
   TCITEMW. Mixing number and structure misreads the strings. */
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
/* Changing the selection this way sends the parent neither TCN_SELCHANGING nor TCN_SELCHANGE, so
   the caller must switch the page itself. */
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_SETITEMW (TCM_FIRST + 61)
#define TCM_INSERTITEMW (TCM_FIRST + 62)

#define TCN_FIRST (0U - 550U)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
/* Sent before the change; the parent returns TRUE to keep the current tab. TCN_SELCHANGE follows
   only once the change has happened. */
#define TCN_SELCHANGING (TCN_FIRST - 2)

#define TabCtrl_GetItemCount(hwnd) SendMessage((hwnd), TCM_GETITEMCOUNT, 0, 0)
/* TCM_GETITEM is defined further down, by the UNICODE block. This works because a macro's body is
   expanded where it is used, not where it is defined. The (int) cast makes a negative index
   sign-extend when WPARAM is wider than int. */
#define TabCtrl_GetItem(hwnd, iItem, pitem) SendMessage((hwnd), TCM_GETITEM, (WPARAM)(int)(iItem), (LPARAM)(pitem))
#define TabCtrl_SetItem(hwnd, iItem, pitem) SendMessage((hwnd), TCM_SETITEM, (WPARAM)(int)(iItem), (LPARAM)(pitem))
#define TabCtrl_InsertItem(hwnd, iItem, pitem) SendMessage((hwnd), TCM_INSERTITEM, (WPARAM)(int)(iItem), (LPARAM)(pitem))
#define TabCtrl_DeleteItem(hwnd, i) SendMessage((hwnd), TCM_DELETEITEM, (WPARAM)(int)(i), 0)
#define TabCtrl_DeleteAllItems(hwnd) SendMessage((hwnd), TCM_DELETEALLITEMS, 0, 0)
#define TabCtrl_GetItemRect(hwnd, i, prc) SendMessage((hwnd), TCM_GETITEMRECT, (WPARAM)(int)(i), (LPARAM)(RECT *)(prc))
#define TabCtrl_GetCurSel(hwnd) SendMessage((hwnd), TCM_GETCURSEL, 0, 0)
#define TabCtrl_SetCurSel(hwnd, i) SendMessage((hwnd), TCM_SETCURSEL, (WPARAM)(i), 0)
#define TabCtrl_HitTest(hwnd, pinfo) SendMessage((hwnd), TCM_HITTEST, 0, (LPARAM)(TCHITTESTINFO *)(pinfo))
/* Converts in either direction, writing the result back into prc. With bLarger TRUE a display area
   becomes the window rectangle that would hold it; with FALSE a window rectangle becomes the
   display area left beside the tabs. */
#define TabCtrl_AdjustRect(hwnd, bLarger, prc) SendMessage((hwnd), TCM_ADJUSTRECT, (WPARAM)(BOOL)(bLarger), (LPARAM)(RECT *)(prc))
#define TabCtrl_GetRowCount(hwnd) SendMessage((hwnd), TCM_GETROWCOUNT, 0, 0)
#define TabCtrl_GetCurFocus(hwnd) SendMessage((hwnd), TCM_GETCURFOCUS, 0, 0)
#define TabCtrl_SetCurFocus(hwnd, i) SendMessage((hwnd), TCM_SETCURFOCUS, (WPARAM)(i), 0)

#ifdef UNICODE
#define WC_TABCONTROL WC_TABCONTROLW
/* The unsuffixed structure and message names switch together here, so code that uses only these
   stays consistent. UNICODE must therefore be settled before this header is first included. */
typedef TCITEMW TCITEM;
typedef LPTCITEMW LPTCITEM;
#define TCM_GETITEM TCM_GETITEMW
#define TCM_SETITEM TCM_SETITEMW
#define TCM_INSERTITEM TCM_INSERTITEMW
#else
#define WC_TABCONTROL WC_TABCONTROLA
typedef TCITEMA TCITEM;
typedef LPTCITEMA LPTCITEM;
#define TCM_GETITEM TCM_GETITEMA
#define TCM_SETITEM TCM_SETITEMA
#define TCM_INSERTITEM TCM_INSERTITEMA
#endif

/* ---- Image lists ---- */

struct _IMAGELIST;
/* The structure is only declared, so the handle is opaque. It still has a type of its own, which
   stops other handles from being passed by mistake. */
typedef struct _IMAGELIST *HIMAGELIST;

/* As a background colour it means none, so images are drawn through their mask. CLR_DEFAULT asks
   ImageList_DrawEx to use the list's own colour. */
#define CLR_NONE 0xFFFFFFFFL
#define CLR_DEFAULT 0xFF000000L

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
/* The colour constants are values of one field, not separate flags; the numbered ones equal the
   bits per pixel, for example 0x18 for 24. Pick one and OR in ILC_MASK, which has bit 0 to itself.
   ORing two depths makes another: 0x08 | 0x10 is ILC_COLOR24. */
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_BLEND25 0x00000002
#define ILD_BLEND50 0x00000004
/* Another name for the same blend, so focus and selection drawing cannot be told apart from
   ILD_BLEND25 and ILD_BLEND50. */
#define ILD_FOCUS ILD_BLEND25
#define ILD_SELECTED ILD_BLEND50

/* cx and cy are the size of one image and hold for the whole list. cInitial is the room made at
   the start and cGrow the number of images added when it runs out. Returns NULL on failure; the
   caller ends the list with ImageList_Destroy. */
WINCOMMCTRLAPI HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
WINCOMMCTRLAPI BOOL WINAPI ImageList_Destroy(HIMAGELIST himl);
WINCOMMCTRLAPI int WINAPI ImageList_GetImageCount(HIMAGELIST himl);
WINCOMMCTRLAPI BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int *cx, int *cy);
WINCOMMCTRLAPI COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
WINCOMMCTRLAPI COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl);
/* The bitmap's width decides how many images are added: a strip 64 wide in a list with cx 16 gives
   4. Returns the index of the first new image, or -1 on failure. The pixels are copied, so the
   caller still owns both bitmaps and must delete them. */
WINCOMMCTRLAPI int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
/* Builds the mask from the picture: pixels of colour crMask become transparent. The list must have
   been created with ILC_MASK for the mask to be kept. */
WINCOMMCTRLAPI int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
/* An index of -1 appends instead of replacing, which is what ImageList_AddIcon relies on. The icon
   is copied and remains the caller's to destroy. */
WINCOMMCTRLAPI int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
/* Later images move down by one, so indices saved elsewhere go stale: after removing 2, the old 3
   is 2. An index of -1 empties the list, as ImageList_RemoveAll does. */
WINCOMMCTRLAPI BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i);
WINCOMMCTRLAPI BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
/* With dx and dy both zero the whole image is drawn; otherwise they limit the part drawn. */
WINCOMMCTRLAPI BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk,
                                            COLORREF rgbFg, UINT fStyle);
/* Creates a new list from one bitmap strip. The image height is the bitmap's height, and the count
   comes from its width divided by cx. The result belongs to the caller, as with ImageList_Create. */
WINCOMMCTRLAPI HIMAGELIST WINAPI ImageList_LoadImageA(HINSTANCE hi, LPCSTR lpbmp, int cx, int cGrow, COLORREF crMask, UINT uType,
                                                      UINT uFlags);
WINCOMMCTRLAPI HIMAGELIST WINAPI ImageList_LoadImageW(HINSTANCE hi, LPCWSTR lpbmp, int cx, int cGrow, COLORREF crMask, UINT uType,
                                                      UINT uFlags);
#define ImageList_AddIcon(himl, hicon) ImageList_ReplaceIcon(himl, -1, hicon)
#define ImageList_RemoveAll(himl) ImageList_Remove(himl, -1)
#define ImageList_LoadBitmap(hi, lpbmp, cx, cGrow, crMask) ImageList_LoadImage(hi, lpbmp, cx, cGrow, crMask, IMAGE_BITMAP, 0)
#ifdef UNICODE
#define ImageList_LoadImage ImageList_LoadImageW
#else
#define ImageList_LoadImage ImageList_LoadImageA
#endif

/* ---- Tree view ---- */

#define WC_TREEVIEWA "SysTreeView32"
#define WC_TREEVIEWW u"SysTreeView32"

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
/* The check mark is kept as a state image in bits 12 to 15 of the item state: image 1 is unchecked
   and 2 is checked. */
#define TVS_CHECKBOXES 0x0100
#define TVS_TRACKSELECT 0x0200
#define TVS_SINGLEEXPAND 0x0400
#define TVS_FULLROWSELECT 0x1000

struct _TREEITEM;
typedef struct _TREEITEM *HTREEITEM;

/* Reserved handle values, not items. The negative int is sign-extended, so on 64 bits TVI_ROOT is
   0xFFFFFFFFFFFF0000 and TVI_FIRST ends in 0001. TVI_ROOT stands for the parent of the top-level
   items; the other three are positions for hInsertAfter. */
#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)

#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040

#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040
/* Bits 8 to 11 of the state hold an overlay image index and bits 12 to 15 a state image index.
   These are small numbers inside the state word, not flags. */
#define TVIS_OVERLAYMASK 0x0F00
#define TVIS_STATEIMAGEMASK 0xF000
#define TVIS_USERMASK 0xF000
/* Moves a state image index into its place: 2 becomes 0x2000. The field has four bits, so 1 to 15
   are usable and 0 means no state image; 16 would give 0x10000, outside TVIS_STATEIMAGEMASK. */
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)

/* Stored in cChildren, it makes the control ask its parent whether the item has children when it
   needs to draw the button. */
#define I_CHILDRENCALLBACK (-1)

typedef struct tagTVITEMA {
  /* TVIF_ bits naming the members in use. On a get, hItem must be filled in by the caller, as it
     says which item is meant. */
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  /* The TVIS_ bits of state that are to be set or fetched. To make an item plain again, put
     TVIS_BOLD here and leave it out of state. */
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  /* Non-zero shows the expand button even before child items have been inserted, which allows them
     to be added on first expansion. */
  int cChildren;
  /* A value for the application's own use. If it points to allocated data, TVN_DELETEITEM is the
     moment to free it. */
  LPARAM lParam;
} TVITEMA, *LPTVITEMA;

typedef struct tagTVITEMW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
} TVITEMW, *LPTVITEMW;

typedef struct tagTVINSERTSTRUCTA {
  /* NULL or TVI_ROOT makes a top-level item. */
  HTREEITEM hParent;
  /* An existing sibling, or TVI_FIRST, TVI_LAST or TVI_SORT. */
  HTREEITEM hInsertAfter;
  TVITEMA item;
} TVINSERTSTRUCTA, *LPTVINSERTSTRUCTA;

typedef struct tagTVINSERTSTRUCTW {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  TVITEMW item;
} TVINSERTSTRUCTW, *LPTVINSERTSTRUCTW;

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
/* Numerically TVE_COLLAPSE | TVE_EXPAND, so compare the action with == rather than testing bits: a
   toggle would pass both tests. */
#define TVE_TOGGLE 0x0003

#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
/* The selected item. It serves both TVM_GETNEXTITEM, to read the selection, and TVM_SELECTITEM, to
   change it. The TVGN_ values are plain numbers and cannot be combined. */
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
#define TVHT_ONITEMSTATEICON 0x0040
/* Equals 0x0046: icon, label and state icon. A hit on the indent, the button or the space right of
   the label still reports an item but does not match this mask. */
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)

typedef struct tagTVHITTESTINFO {
  POINT pt;
  UINT flags;
  /* Written by the control along with flags, and NULL when no item is at pt. TVM_HITTEST also
     returns the same handle. */
  HTREEITEM hItem;
} TVHITTESTINFO, *LPTVHITTESTINFO;

#define TV_FIRST 0x1100
#define TVM_INSERTITEMA (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEMA (TV_FIRST + 12)
#define TVM_SETITEMA (TV_FIRST + 13)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SETITEMHEIGHT (TV_FIRST + 27)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_GETITEMSTATE (TV_FIRST + 39)
#define TVM_INSERTITEMW (TV_FIRST + 50)
#define TVM_GETITEMW (TV_FIRST + 62)
#define TVM_SETITEMW (TV_FIRST + 63)

/* How a selection was made (NMTREEVIEW.action). */
#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

typedef struct tagNMTREEVIEWA {
  NMHDR hdr;
  /* Its meaning follows the notification: a TVC_ value for selection changes, a TVE_ value for
     expansion. */
  UINT action;
  /* Which of the two items is filled in depends on the notification. Selection changes use both,
     expansion uses itemNew and deletion uses itemOld. Check hItem for NULL, since there may have
     been no earlier selection. */
  TVITEMA itemOld;
  TVITEMA itemNew;
  POINT ptDrag;
} NMTREEVIEWA, *LPNMTREEVIEWA;

typedef struct tagNMTREEVIEWW {
  NMHDR hdr;
  UINT action;
  TVITEMW itemOld;
  TVITEMW itemNew;
  POINT ptDrag;
} NMTREEVIEWW, *LPNMTREEVIEWW;

#define TVN_FIRST (0U - 400U)
/* Returning TRUE from this, or from TVN_ITEMEXPANDINGA, stops the change. The matching "ed"
   notifications arrive afterwards and cannot. */
#define TVN_SELCHANGINGA (TVN_FIRST - 1)
#define TVN_SELCHANGEDA (TVN_FIRST - 2)
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5)
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6)
#define TVN_DELETEITEMA (TVN_FIRST - 9)
#define TVN_KEYDOWN (TVN_FIRST - 12)
#define TVN_SELCHANGINGW (TVN_FIRST - 50)
#define TVN_SELCHANGEDW (TVN_FIRST - 51)
#define TVN_ITEMEXPANDINGW (TVN_FIRST - 54)
#define TVN_ITEMEXPANDEDW (TVN_FIRST - 55)
#define TVN_DELETEITEMW (TVN_FIRST - 58)

#define TreeView_InsertItem(hwnd, lpis) (HTREEITEM) SendMessage((hwnd), TVM_INSERTITEM, 0, (LPARAM)(lpis))
#define TreeView_DeleteItem(hwnd, hitem) SendMessage((hwnd), TVM_DELETEITEM, 0, (LPARAM)(HTREEITEM)(hitem))
/* TVI_ROOT as the item to delete stands for the whole tree. */
#define TreeView_DeleteAllItems(hwnd) SendMessage((hwnd), TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT)
#define TreeView_Expand(hwnd, hitem, code) SendMessage((hwnd), TVM_EXPAND, (WPARAM)(code), (LPARAM)(HTREEITEM)(hitem))
#define TreeView_GetCount(hwnd) SendMessage((hwnd), TVM_GETCOUNT, 0, 0)
#define TreeView_SetImageList(hwnd, himl, iImage) \
  (HIMAGELIST) SendMessage((hwnd), TVM_SETIMAGELIST, (WPARAM)(iImage), (LPARAM)(HIMAGELIST)(himl))
#define TreeView_GetImageList(hwnd, iImage) (HIMAGELIST) SendMessage((hwnd), TVM_GETIMAGELIST, (WPARAM)(iImage), 0)
/* The walking macros below are built on this one and differ only in code. Those that ask about the
   view as a whole pass NULL for the item. A NULL result means there is no such item, which ends a
   loop over siblings. */
#define TreeView_GetNextItem(hwnd, hitem, code) \
  (HTREEITEM) SendMessage((hwnd), TVM_GETNEXTITEM, (WPARAM)(code), (LPARAM)(HTREEITEM)(hitem))
#define TreeView_GetChild(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_CHILD)
#define TreeView_GetNextSibling(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_NEXT)
#define TreeView_GetPrevSibling(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_PREVIOUS)
#define TreeView_GetParent(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_PARENT)
#define TreeView_GetFirstVisible(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_FIRSTVISIBLE)
#define TreeView_GetSelection(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_CARET)
#define TreeView_GetRoot(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_ROOT)
#define TreeView_Select(hwnd, hitem, code) SendMessage((hwnd), TVM_SELECTITEM, (WPARAM)(code), (LPARAM)(HTREEITEM)(hitem))
#define TreeView_SelectItem(hwnd, hitem) TreeView_Select(hwnd, hitem, TVGN_CARET)
#define TreeView_SelectSetFirstVisible(hwnd, hitem) TreeView_Select(hwnd, hitem, TVGN_FIRSTVISIBLE)
#define TreeView_GetItem(hwnd, pitem) SendMessage((hwnd), TVM_GETITEM, 0, (LPARAM)(pitem))
#define TreeView_SetItem(hwnd, pitem) SendMessage((hwnd), TVM_SETITEM, 0, (LPARAM)(pitem))
/* The message has one pointer for both directions: the item's handle is written over the start of
   the RECT, and the control replaces it with the rectangle. The comma puts the write before the
   send. A non-zero code asks for the text only, zero for the whole line. If the result is FALSE
   the item is not visible and prc holds no rectangle. prc is evaluated twice, so avoid side
   effects in it. */
#define TreeView_GetItemRect(hwnd, hitem, prc, code) \
  (*(HTREEITEM *)(prc) = (hitem), SendMessage((hwnd), TVM_GETITEMRECT, (WPARAM)(code), (LPARAM)(RECT *)(prc)))
#define TreeView_HitTest(hwnd, lpht) (HTREEITEM) SendMessage((hwnd), TVM_HITTEST, 0, (LPARAM)(LPTVHITTESTINFO)(lpht))
#define TreeView_EnsureVisible(hwnd, hitem) SendMessage((hwnd), TVM_ENSUREVISIBLE, 0, (LPARAM)(HTREEITEM)(hitem))
#define TreeView_GetItemState(hwnd, hti, mask) SendMessage((hwnd), TVM_GETITEMSTATE, (WPARAM)(hti), (LPARAM)(mask))

#ifdef UNICODE
/* One switch for the class name, the structures, the messages and the notifications. The parent's
   handler and its sends must agree, or a TVN_ case compares against a code that does not arrive. */
#define WC_TREEVIEW WC_TREEVIEWW
typedef TVITEMW TVITEM;
typedef LPTVITEMW LPTVITEM;
typedef TVINSERTSTRUCTW TVINSERTSTRUCT;
typedef LPTVINSERTSTRUCTW LPTVINSERTSTRUCT;
typedef NMTREEVIEWW NMTREEVIEW;
typedef LPNMTREEVIEWW LPNMTREEVIEW;
#define TVM_INSERTITEM TVM_INSERTITEMW
#define TVM_GETITEM TVM_GETITEMW
#define TVM_SETITEM TVM_SETITEMW
#define TVN_SELCHANGING TVN_SELCHANGINGW
#define TVN_SELCHANGED TVN_SELCHANGEDW
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGW
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDW
#define TVN_DELETEITEM TVN_DELETEITEMW
#else
#define WC_TREEVIEW WC_TREEVIEWA
typedef TVITEMA TVITEM;
typedef LPTVITEMA LPTVITEM;
typedef TVINSERTSTRUCTA TVINSERTSTRUCT;
typedef LPTVINSERTSTRUCTA LPTVINSERTSTRUCT;
typedef NMTREEVIEWA NMTREEVIEW;
typedef LPNMTREEVIEWA LPNMTREEVIEW;
#define TVM_INSERTITEM TVM_INSERTITEMA
#define TVM_GETITEM TVM_GETITEMA
#define TVM_SETITEM TVM_SETITEMA
#define TVN_SELCHANGING TVN_SELCHANGINGA
#define TVN_SELCHANGED TVN_SELCHANGEDA
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGA
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDA
#define TVN_DELETEITEM TVN_DELETEITEMA
#endif

/* ---- Progress bar ---- */

#define PROGRESS_CLASSA "msctls_progress32"
#define PROGRESS_CLASSW u"msctls_progress32"

#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04

/* Control messages counted from WM_USER have meaning only for their own class. WM_USER + 1 is
   PBM_SETRANGE here, TBM_GETRANGEMIN for a trackbar, TTM_ACTIVATE for a tool tip, TB_ENABLEBUTTON
   for a toolbar and SB_SETTEXTA for a status bar, so a wrong window handle gives a different
   action, not an error. This one packs both limits into 16-bit halves of lParam; PBM_SETRANGE32
   takes them whole. */
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
/* Advances by the PBM_SETSTEP amount and starts again from the minimum once past the maximum,
   whereas PBM_DELTAPOS stops at the limit. */
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)

typedef struct {
  int iLow;
  int iHigh;
} PBRANGE, *PPBRANGE;

/* ---- Trackbar ---- */

#define TRACKBAR_CLASSA "msctls_trackbar32"
#define TRACKBAR_CLASSW u"msctls_trackbar32"

#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
#define TBS_HORZ 0x0000
/* Shares 0x0004 with TBS_LEFT, and TBS_BOTTOM shares 0 with TBS_RIGHT; TBS_VERT decides which pair
   applies. */
#define TBS_TOP 0x0004
#define TBS_BOTTOM 0x0000
#define TBS_LEFT 0x0004
#define TBS_RIGHT 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBS_ENABLESELRANGE 0x0020
#define TBS_FIXEDLENGTH 0x0040
#define TBS_NOTHUMB 0x0080

#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC (WM_USER + 3)
#define TBM_SETTIC (WM_USER + 4)
/* The position goes in lParam; wParam says whether to redraw. TBM_SETRANGE follows the same
   pattern, with MAKELONG(min, max) in lParam. */
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)

/* The codes in WM_HSCROLL and WM_VSCROLL from a trackbar. */
#define TB_LINEUP 0
/* The code is in the low word of wParam. The high word carries a position only for
   TB_THUMBPOSITION and TB_THUMBTRACK; for the others ask with TBM_GETPOS. Despite the prefix these
   are not toolbar messages, which are the TB_ names based on WM_USER. */
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

/* ---- Up-down control ---- */

#define UPDOWN_CLASSA "msctls_updown32"
#define UPDOWN_CLASSW u"msctls_updown32"

#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
/* Takes the window just before it in the z-order as its buddy, so the order in which the controls
   are created matters. */
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080

/* The 16-bit messages pack limits and positions into half words; this keeps them between -32767
   and 32767. The messages ending in 32 take larger values. */
#define UD_MAXVAL 0x7fff
#define UD_MINVAL (-UD_MAXVAL)

#define UDM_SETRANGE (WM_USER + 101) /* lParam MAKELONG(max, min) */
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104) /* HIWORD non-zero: the buddy's text is no number */
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
/* Takes the minimum in wParam and the maximum in lParam, the reverse of the order packed by
   UDM_SETRANGE. */
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
/* The whole result is the position, leaving no room for an error mark; lParam may point to a BOOL
   that is set non-zero when the value could not be read. */
#define UDM_GETPOS32 (WM_USER + 114)

#define UDN_FIRST (0U - 721U)
/* Sent before the position moves. A non-zero return prevents the move. */
#define UDN_DELTAPOS (UDN_FIRST - 1)

typedef struct _NM_UPDOWN {
  NMHDR hdr;
  int iPos;
  /* The proposed change, which the handler may alter. With iPos 10 and iDelta 1 the control is
     heading for 11. */
  int iDelta;
} NMUPDOWN, *LPNMUPDOWN;

/* The upper limit comes before the lower one in the argument list. */
WINCOMMCTRLAPI HWND WINAPI CreateUpDownControl(DWORD dwStyle, int x, int y, int cx, int cy, HWND hParent, int nID,
                                               HINSTANCE hInst, HWND hBuddy, int nUpper, int nLower, int nPos);

/* ---- Tool tips ---- */

#define TOOLTIPS_CLASSA "tooltips_class32"
#define TOOLTIPS_CLASSW u"tooltips_class32"

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02

/* The tool is a whole window: uId then holds its handle and rect is ignored. */
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
/* Lets the tool tip watch the tool's mouse messages itself. Without it the application has to pass
   them on with TTM_RELAYEVENT. */
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100
/* Set by a TTN_GETDISPINFO handler to have the control keep the text it was given and not ask
   again. */
#define TTF_DI_SETITEM 0x8000

/* A marker with all bits set, compared but not read as a string. A tool with this text has the
   control send TTN_GETDISPINFO to its hwnd each time the text is needed. */
#define LPSTR_TEXTCALLBACKA ((LPSTR)(LONG_PTR)-1)
#define LPSTR_TEXTCALLBACKW ((LPWSTR)(LONG_PTR)-1)

typedef struct tagTOOLINFOA {
  /* Must be set before every message that takes the structure, because the control uses it to
     recognise the layout. */
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  /* Together with hwnd it identifies the tool, so later messages must repeat the same pair. */
  UINT_PTR uId;
  RECT rect;
  /* Module to load the text from when lpszText holds a string resource identifier instead of a
     pointer. */
  HINSTANCE hinst;
  LPSTR lpszText;
  LPARAM lParam;
} TTTOOLINFOA, *LPTTTOOLINFOA, TOOLINFOA, *LPTOOLINFOA;

typedef struct tagTOOLINFOW {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPWSTR lpszText;
  LPARAM lParam;
} TTTOOLINFOW, *LPTTTOOLINFOW, TOOLINFOW, *LPTOOLINFOW;

/* The offset of lParam, which is the size of the structure without that last member. The & takes
   an address and the casts turn it into a number: 40 with 32-bit pointers, 56 with 64-bit ones.
   Pass it as cbSize when the control does not know lParam. */
#define TTTOOLINFOA_V1_SIZE ((UINT)(size_t) & ((TOOLINFOA *)0)->lParam)
#define TTTOOLINFOW_V1_SIZE ((UINT)(size_t) & ((TOOLINFOW *)0)->lParam)

/* Sets all three delays from one value, in fixed proportion; the others set one delay each. */
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_ADDTOOLA (WM_USER + 4)
#define TTM_DELTOOLA (WM_USER + 5)
#define TTM_NEWTOOLRECTA (WM_USER + 6)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLINFOA (WM_USER + 8)
#define TTM_GETTEXTA (WM_USER + 11)
#define TTM_UPDATETIPTEXTA (WM_USER + 12)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_GETDELAYTIME (WM_USER + 21)
/* Also turns on multi-line tips: line breaks in the text take effect once a width is set. A width
   of -1 allows any width. */
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_POP (WM_USER + 28)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_NEWTOOLRECTW (WM_USER + 52)
#define TTM_GETTOOLINFOW (WM_USER + 53)
#define TTM_GETTEXTW (WM_USER + 56)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)

#define TTN_FIRST (0U - 520U)
#define TTN_GETDISPINFOA (TTN_FIRST - 0)
#define TTN_GETDISPINFOW (TTN_FIRST - 10)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
#define TTN_NEEDTEXTA TTN_GETDISPINFOA
#define TTN_NEEDTEXTW TTN_GETDISPINFOW

typedef struct tagNMTTDISPINFOA {
  NMHDR hdr;
  LPSTR lpszText;
  /* Holds 79 characters and the terminator. For longer text, point lpszText at a buffer that stays
     valid after the handler returns. */
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
} NMTTDISPINFOA, *LPNMTTDISPINFOA, TOOLTIPTEXTA, *LPTOOLTIPTEXTA;

typedef struct tagNMTTDISPINFOW {
  NMHDR hdr;
  LPWSTR lpszText;
  WCHAR szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
} NMTTDISPINFOW, *LPNMTTDISPINFOW, TOOLTIPTEXTW, *LPTOOLTIPTEXTW;

/* ---- Styles every bar control shares ---- */

#define CCS_TOP 0x00000001L
#define CCS_NOMOVEY 0x00000002L
/* Equals CCS_TOP | CCS_NOMOVEY, so mask with 3 and compare; testing CCS_TOP alone also matches a
   bar at the bottom. */
#define CCS_BOTTOM 0x00000003L
#define CCS_NORESIZE 0x00000004L
#define CCS_NOPARENTALIGN 0x00000008L
#define CCS_ADJUSTABLE 0x00000020L
#define CCS_NODIVIDER 0x00000040L
#define CCS_VERT 0x00000080L

/* ---- Toolbar ---- */

#define TOOLBARCLASSNAMEA "ToolbarWindow32"
#define TOOLBARCLASSNAMEW u"ToolbarWindow32"

typedef struct _TBBUTTON {
  /* Index of the button's image; for a separator it is the width in pixels instead. */
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  /* Fills the gap so that, with 8-byte pointers, dwData falls at offset 16 and the structure is 32
     bytes. The array of buttons is read by stride, so the layout must match the control's. */
  BYTE bReserved[6];
  DWORD_PTR dwData;
  /* Either an index into the toolbar's own strings or a pointer to text. */
  INT_PTR iString;
} TBBUTTON, *PTBBUTTON, *LPTBBUTTON;
typedef const TBBUTTON *LPCTBBUTTON;

typedef struct tagTBADDBITMAP {
  HINSTANCE hInst;
  /* A resource identifier in hInst, or a bitmap handle when hInst is NULL. With HINST_COMMCTRL it
     is one of the IDB_ values. */
  UINT_PTR nID;
} TBADDBITMAP, *LPTBADDBITMAP;

#define HINST_COMMCTRL ((HINSTANCE)(LONG_PTR)-1)
#define IDB_STD_SMALL_COLOR 0
#define IDB_STD_LARGE_COLOR 1

/* Positions within the standard bitmap, not within the toolbar. Add the index TB_ADDBITMAP
   returned: if that was 5, the save image is 5 + STD_FILESAVE = 13. */
#define STD_CUT 0
#define STD_COPY 1
#define STD_PASTE 2
#define STD_UNDO 3
#define STD_REDOW 4
#define STD_DELETE 5
#define STD_FILENEW 6
#define STD_FILEOPEN 7
#define STD_FILESAVE 8
#define STD_PRINTPRE 9
#define STD_PROPERTIES 10
#define STD_HELP 11
#define STD_FIND 12
#define STD_REPLACE 13
#define STD_PRINT 14

#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
/* Needs to be set explicitly: a button added with fsState 0 is disabled. */
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTATE_INDETERMINATE 0x10
#define TBSTATE_WRAP 0x20

#define TBSTYLE_BUTTON 0x0000
#define TBSTYLE_SEP 0x0001
#define TBSTYLE_CHECK 0x0002
#define TBSTYLE_GROUP 0x0004
/* Stays down when pressed and releases the others in its group, a run of neighbouring buttons with
   this style. */
#define TBSTYLE_CHECKGROUP (TBSTYLE_GROUP | TBSTYLE_CHECK)
#define TBSTYLE_DROPDOWN 0x0008
#define TBSTYLE_AUTOSIZE 0x0010
#define TBSTYLE_NOPREFIX 0x0020
/* From here on the values exceed 0xFF and do not fit TBBUTTON.fsStyle, a BYTE. They are window
   styles for the toolbar; the smaller ones above describe single buttons. */
#define TBSTYLE_TOOLTIPS 0x0100
#define TBSTYLE_WRAPABLE 0x0200
#define TBSTYLE_ALTDRAG 0x0400
#define TBSTYLE_FLAT 0x0800
#define TBSTYLE_LIST 0x1000
#define TBSTYLE_TRANSPARENT 0x8000

/* This and the other state messages name a button by its command identifier. TB_DELETEBUTTON,
   TB_GETBUTTON and TB_GETITEMRECT take a position, which TB_COMMANDTOINDEX supplies. */
#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_INDETERMINATE (WM_USER + 5)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_ISBUTTONHIDDEN (WM_USER + 12)
/* Replaces the whole state, so include TBSTATE_ENABLED when setting another bit or the button goes
   grey. */
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
#define TB_ADDBITMAP (WM_USER + 19)
#define TB_ADDBUTTONSA (WM_USER + 20)
#define TB_INSERTBUTTONA (WM_USER + 21)
#define TB_DELETEBUTTON (WM_USER + 22)
#define TB_GETBUTTON (WM_USER + 23)
#define TB_BUTTONCOUNT (WM_USER + 24)
#define TB_COMMANDTOINDEX (WM_USER + 25)
#define TB_GETITEMRECT (WM_USER + 29)
/* Tells the control sizeof(TBBUTTON). Send it before adding buttons to a toolbar made with
   CreateWindowEx; CreateToolbarEx receives the size as uStructSize. */
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30)
#define TB_SETBUTTONSIZE (WM_USER + 31)
#define TB_SETBITMAPSIZE (WM_USER + 32)
#define TB_AUTOSIZE (WM_USER + 33)
#define TB_GETTOOLTIPS (WM_USER + 35)
#define TB_SETTOOLTIPS (WM_USER + 36)
#define TB_SETPARENT (WM_USER + 37)
#define TB_GETBUTTONSIZE (WM_USER + 58)
#define TB_INSERTBUTTONW (WM_USER + 67)
#define TB_ADDBUTTONSW (WM_USER + 68)

WINCOMMCTRLAPI HWND WINAPI CreateToolbarEx(HWND hwnd, DWORD ws, UINT wID, int nBitmaps, HINSTANCE hBMInst, UINT_PTR wBMID,
                                           LPCTBBUTTON lpButtons, int iNumButtons, int dxButton, int dyButton, int dxBitmap,
                                           int dyBitmap, UINT uStructSize);

/* ---- Status bar ---- */

#define STATUSCLASSNAMEA "msctls_statusbar32"
#define STATUSCLASSNAMEW u"msctls_statusbar32"

#define SBARS_SIZEGRIP 0x0100

#define SB_SETTEXTA (WM_USER + 1)
#define SB_GETTEXTA (WM_USER + 2)
#define SB_GETTEXTLENGTHA (WM_USER + 3)
/* wParam is the number of parts and lParam an array of their right edges, not widths. {100, 200,
   -1} gives two parts of 100 and a third reaching to the window's end. */
#define SB_SETPARTS (WM_USER + 4)
#define SB_GETPARTS (WM_USER + 6)
#define SB_GETBORDERS (WM_USER + 7)
#define SB_SETMINHEIGHT (WM_USER + 8)
#define SB_SIMPLE (WM_USER + 9)
#define SB_GETRECT (WM_USER + 10)
#define SB_SETTEXTW (WM_USER + 11)
/* The wide numbers are not in the order of the narrow ones: here the length comes before the text,
   so one set cannot be derived from the other by a fixed offset. */
#define SB_GETTEXTLENGTHW (WM_USER + 12)
#define SB_GETTEXTW (WM_USER + 13)
#define SB_ISSIMPLE (WM_USER + 14)

/* Used in place of a part index to address the text of simple mode, which is kept apart from the
   parts. */
#define SB_SIMPLEID 0x00ff

/* The SBT_ bits lie above the low byte and are ORed with the part index in wParam of SB_SETTEXT:
   part 2 without borders is 0x0102. */
#define SBT_OWNERDRAW 0x1000
#define SBT_NOBORDERS 0x0100
#define SBT_POPOUT 0x0200
#define SBT_RTLREADING 0x0400

WINCOMMCTRLAPI HWND WINAPI CreateStatusWindowA(LONG style, LPCSTR lpszText, HWND hwndParent, UINT wID);
WINCOMMCTRLAPI HWND WINAPI CreateStatusWindowW(LONG style, LPCWSTR lpszText, HWND hwndParent, UINT wID);

#ifdef UNICODE
#define TOOLBARCLASSNAME TOOLBARCLASSNAMEW
#define STATUSCLASSNAME STATUSCLASSNAMEW
#define TB_ADDBUTTONS TB_ADDBUTTONSW
#define TB_INSERTBUTTON TB_INSERTBUTTONW
#define SB_SETTEXT SB_SETTEXTW
#define SB_GETTEXT SB_GETTEXTW
#define SB_GETTEXTLENGTH SB_GETTEXTLENGTHW
#define CreateStatusWindow CreateStatusWindowW
#else
#define TOOLBARCLASSNAME TOOLBARCLASSNAMEA
#define STATUSCLASSNAME STATUSCLASSNAMEA
#define TB_ADDBUTTONS TB_ADDBUTTONSA
#define TB_INSERTBUTTON TB_INSERTBUTTONA
#define SB_SETTEXT SB_SETTEXTA
#define SB_GETTEXT SB_GETTEXTA
#define SB_GETTEXTLENGTH SB_GETTEXTLENGTHA
#define CreateStatusWindow CreateStatusWindowA
#endif

/* What a parent answers WM_NOTIFYFORMAT with: the character set of the
   notifications it wants. */
#ifndef WM_NOTIFYFORMAT
#define WM_NOTIFYFORMAT 0x0055
/* The two NFR_ values are answers and the two NF_ values are the question in lParam. NF_QUERY
   comes from a control to its parent; NF_REQUERY tells a control to ask again. All four depend on
   the guard above, so they are skipped if WM_NOTIFYFORMAT is already defined. */
#define NFR_ANSI 1
#define NFR_UNICODE 2
#define NF_QUERY 3
#define NF_REQUERY 4
#endif

#ifdef UNICODE
#define PROGRESS_CLASS PROGRESS_CLASSW
#define TRACKBAR_CLASS TRACKBAR_CLASSW
#define UPDOWN_CLASS UPDOWN_CLASSW
#define TOOLTIPS_CLASS TOOLTIPS_CLASSW
/* Structures, callback marker and TTM_ numbers must come from the same character set, as the
   control reads lpszText according to the message number. */
typedef TOOLINFOW TOOLINFO;
typedef LPTOOLINFOW LPTOOLINFO;
typedef TTTOOLINFOW TTTOOLINFO;
typedef NMTTDISPINFOW NMTTDISPINFO;
typedef LPNMTTDISPINFOW LPNMTTDISPINFO;
typedef TOOLTIPTEXTW TOOLTIPTEXT;
typedef LPTOOLTIPTEXTW LPTOOLTIPTEXT;
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKW
#define TTM_ADDTOOL TTM_ADDTOOLW
#define TTM_DELTOOL TTM_DELTOOLW
#define TTM_NEWTOOLRECT TTM_NEWTOOLRECTW
#define TTM_GETTOOLINFO TTM_GETTOOLINFOW
#define TTM_GETTEXT TTM_GETTEXTW
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTW
#define TTN_GETDISPINFO TTN_GETDISPINFOW
#define TTN_NEEDTEXT TTN_NEEDTEXTW
#define TTTOOLINFO_V1_SIZE TTTOOLINFOW_V1_SIZE
#else
#define PROGRESS_CLASS PROGRESS_CLASSA
#define TRACKBAR_CLASS TRACKBAR_CLASSA
#define UPDOWN_CLASS UPDOWN_CLASSA
#define TOOLTIPS_CLASS TOOLTIPS_CLASSA
typedef TOOLINFOA TOOLINFO;
typedef LPTOOLINFOA LPTOOLINFO;
typedef TTTOOLINFOA TTTOOLINFO;
typedef NMTTDISPINFOA NMTTDISPINFO;
typedef LPNMTTDISPINFOA LPNMTTDISPINFO;
typedef TOOLTIPTEXTA TOOLTIPTEXT;
typedef LPTOOLTIPTEXTA LPTOOLTIPTEXT;
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA
#define TTM_ADDTOOL TTM_ADDTOOLA
#define TTM_DELTOOL TTM_DELTOOLA
#define TTM_NEWTOOLRECT TTM_NEWTOOLRECTA
#define TTM_GETTOOLINFO TTM_GETTOOLINFOA
#define TTM_GETTEXT TTM_GETTEXTA
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTA
#define TTN_GETDISPINFO TTN_GETDISPINFOA
#define TTN_NEEDTEXT TTN_NEEDTEXTA
#define TTTOOLINFO_V1_SIZE TTTOOLINFOA_V1_SIZE
#endif

QUIV_EXTERN_C_END
#endif /* RC_INVOKED */
#endif
