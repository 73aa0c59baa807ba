/* The class library's window classes: the application and its threads,
   command targets with their message maps, windows and dialogs with data
   exchange, the standard controls, menus, the GDI wrappers and the
   geometry types.

   Each thread keeps a map from window handles to the CWnd objects made
   on it (and likewise for device contexts, GDI objects and menus). A
   handle with no object of its own gets a temporary one from FromHandle;
   temporary objects live until the thread is next idle (CWinThread::
   OnIdle) and must not be kept. */
#ifndef QUIV_AFXWIN_H
#define QUIV_AFXWIN_H

#include "afx.h"

#include <shellapi.h>

/* ---- Identifiers the library reserves ---- */
#define IDC_STATIC (-1)
#define ID_HELP 0xE146
#define ID_DEFAULT_HELP 0xE14A
#define ID_HELP_INDEX 0xE142
#define ID_HELP_FINDER 0xE143
#define ID_CONTEXT_HELP 0xE145
#define ID_APP_EXIT 0xE141
#define ID_APP_ABOUT 0xE140
#define HID_BASE_COMMAND 0x00010000UL
#define HID_BASE_RESOURCE 0x00020000UL
#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_STATUS_BAR 0xE801

/* Messages the library sends itself. */
#define WM_COMMANDHELP 0x0365
#define WM_KICKIDLE 0x036A
#define WM_QUERYCENTERWND 0x036B
#define WM_IDLEUPDATECMDUI 0x0363
// Added to a message number to form the number under which a control gets its own notification
// back. WM_COMMAND (0x0111) becomes 0xBD11 and WM_NOTIFY (0x004E) becomes 0xBC4E, so an entry for
// a reflected message is not confused with one for the plain message.
#define WM_REFLECT_BASE 0xBC00
#define WM_CTLCOLOR 0x0019 /* every WM_CTLCOLOR* message, with its kind */

/* Command codes of OnCmdMsg. */
#define CN_COMMAND 0
// All 32 bits are set, while the map macros cut notification codes to 16 bits. A control's code
// can reach at most 0xFFFF, so it cannot be mistaken for an update request.
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

/* The kinds WM_CTLCOLOR handlers get (WM_CTLCOLOR* - WM_CTLCOLORMSGBOX). */
#define CTLCOLOR_MSGBOX 0
// These values must keep the order of the Windows messages, since the kind is found by
// subtraction: WM_CTLCOLOREDIT 0x0133 - 0x0132 gives 1, and WM_CTLCOLORSTATIC 0x0138 - 0x0132
// gives 6.
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

#define afx_msg

// The names are used unqualified because the namespace is inline, yet its name still becomes part
// of every linked symbol. Objects built with different values of QUIV_AFX_BUILD therefore fail to
// link to each other instead of mixing two layouts of the same class.
inline namespace QUIV_AFX_BUILD {

// The classes below refer to each other through pointers before they are defined. Inline bodies
// that need a member of a class still incomplete at that point go through the Afx Safe templates
// instead of using the pointer directly.
class CWnd;
class CDC;
class CMenu;
class CCmdUI;
class CWinThread;
class CWinApp;
class CScrollBar;
class CDataExchange;

/* Null-tolerant handle getters, for the library's own inline code. */
template <class T>
inline HGDIOBJ AfxSafeGdi(const T *p) {
  // Since T is a template parameter, m_hObject is looked up only when the call is instantiated.
  // The argument's class must be complete by then, but not here.
  return p ? p->m_hObject : NULL;
}
template <class T>
inline HWND AfxSafeHwnd(const T *p) {
  // A null object becomes a NULL window handle, which many Windows calls accept with a meaning of
  // their own, such as no parent for SetParent.
  return p ? p->m_hWnd : NULL;
}
template <class T>
inline HDC AfxSafeHdc(const T *p) {
  // Lets BitBlt and StretchBlt be called with a null source DC, which is right for raster
  // operations that use no source, such as BLACKNESS.
  return p ? p->m_hDC : NULL;
}
template <class T>
inline HMENU AfxSafeHmenu(const T *p) {
  // SetMenu relies on this: a null CMenu pointer reaches Windows as NULL and takes the menu bar
  // off the window.
  return p ? p->m_hMenu : NULL;
}
/* GetSafeHwnd and its kind are called through null pointers by design;
   the compiler is kept from assuming `this` is never null. */
inline bool AfxIsNull(const void *p) {
  // The empty assembly claims to read and write p, so the compiler must drop what it had concluded
  // about the pointer. Without it the test below could be folded to false for a `this` pointer,
  // and the GetSafe methods would read through null.
  __asm__("" : "+r"(p));
  return p == NULL;
}

/* The width or height of a window's rectangle: CW_USEDEFAULT from
   CFrameWnd::rectDefault's (CW_USEDEFAULT, CW_USEDEFAULT, 0, 0), as the
   difference wraps to it on Windows. */
inline int AfxExtent(int nStart, int nEnd) { return (int)((unsigned)nEnd - (unsigned)nStart); }

/* ---- Geometry ---- */
class CSize : public tagSIZE {
 public:
  // Starts at zero, unlike a plain SIZE, whose fields are indeterminate when it is a local
  // variable.
  CSize() { cx = cy = 0; }
  CSize(int initCX, int initCY) { cx = initCX, cy = initCY; }
  CSize(SIZE initSize) { cx = initSize.cx, cy = initSize.cy; }
  // Unpacks two signed 16-bit values, width in the low word. The casts to short keep negative
  // values: 0xFFFF0005 gives cx 5 and cy -1, not 65535.
  CSize(DWORD dwSize) { cx = (short)LOWORD(dwSize), cy = (short)HIWORD(dwSize); }
  BOOL operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
  BOOL operator!=(SIZE size) const { return !(*this == size); }
  void operator+=(SIZE size) { cx += size.cx, cy += size.cy; }
  void operator-=(SIZE size) { cx -= size.cx, cy -= size.cy; }
  CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
  CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
};

// Adds no data members and no virtual methods to POINT, so a CPoint can be passed wherever Windows
// wants a POINT. CRect::TopLeft and BottomRight also depend on this.
class CPoint : public tagPOINT {
 public:
  CPoint() { x = y = 0; }
  CPoint(int initX, int initY) { x = initX, y = initY; }
  CPoint(POINT initPt) { x = initPt.x, y = initPt.y; }
  CPoint(SIZE initSize) { x = initSize.cx, y = initSize.cy; }
  // For coordinates packed into a message parameter, x in the low word. Each half is
  // sign-extended, so 0x0014FFF6 gives x -10 and y 20.
  CPoint(DWORD dwPoint) { x = (short)LOWORD(dwPoint), y = (short)HIWORD(dwPoint); }
  void Offset(int xOffset, int yOffset) { x += xOffset, y += yOffset; }
  void Offset(POINT point) { Offset(point.x, point.y); }
  void Offset(SIZE size) { Offset(size.cx, size.cy); }
  BOOL operator==(POINT point) const { return x == point.x && y == point.y; }
  BOOL operator!=(POINT point) const { return !(*this == point); }
  void operator+=(SIZE size) { Offset(size); }
  void operator-=(SIZE size) { Offset(-size.cx, -size.cy); }
  void operator+=(POINT point) { Offset(point); }
  void operator-=(POINT point) { Offset(-point.x, -point.y); }
  CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
  // Taking a size from a point gives another point; the overload below, taking a point from a
  // point, gives the distance between them as a CSize. The static type of the right operand
  // chooses between them.
  CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
  CPoint operator+(POINT point) const { return CPoint(x + point.x, y + point.y); }
  CSize operator-(POINT point) const { return CSize(x - point.x, y - point.y); }
  CPoint operator-() const { return CPoint(-x, -y); }
};

// Holds edges, not a size, and nothing here keeps left below right or top below bottom. Most calls
// go straight to the Windows rectangle functions, which treat the right and bottom edges as lying
// outside the rectangle. Call NormalizeRect before relying on the order of the edges.
class CRect : public tagRECT {
 public:
  CRect() { left = top = right = bottom = 0; }
  CRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
  CRect(const RECT &srcRect) { ::CopyRect(this, &srcRect); }
  CRect(LPCRECT lpSrcRect) { ::CopyRect(this, lpSrcRect); }
  // The second argument's type decides its meaning. A SIZE is added to the corner, so (10, 20)
  // with size (30, 40) gives right 40 and bottom 60; in the constructor below a POINT is taken as
  // the opposite corner itself.
  CRect(POINT point, SIZE size) { left = point.x, top = point.y, right = left + size.cx, bottom = top + size.cy; }
  CRect(POINT topLeft, POINT bottomRight) { left = topLeft.x, top = topLeft.y, right = bottomRight.x, bottom = bottomRight.y; }

  // Negative when the edges are reversed: left 50 and right 20 give -30.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  // Views the rectangle's first two fields as a point, so writing through the reference moves the
  // left and top edges. This needs left, top, right, bottom to lie in memory as two consecutive x,
  // y pairs. The reference lives only as long as the rectangle.
  CPoint &TopLeft() { return *reinterpret_cast<CPoint *>(this); }
  CPoint &BottomRight() { return *(reinterpret_cast<CPoint *>(this) + 1); }
  const CPoint &TopLeft() const { return *reinterpret_cast<const CPoint *>(this); }
  const CPoint &BottomRight() const { return *(reinterpret_cast<const CPoint *>(this) + 1); }
  // Integer division drops the fraction towards zero: edges 0 and 5 give 2, while -5 and 0 give
  // -2. A centre can therefore shift by one pixel when the same rectangle is moved across the
  // origin.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }

  // Empty means no area, that is right <= left or bottom <= top; IsRectNull below asks for all
  // four edges to be zero. The rectangle (5, 5, 5, 9) is empty but not null.
  BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
  BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  // The left and top edges count as inside, the right and bottom ones do not: in (0, 0, 10, 10)
  // the point (9, 9) is a hit and (10, 10) is not.
  BOOL PtInRect(POINT point) const { return ::PtInRect(this, point); }
  void SetRect(int x1, int y1, int x2, int y2) { ::SetRect(this, x1, y1, x2, y2); }
  void SetRectEmpty() { ::SetRectEmpty(this); }
  void CopyRect(LPCRECT lpSrcRect) { ::CopyRect(this, lpSrcRect); }
  BOOL EqualRect(LPCRECT lpRect) const { return ::EqualRect(this, lpRect); }
  // Moves each edge outwards, so the width grows by 2 * x and the height by 2 * y. Inflating (10,
  // 10, 20, 20) by 1 and 2 gives (9, 8, 21, 22).
  void InflateRect(int x, int y) { ::InflateRect(this, x, y); }
  void InflateRect(SIZE size) { ::InflateRect(this, size.cx, size.cy); }
  // Shrinks by inflating with negated amounts, without a limit at zero. Deflating a rectangle with
  // edges 0 and 10 by 6 leaves left 6 and right 4, which is reversed and counts as empty.
  void DeflateRect(int x, int y) { ::InflateRect(this, -x, -y); }
  void DeflateRect(SIZE size) { ::InflateRect(this, -size.cx, -size.cy); }
  void OffsetRect(int x, int y) { ::OffsetRect(this, x, y); }
  void OffsetRect(POINT point) { ::OffsetRect(this, point.x, point.y); }
  void OffsetRect(SIZE size) { ::OffsetRect(this, size.cx, size.cy); }
  void NormalizeRect();
  // Returns FALSE and sets this rectangle to all zeros when the two do not overlap. Rectangles
  // that only share an edge do not overlap.
  BOOL IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2) { return ::IntersectRect(this, lpRect1, lpRect2); }
  // An empty source is ignored, not included as a point: the union of (0, 0, 0, 0) and (5, 5, 9,
  // 9) is (5, 5, 9, 9), so a zeroed rectangle can start an accumulation.
  BOOL UnionRect(LPCRECT lpRect1, LPCRECT lpRect2) { return ::UnionRect(this, lpRect1, lpRect2); }

  void operator=(const RECT &srcRect) { ::CopyRect(this, &srcRect); }
  BOOL operator==(const RECT &rect) const { return ::EqualRect(this, &rect); }
  BOOL operator!=(const RECT &rect) const { return !::EqualRect(this, &rect); }
  void operator+=(POINT point) { OffsetRect(point); }
  void operator-=(POINT point) { OffsetRect(-point.x, -point.y); }
  // The rectangle is both a source and the destination, and its old value is gone afterwards, even
  // when the overlap is empty. Use operator& to keep it.
  void operator&=(const RECT &rect) { ::IntersectRect(this, this, &rect); }
  void operator|=(const RECT &rect) { ::UnionRect(this, this, &rect); }
  CRect operator+(POINT point) const {
    CRect rect(*this);
    rect.OffsetRect(point);
    return rect;
  }
  CRect operator-(POINT point) const {
    CRect rect(*this);
    rect.OffsetRect(-point.x, -point.y);
    return rect;
  }
  CRect operator&(const RECT &rect2) const {
    CRect rect;
    ::IntersectRect(&rect, this, &rect2);
    return rect;
  }
  CRect operator|(const RECT &rect2) const {
    CRect rect;
    ::UnionRect(&rect, this, &rect2);
    return rect;
  }
};

/* ---- GDI objects ----
   An object owns its handle: the destructor deletes it unless Detach
   gave it away. */
class CGdiObject : public CObject {
  // Wraps any kind of GDI handle; the derived classes add typed creation calls and conversions. A
  // Create method passes the new handle to Attach, which records it here, and from then on the
  // destructor is responsible for it.
  DECLARE_DYNCREATE(CGdiObject)
 public:
  CGdiObject() : m_hObject(NULL) {}
  ~CGdiObject() override;
  // Public so that the templates and inline calls can read it. Assigning it directly goes around
  // Attach and Detach, so neither the handle map nor the former handle would be taken care of.
  HGDIOBJ m_hObject;
  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const { return AfxIsNull(this) ? NULL : m_hObject; }

  /* The thread's object for the handle, or a temporary one. */
  static CGdiObject *PASCAL FromHandle(HGDIOBJ hObject);
  // Takes over the handle, so it must not be deleted elsewhere afterwards. The inline Create
  // methods return this call's result, and when Windows could not make the object the argument is
  // NULL.
  BOOL Attach(HGDIOBJ hObject);
  // Gives up ownership: the caller gets the handle and must see to its deletion, because the
  // destructor will no longer do it.
  HGDIOBJ Detach();
  BOOL DeleteObject();
  // Fills a structure that suits the handle's kind, for instance a LOGFONT for a font or a BITMAP
  // for a bitmap, with nCount giving the buffer's size in bytes. CFont::GetLogFont and
  // CBitmap::GetBitmap are typed calls of it.
  int GetObject(int nCount, LPVOID lpObject) const;
  UINT GetObjectType() const { return (UINT)::GetObjectType(m_hObject); }
  BOOL CreateStockObject(int nIndex);
};

class CPen : public CGdiObject {
  DECLARE_DYNAMIC(CPen)
 public:
  CPen() = default;
  CPen(int nPenStyle, int nWidth, COLORREF crColor);
  // The cast is not checked, so the handle must really be a pen's. The same holds for the typed
  // FromHandle of the brush, font, bitmap and region classes.
  static CPen *PASCAL FromHandle(HPEN hPen) { return (CPen *)CGdiObject::FromHandle(hPen); }
  // A pen must not be selected into a DC when its object is destroyed. Keep the pointer that
  // CDC::SelectObject returned and select it back first.
  BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor) { return Attach(::CreatePen(nPenStyle, nWidth, crColor)); }
  BOOL CreatePenIndirect(LPLOGPEN lpLogPen) { return Attach(::CreatePenIndirect(lpLogPen)); }
  operator HPEN() const { return (HPEN)m_hObject; }
};

class CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)
 public:
  CBrush() = default;
  // Explicit, so that a colour, which is just an integer, is not turned silently into a brush
  // where a CBrush is expected.
  explicit CBrush(COLORREF crColor);
  CBrush(int nIndex, COLORREF crColor);
  static CBrush *PASCAL FromHandle(HBRUSH hBrush) { return (CBrush *)CGdiObject::FromHandle(hBrush); }
  BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
  BOOL CreateHatchBrush(int nIndex, COLORREF crColor) { return Attach(::CreateHatchBrush(nIndex, crColor)); }
  BOOL CreateBrushIndirect(const LOGBRUSH *lpLogBrush) { return Attach(::CreateBrushIndirect(lpLogBrush)); }
  BOOL CreatePatternBrush(class CBitmap *pBitmap);
  // Wraps a brush that belongs to the system: it is shared by its users, and deleting the handle
  // has no effect on it. Its colour is the one the system uses for nIndex.
  BOOL CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }
  operator HBRUSH() const { return (HBRUSH)m_hObject; }
};

class CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)
 public:
  static CFont *PASCAL FromHandle(HFONT hFont) { return (CFont *)CGdiObject::FromHandle(hFont); }
  BOOL CreateFontIndirect(const LOGFONT *lpLogFont) { return Attach(::CreateFontIndirect(lpLogFont)); }
  BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic, BYTE bUnderline,
                  BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily,
                  LPCTSTR lpszFacename);
  /* nPointSize in tenths of a point, at the screen's resolution unless
     pDC says otherwise. */
  BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC *pDC = NULL);
  // Returns the number of bytes written, or 0 on failure, in which case the structure must not be
  // used.
  int GetLogFont(LOGFONT *pLogFont) { return GetObject(sizeof(LOGFONT), pLogFont); }
  operator HFONT() const { return (HFONT)m_hObject; }
};

class CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)
 public:
  static CBitmap *PASCAL FromHandle(HBITMAP hBitmap) { return (CBitmap *)CGdiObject::FromHandle(hBitmap); }
  BOOL LoadBitmap(LPCTSTR lpszResourceName);
  // Packs the number into a pointer value with MAKEINTRESOURCE and uses the string overload. The
  // result is not the address of any text and must not be read as one.
  BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
  BOOL LoadOEMBitmap(UINT nIDBitmap);
  BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void *lpBits) {
    return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
  }
  // The new bitmap takes its colour format from the bitmap selected in pDC. A fresh memory DC
  // holds a 1 by 1 monochrome bitmap, so passing it gives a monochrome result; pass the window's
  // or screen's DC for a colour one.
  BOOL CreateCompatibleBitmap(CDC *pDC, int nWidth, int nHeight);
  int GetBitmap(BITMAP *pBitMap) { return GetObject(sizeof(BITMAP), pBitMap); }
  CSize GetBitmapDimension() const;
  operator HBITMAP() const { return (HBITMAP)m_hObject; }
};

class CRgn : public CGdiObject {
  DECLARE_DYNAMIC(CRgn)
 public:
  static CRgn *PASCAL FromHandle(HRGN hRgn) { return (CRgn *)CGdiObject::FromHandle(hRgn); }
  BOOL CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
  BOOL CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }
  BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateEllipticRgn(x1, y1, x2, y2)); }
  // The last pair gives the width and height of the ellipse that rounds the corners, not a third
  // point.
  BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) {
    return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
  }
  BOOL CreatePolygonRgn(LPPOINT lpPoints, int nCount, int nMode) { return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode)); }
  // Writes the result into the region this object already holds; it does not create one. Make a
  // region first, for example CreateRectRgn(0, 0, 0, 0), or the call has no destination and
  // returns ERROR. The source may be the same region as the destination.
  int CombineRgn(CRgn *pRgn1, CRgn *pRgn2, int nCombineMode) {
    return ::CombineRgn((HRGN)m_hObject, (HRGN)AfxSafeGdi(pRgn1), (HRGN)AfxSafeGdi(pRgn2), nCombineMode);
  }
  // Copies the shape through CombineRgn, so this object needs a region of its own beforehand. The
  // two stay independent afterwards, each with its own handle.
  int CopyRgn(CRgn *pRgnSrc) { return ::CombineRgn((HRGN)m_hObject, (HRGN)AfxSafeGdi(pRgnSrc), NULL, RGN_COPY); }
  BOOL EqualRgn(CRgn *pRgn) const { return ::EqualRgn((HRGN)m_hObject, (HRGN)AfxSafeGdi(pRgn)); }
  int OffsetRgn(int x, int y) { return ::OffsetRgn((HRGN)m_hObject, x, y); }
  int GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox((HRGN)m_hObject, lpRect); }
  BOOL PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }
  // Changes the existing region in place, which saves deleting and creating one. The object must
  // already hold a region.
  void SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn((HRGN)m_hObject, x1, y1, x2, y2); }
  operator HRGN() const { return (HRGN)m_hObject; }
};

/* ---- Device contexts ----
   CDC owns a DC it made (CreateCompatibleDC, CreateDC) and deletes it;
   CPaintDC, CClientDC and CWindowDC hold a window's DC for their life. */
class CDC : public CObject {
  DECLARE_DYNCREATE(CDC)
 public:
  CDC() : m_hDC(NULL), m_hAttribDC(NULL) {}
  ~CDC() override;
  HDC m_hDC;
  // A second DC handle kept beside m_hDC. The inline methods of this class send both drawing and
  // queries to m_hDC, so a change here does not affect them.
  HDC m_hAttribDC;
  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return AfxIsNull(this) ? NULL : m_hDC; }

  static CDC *PASCAL FromHandle(HDC hDC);
  // Makes this object responsible for the DC. A DC obtained from a window has to go back through
  // ReleaseDC, so detach it before the destructor, which deletes what it holds, can run.
  BOOL Attach(HDC hDC);
  HDC Detach();
  BOOL CreateCompatibleDC(CDC *pDC);
  BOOL CreateDC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void *lpInitData);
  BOOL DeleteDC();
  CWnd *GetWindow() const;

  // Returns a number that names the saved state, or 0 on failure. RestoreDC accepts that number or
  // a relative one: -1 is the latest save. Restoring an older state also discards the states saved
  // after it.
  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
  int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }

  /* The object selected before, as the thread's object for its handle. */
  CPen *SelectObject(CPen *pPen) { return (CPen *)SelectGdiObject(pPen); }
  // The four typed overloads share SelectGdiObject and cast its result to their own type. This
  // holds because Windows returns the previously selected object of the same kind. The pointer may
  // be a temporary object, so use it to restore the DC within the same message and do not store
  // it.
  CBrush *SelectObject(CBrush *pBrush) { return (CBrush *)SelectGdiObject(pBrush); }
  CFont *SelectObject(CFont *pFont) { return (CFont *)SelectGdiObject(pFont); }
  CBitmap *SelectObject(CBitmap *pBitmap) { return (CBitmap *)SelectGdiObject(pBitmap); }
  // Selecting a region sets the clipping area and returns its complexity (NULLREGION, SIMPLEREGION
  // or COMPLEXREGION), not a previous object. The handle-typed result is therefore narrowed to int
  // through INT_PTR, and there is nothing to select back.
  int SelectObject(CRgn *pRgn) { return (int)(INT_PTR)::SelectObject(m_hDC, AfxSafeGdi(pRgn)); }
  CGdiObject *SelectStockObject(int nIndex);
  // Wraps whatever is selected now without taking ownership. The object may be temporary, so do
  // not keep the pointer past the current message.
  CPen *GetCurrentPen() const { return CPen::FromHandle((HPEN)::GetCurrentObject(m_hDC, OBJ_PEN)); }
  CBrush *GetCurrentBrush() const { return CBrush::FromHandle((HBRUSH)::GetCurrentObject(m_hDC, OBJ_BRUSH)); }
  CFont *GetCurrentFont() const { return CFont::FromHandle((HFONT)::GetCurrentObject(m_hDC, OBJ_FONT)); }
  CBitmap *GetCurrentBitmap() const { return CBitmap::FromHandle((HBITMAP)::GetCurrentObject(m_hDC, OBJ_BITMAP)); }

  COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
  COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
  // With OPAQUE, text and the gaps of dashed lines are filled with the background colour; with
  // TRANSPARENT what was there stays. The former mode is returned, so it can be put back.
  int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }
  int SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }
  int SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }
  int GetMapMode() const { return ::GetMapMode(m_hDC); }
  UINT SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }
  CPoint SetViewportOrg(int x, int y);
  CPoint SetWindowOrg(int x, int y);
  // Converts nCount points in place, using the mapping mode and the window and viewport origins in
  // force now. Set those first.
  void DPtoLP(LPPOINT lpPoints, int nCount = 1) const { ::DPtoLP(m_hDC, lpPoints, nCount); }
  void LPtoDP(LPPOINT lpPoints, int nCount = 1) const { ::LPtoDP(m_hDC, lpPoints, nCount); }
  // Treats the rectangle as an array of two points, its top left and bottom right corners, hence
  // the count of 2. In a mapping mode whose y axis points upwards the result can have top greater
  // than bottom.
  void DPtoLP(LPRECT lpRect) const { ::DPtoLP(m_hDC, (LPPOINT)lpRect, 2); }
  void LPtoDP(LPRECT lpRect) const { ::LPtoDP(m_hDC, (LPPOINT)lpRect, 2); }

  // A null region removes the clipping area. Otherwise Windows takes a copy, so the region may be
  // deleted straight after the call. Its coordinates are device units, not logical ones.
  int SelectClipRgn(CRgn *pRgn) { return ::SelectClipRgn(m_hDC, (HRGN)AfxSafeGdi(pRgn)); }
  // Can only shrink the clipping area: the new one is the overlap of the old one and the
  // rectangle. To widen it again, restore a saved state or select another region.
  int IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }
  int IntersectClipRect(LPCRECT lpRect) {
    return ::IntersectClipRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
  }
  int ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }
  // Gives the bounding rectangle of the visible area in logical units and returns the area's
  // complexity. NULLREGION means nothing drawn would be visible, so painting can be skipped.
  int GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }

  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
  // Draws from the current position, which the call then moves to (x, y). The end pixel itself is
  // not drawn: a line from 0 to 10 covers 0 to 9, and joined segments do not draw the shared pixel
  // twice.
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
  BOOL Polyline(LPPOINT lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }
  // Closes the figure from the last point back to the first and fills it with the current brush,
  // unlike Polyline, which only draws the given segments.
  BOOL Polygon(LPPOINT lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }
  // Outlines with the current pen and fills with the current brush. Select a stock NULL_BRUSH
  // beforehand to get an outline only.
  BOOL Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
  BOOL Rectangle(LPCRECT lpRect) { return Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
  BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) { return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3); }
  BOOL Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
  BOOL Ellipse(LPCRECT lpRect) { return Ellipse(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
  // Fills with the given brush whatever brush is selected, and leaves out the right and bottom
  // edges: (0, 0, 10, 10) paints pixels 0 to 9 each way.
  void FillRect(LPCRECT lpRect, CBrush *pBrush) { ::FillRect(m_hDC, lpRect, (HBRUSH)AfxSafeGdi(pBrush)); }
  void FrameRect(LPCRECT lpRect, CBrush *pBrush) { ::FrameRect(m_hDC, lpRect, (HBRUSH)AfxSafeGdi(pBrush)); }
  // Inverts the pixels, so a second call with the same rectangle brings back the original picture.
  void InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }
  /* The rectangle in the colour, through the background colour (which
     it changes). */
  void FillSolidRect(LPCRECT lpRect, COLORREF clr);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
  /* A rectangle's edges, top and left in one colour, bottom and right in
     the other. */
  void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
  // Drawn by exclusive or, so calling it again with the same rectangle removes the focus frame.
  // Drawing twice without repainting in between leaves nothing visible.
  void DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
  BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags); }
  BOOL DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState) { return ::DrawFrameControl(m_hDC, lpRect, nType, nState); }
  BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
  BOOL DrawIcon(POINT point, HICON hIcon) { return ::DrawIcon(m_hDC, point.x, point.y, hIcon); }
  BOOL FillRgn(CRgn *pRgn, CBrush *pBrush) { return ::FillRgn(m_hDC, (HRGN)AfxSafeGdi(pRgn), (HBRUSH)AfxSafeGdi(pBrush)); }
  BOOL FrameRgn(CRgn *pRgn, CBrush *pBrush, int nWidth, int nHeight) {
    return ::FrameRgn(m_hDC, (HRGN)AfxSafeGdi(pRgn), (HBRUSH)AfxSafeGdi(pBrush), nWidth, nHeight);
  }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  COLORREF SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }

  BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) { return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop); }
  // Copies a block of pixels without scaling. The source rectangle has the size nWidth by nHeight
  // and starts at (xSrc, ySrc) in the source DC.
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC *pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, AfxSafeHdc(pSrcDC), xSrc, ySrc, dwRop);
  }
  // Scales when the two sizes differ. Opposite signs of the source and destination width mirror
  // the picture left to right, and the heights do the same vertically.
  BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC *pSrcDC, int xSrc, int ySrc, int nSrcWidth, int nSrcHeight,
                  DWORD dwRop) {
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, AfxSafeHdc(pSrcDC), xSrc, ySrc, nSrcWidth, nSrcHeight, dwRop);
  }

  BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount) { return ::TextOut(m_hDC, x, y, lpszString, nCount); }
  // Passes the string's stored length, so Windows need not search for the end. The four-argument
  // call selects the pointer overload above, not this one again.
  BOOL TextOut(int x, int y, const CString &str) { return TextOut(x, y, str, str.GetLength()); }
  BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount, LPINT lpDxWidths) {
    return ::ExtTextOut(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
  }
  int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
    return ::DrawText(m_hDC, lpszString, nCount, lpRect, nFormat);
  }
  // With DT_CALCRECT in nFormat nothing is drawn; lpRect is changed to the size the text needs,
  // and the height is returned. The usual pattern is one such call to measure and a second one to
  // draw.
  int DrawText(const CString &str, LPRECT lpRect, UINT nFormat) {
    return DrawText((LPCTSTR)str, str.GetLength(), lpRect, nFormat);
  }
  CSize GetTextExtent(LPCTSTR lpszString, int nCount) const;
  CSize GetTextExtent(const CString &str) const { return GetTextExtent(str, str.GetLength()); }
  BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetrics(m_hDC, lpMetrics); }

 protected:
  // Common step of the typed SelectObject calls for pens, brushes, fonts and bitmaps. Regions do
  // not come through here, because their result is a number and not an object.
  CGdiObject *SelectGdiObject(CGdiObject *pObject);
};

// For use while WM_PAINT is being handled, since beginning to paint clears the window's update
// region. If a WM_PAINT handler neither makes one of these nor passes the message on, the region
// stays invalid and Windows sends the message again and again.
class CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
 public:
  explicit CPaintDC(CWnd *pWnd);
  ~CPaintDC() override;
  // Public so that a handler can read rcPaint, the part that needs drawing, and paint only that.
  PAINTSTRUCT m_ps;

 protected:
  HWND m_hWnd;
};

class CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
 public:
  explicit CClientDC(CWnd *pWnd);
  ~CClientDC() override;

 protected:
  // A DC taken from a window has to be given back together with the handle of that window, so the
  // handle is remembered apart from m_hDC.
  HWND m_hWnd;
};

// Covers the whole window including its frame and caption, with the origin at the window's top
// left corner; CClientDC starts at the client area instead.
class CWindowDC : public CDC {
  DECLARE_DYNAMIC(CWindowDC)
 public:
  explicit CWindowDC(CWnd *pWnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd;
};

/* ---- Menus ---- */
class CMenu : public CObject {
  // Holds a menu handle in the same way as the GDI classes hold theirs. A menu attached to a
  // window is destroyed by Windows with that window, so a local CMenu used to build a window's
  // menu must Detach before it goes out of scope.
  DECLARE_DYNCREATE(CMenu)
 public:
  CMenu() : m_hMenu(NULL) {}
  ~CMenu() override;
  HMENU m_hMenu;
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return AfxIsNull(this) ? NULL : m_hMenu; }

  static CMenu *PASCAL FromHandle(HMENU hMenu);
  BOOL Attach(HMENU hMenu);
  HMENU Detach();
  BOOL CreateMenu() { return Attach(::CreateMenu()); }
  // Makes an empty popup, to be filled with AppendMenu. Once added to another menu with MF_POPUP
  // it is destroyed together with that menu, so this object must then Detach it.
  BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
  BOOL LoadMenu(LPCTSTR lpszResourceName);
  BOOL LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCE(nIDResource)); }
  BOOL DestroyMenu();

  // With MF_POPUP in nFlags, nIDNewItem holds the submenu's handle instead of a command id, which
  // is why it is as wide as a pointer. The defaults suit a separator, for which only MF_SEPARATOR
  // is needed.
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = NULL) {
    return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
  }
  BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = NULL) {
    return ::InsertMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
  }
  BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = NULL) {
    return ::ModifyMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
  }
  // Takes the item out but leaves its submenu alive, to be used again or destroyed by the caller.
  // DeleteMenu below also destroys the submenu, and handles to it are invalid afterwards.
  BOOL RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
  BOOL DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck) { return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck); }
  // Returns the item's former state, or (UINT)-1 when there is no such item. nEnable combines the
  // state with MF_BYCOMMAND or MF_BYPOSITION; by command is 0 and so the default.
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable) { return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable); }
  // Checks one item and clears the others from nIDFirst to nIDLast. These must lie in the same
  // menu, with the ids or positions given in ascending order.
  BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags) {
    return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
  }
  BOOL SetDefaultItem(UINT uItem, BOOL fByPos = FALSE) { return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos); }
  // Windows takes the by-position flag before the search flags, so the two arguments change places
  // here. The result is (UINT)-1 when the menu has no default item.
  UINT GetDefaultItem(UINT gmdiFlags, BOOL fByPos = FALSE) { return ::GetMenuDefaultItem(m_hMenu, fByPos, gmdiFlags); }
  // A failure is -1 in Windows and appears here as 0xFFFFFFFF. Check for it before using the count
  // as a loop limit.
  UINT GetMenuItemCount() const { return (UINT)::GetMenuItemCount(m_hMenu); }
  // Gives (UINT)-1 for an item that opens a submenu, since such an item has no command id, and 0
  // for a separator.
  UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
  UINT GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
  int GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const {
    return ::GetMenuString(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
  }
  int GetMenuString(UINT nIDItem, CString &rString, UINT nFlags) const;
  // For a position without a submenu the handle passed to FromHandle is NULL. The submenu still
  // belongs to its parent menu, and the object returned may be temporary.
  CMenu *GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd *pWnd, LPCRECT lpRect = NULL);
};

/* ---- Message maps ----
   A class's map lists what it handles; a message goes to the first
   entry for it in the class's map or, failing that, its bases' maps. */
class CCmdTarget;

/* What a map entry's handler is given. */
struct AFX_MSG_CALL {
  // One record serves all kinds of entry: the thunk reads the fields its macro needs and may store
  // an answer in result. Handlers without a return value leave result as the caller of the thunk
  // set it.
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // The WM_CTLCOLOR entries read this as well, for the CTLCOLOR_ kind of the control being
  // painted.
  UINT nID;       /* commands: the command or control id */
  // Untyped because its meaning depends on the entry. The thunks cast it without a check, so a
  // dispatcher must supply the exact type for the message and code it is serving.
  void *pExtra;   /* CCmdUI * for CN_UPDATE_COMMAND_UI, AFX_NOTIFY * for notifications */
  LRESULT result; /* what the window procedure returns */
};

/* Calls the handler; FALSE when it declined (a CCmdUI handler never
   does; an ON_COMMAND_EX handler may). */
typedef BOOL (*AFX_PMSG_THUNK)(CCmdTarget *pTarget, AFX_MSG_CALL &call);

// One row of a map. Message, code and the id range from nID to nLastID select the row, and pfn
// runs it. Entries for a single id repeat it in both id fields, and entries for plain messages
// leave the code and both ids at 0.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;            /* WM_*, WM_COMMAND or WM_NOTIFY for commands; 0xC000 for registered messages */
  UINT nCode;               /* the notification code, or CN_UPDATE_COMMAND_UI */
  UINT nID;                 /* the first command or control id */
  UINT nLastID;             /* the last id of a range */
  const UINT *pnRegistered; /* ON_REGISTERED_MESSAGE: the variable holding the message */
  AFX_PMSG_THUNK pfn;       /* NULL ends the map */
};

// Links a class's rows to its base class. The link is a function and not the address of a map, so
// the base's map is reached only when a search gets that far, and the order in which static data
// is set up does not matter.
struct AFX_MSGMAP {
  const AFX_MSGMAP *(PASCAL *pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY *lpEntries;
};

// Carries the two arguments of a notification handler through the single pExtra pointer: the
// notification header, and the place where the handler puts its answer.
struct AFX_NOTIFY {
  LRESULT *pResult;
  NMHDR *pNMHDR;
};

struct AFX_CMDHANDLERINFO {
  CCmdTarget *pTarget;
};

// Overrides the virtual GetMessageMap, so a search can start at the most derived class, and adds
// the static function that derived maps link to. The expansion ends with a public label: members
// written after it are public unless another label follows.
#define DECLARE_MESSAGE_MAP()                          \
 protected:                                            \
  static const AFX_MSGMAP *PASCAL GetThisMessageMap(); \
  const AFX_MSGMAP *GetMessageMap() const override;    \
                                                       \
 public:

// Opens the function that holds the map and leaves its array unfinished, so only entry macros and
// END_MESSAGE_MAP may follow. ThisClass is what the entries cast to; being inside a member
// function, their lambdas may call the class's protected handlers. The function must be defined
// outside any class body, after the class is complete.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP *theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP *PASCAL theClass::GetThisMessageMap() {                          \
    typedef theClass ThisClass;                                                     \
    typedef baseClass TheBaseClass;                                                 \
    static_assert(sizeof(ThisClass) > 0, "a complete class");                       \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// Adds the row whose NULL thunk stops a search, then closes the array and returns the finished
// map. Without that row a search would run past the end of the array. Both objects are static, so
// their addresses stay valid after the function returns.
#define END_MESSAGE_MAP()                                                                       \
  { 0, 0, 0, 0, NULL, NULL }                                                                    \
  }                                                                                             \
  ;                                                                                             \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                           \
  }

// Wraps one handler call in a lambda without captures, which converts to the plain function
// pointer a row stores. It returns TRUE, so such an entry counts as having taken the message
// whatever the handler did. The two casts to void keep bodies that use neither variable free of
// warnings.
#define AFX_MSG_HANDLER(body)                     \
  [](CCmdTarget *_t, AFX_MSG_CALL &_c) -> BOOL {  \
    ThisClass *_p = static_cast<ThisClass *>(_t); \
    (void)_p;                                     \
    (void)_c;                                     \
    body;                                         \
    return TRUE;                                  \
  }
// Row for a plain window message, matched by number alone. The conversion to UINT is needed
// because braces forbid narrowing, and the macro supplies its own trailing comma.
#define AFX_MSG_ENTRY(msg, body) {(UINT)(msg), 0, 0, 0, NULL, AFX_MSG_HANDLER(body)},

/* Commands and control notifications. */
#define ON_COMMAND(id, memberFxn) {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), NULL, AFX_MSG_HANDLER(_p->memberFxn())},
// Written without AFX_MSG_HANDLER so that the handler's own BOOL comes back: FALSE means it
// declined the command. The handler also gets the command id, so one method can serve several
// entries.
#define ON_COMMAND_EX(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND,           \
   (UINT)(id), (UINT)(id),           \
   NULL,       [](CCmdTarget *_t, AFX_MSG_CALL &_c) -> BOOL { return static_cast<ThisClass *>(_t)->memberFxn(_c.nID); }},
// Both ends belong to the range. The handler receives the actual id, usually to work out an index
// by subtracting the first: with a range from 100 to 109, id 103 is item 3.
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), NULL, AFX_MSG_HANDLER(_p->memberFxn(_c.nID))},
// Asks for the state of an item instead of running it. An ON_COMMAND entry for the same id can
// stand beside it, as the two differ in nCode.
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI,        \
   (UINT)(id), (UINT)(id),                  \
   NULL,       AFX_MSG_HANDLER(_p->memberFxn(static_cast<CCmdUI *>(_c.pExtra)))},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn) \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI,                      \
   (UINT)(id), (UINT)(idLast),                            \
   NULL,       AFX_MSG_HANDLER(_p->memberFxn(static_cast<CCmdUI *>(_c.pExtra)))},
// The code is cut to 16 bits, the size in which WM_COMMAND delivers it. BN_CLICKED and STN_CLICKED
// are 0, the same as CN_COMMAND, so ON_BN_CLICKED and ON_COMMAND for one id make equal rows and
// the first in the map wins.
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
  {WM_COMMAND, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(id), NULL, AFX_MSG_HANDLER(_p->memberFxn())},
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn) \
  {WM_COMMAND, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(idLast), NULL, AFX_MSG_HANDLER(_p->memberFxn(_c.nID))},
// Notification codes are mostly negative numbers seen as unsigned; NM_CLICK is -2 and is stored as
// 0xFFFE. Cutting to 16 bits matches OnCmdMsg, where the code shares one 32-bit value with
// WM_NOTIFY. A search must cut the incoming code in the same way.
#define ON_NOTIFY(wNotifyCode, id, memberFxn) \
  {WM_NOTIFY,                                 \
   (UINT)(WORD)(wNotifyCode),                 \
   (UINT)(id),                                \
   (UINT)(id),                                \
   NULL,                                      \
   AFX_MSG_HANDLER(_p->memberFxn(static_cast<AFX_NOTIFY *>(_c.pExtra)->pNMHDR, static_cast<AFX_NOTIFY *>(_c.pExtra)->pResult))},
// As ON_NOTIFY, but the handler gets the control's id as its first argument, since several
// controls share it.
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn) \
  {WM_NOTIFY,                                               \
   (UINT)(WORD)(wNotifyCode),                               \
   (UINT)(id),                                              \
   (UINT)(idLast),                                          \
   NULL,                                                    \
   AFX_MSG_HANDLER(                                         \
       _p->memberFxn(_c.nID, static_cast<AFX_NOTIFY *>(_c.pExtra)->pNMHDR, static_cast<AFX_NOTIFY *>(_c.pExtra)->pResult))},
/* Notifications a control handles itself, before its parent sees them. */
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
  {WM_REFLECT_BASE + WM_COMMAND, (UINT)(WORD)(wNotifyCode), 0, 0, NULL, AFX_MSG_HANDLER(_p->memberFxn())},
// The id fields stay 0 because the map belongs to the control itself, so there is no sender to
// tell apart. The handler's answer goes to pResult, as for a notification handled by the parent.
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn) \
  {WM_REFLECT_BASE + WM_NOTIFY,                   \
   (UINT)(WORD)(wNotifyCode),                     \
   0,                                             \
   0,                                             \
   NULL,                                          \
   AFX_MSG_HANDLER(_p->memberFxn(static_cast<AFX_NOTIFY *>(_c.pExtra)->pNMHDR, static_cast<AFX_NOTIFY *>(_c.pExtra)->pResult))},
// The control's CtlColor gets the DC and the kind, and returns the brush for its background. The
// brush must outlive the call, because Windows paints with the handle afterwards; keep it in a
// member, not in a local variable.
#define ON_WM_CTLCOLOR_REFLECT() \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, _c.result = (LRESULT)_p->CtlColor(CDC::FromHandle((HDC)_c.wParam), (UINT)_c.nID))

// These short forms only fill in the code. Codes of different control classes overlap, for
// instance BN_DOUBLECLICKED and CBN_EDITCHANGE are both 5, so the macro must fit the control that
// has the id; nothing checks this.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
// Sent when the user changes the selection, not when the program calls SetCurSel. Code that
// depends on the selection has to be called by hand after setting it.
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)

/* Any message, by number or by registered name. */
#define ON_MESSAGE(message, memberFxn) AFX_MSG_ENTRY(message, _c.result = _p->memberFxn(_c.wParam, _c.lParam))
// The number of a registered message is known only at run time, so the row stores the address of
// the variable that holds it. The variable needs static lifetime and must hold the registered
// value before messages arrive. 0xC000 in the first field marks such a row and is not itself the
// message to match.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
  {0xC000, 0, 0, 0, &(nMessageVariable), AFX_MSG_HANDLER(_c.result = _p->memberFxn(_c.wParam, _c.lParam))},
/* Messages posted to a thread (CWinThread's map). */
#define ON_THREAD_MESSAGE(message, memberFxn) AFX_MSG_ENTRY(message, _p->memberFxn(_c.wParam, _c.lParam))
// As for registered window messages, but the handler's result is not stored: a message posted to a
// thread has no sender waiting for an answer.
#define ON_REGISTERED_THREAD_MESSAGE(nMessageVariable, memberFxn) \
  {0xC000, 0, 0, 0, &(nMessageVariable), AFX_MSG_HANDLER(_p->memberFxn(_c.wParam, _c.lParam))},

/* The standard window messages, each to its handler of fixed name. */
#define ON_WM_CREATE() AFX_MSG_ENTRY(WM_CREATE, _c.result = _p->OnCreate((LPCREATESTRUCT)_c.lParam))
// Void handlers such as this one do not touch result. The handler name is fixed and looked up in
// ThisClass, so a class that declares its own OnDestroy has it called here, and otherwise the
// inherited one is used.
#define ON_WM_DESTROY() AFX_MSG_ENTRY(WM_DESTROY, _p->OnDestroy())
#define ON_WM_NCDESTROY() AFX_MSG_ENTRY(WM_NCDESTROY, _p->OnNcDestroy())
#define ON_WM_CLOSE() AFX_MSG_ENTRY(WM_CLOSE, _p->OnClose())
#define ON_WM_PAINT() AFX_MSG_ENTRY(WM_PAINT, _p->OnPaint())
// A nonzero answer tells Windows the background is done. A class that paints its whole area itself
// can return TRUE without drawing, which avoids flicker.
#define ON_WM_ERASEBKGND() AFX_MSG_ENTRY(WM_ERASEBKGND, _c.result = _p->OnEraseBkgnd(CDC::FromHandle((HDC)_c.wParam)))
#define ON_WM_TIMER() AFX_MSG_ENTRY(WM_TIMER, _p->OnTimer((UINT_PTR)_c.wParam))
#define ON_WM_SIZE() AFX_MSG_ENTRY(WM_SIZE, _p->OnSize((UINT)_c.wParam, (short)LOWORD(_c.lParam), (short)HIWORD(_c.lParam)))
// The coordinates are signed words: a window 10 pixels left of the screen's origin sends 0xFFF6,
// which the cast to short turns back into -10.
#define ON_WM_MOVE() AFX_MSG_ENTRY(WM_MOVE, _p->OnMove((short)LOWORD(_c.lParam), (short)HIWORD(_c.lParam)))
#define ON_WM_SHOWWINDOW() AFX_MSG_ENTRY(WM_SHOWWINDOW, _p->OnShowWindow((BOOL)_c.wParam, (UINT)_c.lParam))
// The low word tells how the window is activated or deactivated, the high word whether it is
// minimized. The other window may belong to another program, in which case Windows gives no handle
// and FromHandle is called with NULL.
#define ON_WM_ACTIVATE() \
  AFX_MSG_ENTRY(WM_ACTIVATE, _p->OnActivate((UINT)LOWORD(_c.wParam), CWnd::FromHandle((HWND)_c.lParam), (BOOL)HIWORD(_c.wParam)))
#define ON_WM_ACTIVATEAPP() AFX_MSG_ENTRY(WM_ACTIVATEAPP, _p->OnActivateApp((BOOL)_c.wParam, (DWORD)_c.lParam))
#define ON_WM_SETFOCUS() AFX_MSG_ENTRY(WM_SETFOCUS, _p->OnSetFocus(CWnd::FromHandle((HWND)_c.wParam)))
#define ON_WM_KILLFOCUS() AFX_MSG_ENTRY(WM_KILLFOCUS, _p->OnKillFocus(CWnd::FromHandle((HWND)_c.wParam)))
#define ON_WM_ENABLE() AFX_MSG_ENTRY(WM_ENABLE, _p->OnEnable((BOOL)_c.wParam))
// Expects the dispatcher to have joined the separate WM_CTLCOLOR messages of Windows into one,
// with the kind in nID. The brush returned is used after the handler ends and therefore must not
// be a local object.
#define ON_WM_CTLCOLOR()     \
  AFX_MSG_ENTRY(WM_CTLCOLOR, \
                _c.result = (LRESULT)_p->OnCtlColor(CDC::FromHandle((HDC)_c.wParam), CWnd::FromHandle((HWND)_c.lParam), _c.nID))
#define ON_WM_DRAWITEM() AFX_MSG_ENTRY(WM_DRAWITEM, _p->OnDrawItem((int)_c.wParam, (LPDRAWITEMSTRUCT)_c.lParam))
#define ON_WM_MEASUREITEM() AFX_MSG_ENTRY(WM_MEASUREITEM, _p->OnMeasureItem((int)_c.wParam, (LPMEASUREITEMSTRUCT)_c.lParam))
// The position is only 16 bits wide and has a meaning only for the thumb codes; for longer ranges
// ask with GetScrollInfo. lParam is NULL when the window's own scroll bar sent the message, so a
// handler has to allow for no control.
#define ON_WM_HSCROLL()                                                                            \
  AFX_MSG_ENTRY(WM_HSCROLL, _p->OnHScroll((UINT)LOWORD(_c.wParam), (UINT)(short)HIWORD(_c.wParam), \
                                          (CScrollBar *)CWnd::FromHandle((HWND)_c.lParam)))
#define ON_WM_VSCROLL()                                                                            \
  AFX_MSG_ENTRY(WM_VSCROLL, _p->OnVScroll((UINT)LOWORD(_c.wParam), (UINT)(short)HIWORD(_c.wParam), \
                                          (CScrollBar *)CWnd::FromHandle((HWND)_c.lParam)))
// The data block belongs to the sender and is valid only until the handler returns. Copy whatever
// is needed later.
#define ON_WM_COPYDATA() \
  AFX_MSG_ENTRY(WM_COPYDATA, _c.result = _p->OnCopyData(CWnd::FromHandle((HWND)_c.wParam), (COPYDATASTRUCT *)_c.lParam))
#define ON_WM_WININICHANGE() AFX_MSG_ENTRY(WM_WININICHANGE, _p->OnWinIniChange((LPCTSTR)_c.lParam))
// WM_SETTINGCHANGE and WM_WININICHANGE are the same number in Windows. If one map has both
// entries, only the first of them is called.
#define ON_WM_SETTINGCHANGE() AFX_MSG_ENTRY(WM_SETTINGCHANGE, _p->OnSettingChange((UINT)_c.wParam, (LPCTSTR)_c.lParam))
#define ON_WM_DEVMODECHANGE() AFX_MSG_ENTRY(WM_DEVMODECHANGE, _p->OnDevModeChange((LPTSTR)_c.lParam))
// Windows uses the low four bits of the command for itself, so compare (nID & 0xFFF0) with
// SC_CLOSE and the like. Commands not handled must go on to the base class, or moving, sizing and
// closing stop working.
#define ON_WM_SYSCOMMAND() AFX_MSG_ENTRY(WM_SYSCOMMAND, _p->OnSysCommand((UINT)_c.wParam, _c.lParam))
// A FALSE answer objects to the end of the session. Real clean-up belongs in OnEndSession, since
// another program may still refuse.
#define ON_WM_QUERYENDSESSION() AFX_MSG_ENTRY(WM_QUERYENDSESSION, _c.result = _p->OnQueryEndSession())
#define ON_WM_ENDSESSION() AFX_MSG_ENTRY(WM_ENDSESSION, _p->OnEndSession((BOOL)_c.wParam))
#define ON_WM_DROPFILES() AFX_MSG_ENTRY(WM_DROPFILES, _p->OnDropFiles((HDROP)_c.wParam))
// The point is in screen coordinates. When the menu was asked for by keyboard both words are
// 0xFFFF and the handler sees (-1, -1), so it must choose a place itself.
#define ON_WM_CONTEXTMENU()                                                          \
  AFX_MSG_ENTRY(WM_CONTEXTMENU, _p->OnContextMenu(CWnd::FromHandle((HWND)_c.wParam), \
                                                  CPoint((short)LOWORD(_c.lParam), (short)HIWORD(_c.lParam))))
#define ON_WM_HELPINFO() AFX_MSG_ENTRY(WM_HELP, _c.result = _p->OnHelpInfo((HELPINFO *)_c.lParam))
#define ON_WM_INITMENUPOPUP()     \
  AFX_MSG_ENTRY(WM_INITMENUPOPUP, \
                _p->OnInitMenuPopup(CMenu::FromHandle((HMENU)_c.wParam), (UINT)LOWORD(_c.lParam), (BOOL)HIWORD(_c.lParam)))
// Can arrive before WM_CREATE while the window is being made, so the handler must not count on
// anything OnCreate sets up.
#define ON_WM_GETMINMAXINFO() AFX_MSG_ENTRY(WM_GETMINMAXINFO, _p->OnGetMinMaxInfo((MINMAXINFO *)_c.lParam))
#define ON_WM_SETCURSOR()                                                                                             \
  AFX_MSG_ENTRY(WM_SETCURSOR, _c.result = _p->OnSetCursor(CWnd::FromHandle((HWND)_c.wParam), (UINT)LOWORD(_c.lParam), \
                                                          (UINT)HIWORD(_c.lParam)))
#define ON_WM_QUERYDRAGICON() AFX_MSG_ENTRY(WM_QUERYDRAGICON, _c.result = (LRESULT)_p->OnQueryDragIcon())
#define ON_WM_SYSCOLORCHANGE() AFX_MSG_ENTRY(WM_SYSCOLORCHANGE, _p->OnSysColorChange())
#define ON_WM_TIMECHANGE() AFX_MSG_ENTRY(WM_TIMECHANGE, _p->OnTimeChange())
// Coordinates are relative to the client area and are sign-extended. With the mouse captured they
// go negative to the left of or above the window: 0xFFFB is -5.
#define AFX_MOUSE_ENTRY(msg, fn) \
  AFX_MSG_ENTRY(msg, _p->fn((UINT)_c.wParam, CPoint((short)LOWORD(_c.lParam), (short)HIWORD(_c.lParam))))
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
// Arrives only for window classes registered with CS_DBLCLKS; without that style the second press
// is another button-down message.
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
// Splits lParam into the repeat count (low word) and the scan code with its flags (high word). In
// the high word bit 0x4000 says the key was already down, which tells auto-repeat from a first
// press.
#define AFX_KEY_ENTRY(msg, fn) AFX_MSG_ENTRY(msg, _p->fn((UINT)_c.wParam, (UINT)LOWORD(_c.lParam), (UINT)HIWORD(_c.lParam)))
#define ON_WM_KEYDOWN() AFX_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY_ENTRY(WM_CHAR, OnChar)

/* A command target: anything with a message map. */
class CCmdTarget : public CObject {
  // The root of the message maps. It declares its two map functions by hand because
  // DECLARE_MESSAGE_MAP uses override, and there is no base version to override here.
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;

  /* Runs the handler of a command (nCode CN_COMMAND, a control's
     notification code, MAKELONG(code, WM_NOTIFY), CN_UPDATE_COMMAND_UI);
     FALSE when no entry takes it. */
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo);

  // These three come as a set: each BeginWaitCursor needs an EndWaitCursor on every way out,
  // including exceptions. A CWaitCursor object does the pairing by itself.
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

 protected:
  static const AFX_MSGMAP *PASCAL GetThisMessageMap();
  virtual const AFX_MSGMAP *GetMessageMap() const;
  /* The first entry of this object's maps that takes the message. */
  const AFX_MSGMAP_ENTRY *FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;
  // Window and thread classes need the protected map functions of target objects, hence the
  // friendship.
  friend class CWnd;
  friend class CWinThread;
};

/* What an ON_UPDATE_COMMAND_UI handler sets for a menu item or control. */
class CCmdUI {
 public:
  // One object describes one item for the length of an update. It is passed as pExtra of an
  // ON_UPDATE_COMMAND_UI entry, and the handler calls the virtual methods, which a derived class
  // can replace for items that need other treatment.
  CCmdUI();
  UINT m_nID;
  UINT m_nIndex;
  CMenu *m_pMenu;
  CMenu *m_pSubMenu;
  CWnd *m_pOther;
  BOOL m_bEnableChanged;
  BOOL m_bContinueRouting;
  UINT m_nIndexMax;

  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCTSTR lpszText);
  // Only sets the flag; nothing is routed during this call.
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  /* Asks pTarget's handlers; with bDisableIfNoHndler an item nobody
     handles is disabled. TRUE when a handler answered. */
  BOOL DoUpdate(CCmdTarget *pTarget, BOOL bDisableIfNoHndler);
};

/* ---- Windows ---- */
class CWnd : public CCmdTarget {
  // Couples an object to a window handle; their lifetimes are separate. Messages come in through
  // AfxWndProc and are offered to the virtual methods and the message maps, and the rest falls to
  // the procedure the window had before. Controls, dialogs and frames build on this class.
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd();
  ~CWnd() override;
  explicit CWnd(HWND hWnd); /* the z-order places only */

  HWND m_hWnd;
  // Accepts a null object, unlike the handle conversions of the GDI, DC and menu classes, which
  // read their member directly.
  operator HWND() const { return AfxIsNull(this) ? NULL : m_hWnd; }
  HWND GetSafeHwnd() const { return AfxIsNull(this) ? NULL : m_hWnd; }
  // Compares handles, not objects: a temporary and a permanent object for one window are equal.
  // Two objects without a window are equal too, as both hold NULL.
  BOOL operator==(const CWnd &wnd) const { return m_hWnd == wnd.m_hWnd; }
  BOOL operator!=(const CWnd &wnd) const { return m_hWnd != wnd.m_hWnd; }

  /* The thread's object for the window, or a temporary one. */
  static CWnd *PASCAL FromHandle(HWND hWnd);
  /* The thread's object for the window, or NULL. */
  static CWnd *PASCAL FromHandlePermanent(HWND hWnd);
  /* Makes this object the window's: the thread's map gets it (messages
     reach it only once subclassed). */
  BOOL Attach(HWND hWndNew);
  // Separates the object from the window, which goes on existing. Needed before the object dies if
  // the window is to live longer.
  HWND Detach();
  /* Sends the window's messages through this object first. */
  BOOL SubclassWindow(HWND hWnd);
  // Looks the control up by id in pParent and subclasses it, so the parent window must already
  // exist. DDX_Control is the usual way to do this inside a dialog.
  BOOL SubclassDlgItem(UINT nID, CWnd *pParent);
  // Undoes SubclassWindow and gives the handle back to the caller; the object no longer sees the
  // window's messages.
  HWND UnsubclassWindow();
  /* The window a dialog or message box should be owned by: the first
     top-level window above pParent (or the main window), with the top
     window disabled and returned in pWndTop when asked. */
  static CWnd *PASCAL GetSafeOwner(CWnd *pParent = NULL, HWND *pWndTop = NULL);
  /* For SetWindowPos: the places in the z-order. */
  static const CWnd wndTop, wndBottom, wndTopMost, wndNoTopMost;
  static HWND PASCAL GetSafeOwner_(HWND hParent, HWND *pWndTop);

  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID,
                      void *pContext = NULL);
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth,
                int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = NULL);
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd,
                UINT nID, LPVOID lpParam = NULL);
  virtual BOOL DestroyWindow();
  // Called before the window is made, so a class can change styles, class name or size in cs. Call
  // the base version as well, since it may fill in fields that were left empty.
  virtual BOOL PreCreateWindow(CREATESTRUCT &cs);
  // Sees a queued message before it is translated and dispatched. TRUE means it has been dealt
  // with and goes no further. Messages that are sent directly do not pass through here.
  virtual BOOL PreTranslateMessage(MSG *pMsg);
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;

  /* Window data. */
  DWORD GetStyle() const { return (DWORD)::GetWindowLong(m_hWnd, GWL_STYLE); }
  DWORD GetExStyle() const { return (DWORD)::GetWindowLong(m_hWnd, GWL_EXSTYLE); }
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  int SetDlgCtrlID(int nID) { return (int)::SetWindowLongPtr(m_hWnd, GWLP_ID, nID); }
  void SetWindowText(LPCTSTR lpszString) { ::SetWindowText(m_hWnd, lpszString); }
  // nMaxCount counts the terminating null, so a buffer of 10 takes at most 9 characters and longer
  // text is cut.
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const { return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount); }
  void GetWindowText(CString &rString) const;
  int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
  // The window uses the font without owning it. The CFont must live as long as the window shows
  // it, because its destructor deletes the handle; make it a member, not a local. A null pointer
  // selects the system font.
  void SetFont(CFont *pFont, BOOL bRedraw = TRUE) { ::SendMessage(m_hWnd, WM_SETFONT, (WPARAM)AfxSafeGdi(pFont), bRedraw); }
  CFont *GetFont() const { return CFont::FromHandle((HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0)); }
  HICON SetIcon(HICON hIcon, BOOL bBigIcon) { return (HICON)::SendMessage(m_hWnd, WM_SETICON, bBigIcon, (LPARAM)hIcon); }
  HICON GetIcon(BOOL bBigIcon) const { return (HICON)::SendMessage(m_hWnd, WM_GETICON, bBigIcon, 0); }
  CMenu *GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
  // The window keeps the handle and destroys the menu with itself. The menu it had before is not
  // destroyed, so its owner has to do that.
  BOOL SetMenu(CMenu *pMenu) { return ::SetMenu(m_hWnd, AfxSafeHmenu(pMenu)); }
  void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
  // With bRevert TRUE Windows throws the changed copy away and returns no handle, so FromHandle is
  // called with NULL. Use FALSE to get a menu that can be changed.
  CMenu *GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

  /* Messages. */
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
  }
  // Returns at once, and the message is handled later. A pointer in wParam or lParam must
  // therefore still be valid then, so the address of a local variable will not do.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return ::PostMessage(m_hWnd, message, wParam, lParam); }
  BOOL SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendNotifyMessage(m_hWnd, message, wParam, lParam);
  }
  /* To every child (and, with bDeep, theirs), as SendMessage or, with
     bOnlyPerm, only to the children that have objects of their own. */
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE, BOOL bOnlyPerm = FALSE);
  static const MSG *PASCAL GetCurrentMessage();

  /* Placement. */
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
  }
  // Turns edges into a size: (10, 20, 110, 70) becomes position (10, 20), width 100 and height 50.
  // For a child window the coordinates are relative to the parent's client area.
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE) {
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
  }
  // Place the window behind pWndInsertAfter, or use one of the four constants above; with
  // SWP_NOZORDER in nFlags the order stays as it is.
  BOOL SetWindowPos(const CWnd *pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
  // In client coordinates, so left and top are 0, and right and bottom are the width and height.
  // GetWindowRect gives screen coordinates and includes the frame.
  void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
  void ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
  void ScreenToClient(LPRECT lpRect) const;
  /* Centres the window on pAlternateOwner, its owner or parent, or the
     screen's work area, kept within the work area. */
  void CenterWindow(CWnd *pAlternateOwner = NULL);
  BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
  // Returns whether the window was disabled before, not whether the call succeeded.
  BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  // Returns the window that had the focus before, perhaps as a temporary object. The focus
  // messages are sent during the call, so handlers run before it returns.
  CWnd *SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  static CWnd *PASCAL GetFocus() { return FromHandle(::GetFocus()); }
  CWnd *SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
  static CWnd *PASCAL GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  static CWnd *PASCAL GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
  void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
  static CWnd *PASCAL GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
  static CWnd *PASCAL FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName) {
    return FromHandle(::FindWindow(lpszClassName, lpszWindowName));
  }
  // Tests the object pointer first, then asks Windows whether the handle still names a window.
  // Handles are reused, so a stale one may by chance name a different window.
  BOOL IsWindow() const { return !AfxIsNull(this) && ::IsWindow(m_hWnd); }

  /* Relations. */
  CWnd *GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
  CWnd *SetParent(CWnd *pWndNewParent) { return FromHandle(::SetParent(m_hWnd, AfxSafeHwnd(pWndNewParent))); }
  CWnd *GetOwner() const;
  // Stores the handle and not the pointer, so the owner's object may be temporary. A null pointer
  // clears the choice, and the parent counts as the owner again.
  void SetOwner(CWnd *pOwnerWnd) { m_hWndOwner = AfxSafeHwnd(pOwnerWnd); }
  CWnd *GetTopLevelParent() const;
  CWnd *GetParentOwner() const;
  CWnd *GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
  // The result is typed as a plain CWnd. Casting it to a control class works only for calls that
  // merely send messages; a control that needs data or a message map of its own has to be attached
  // with SubclassDlgItem or DDX_Control.
  CWnd *GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
  // True for descendants at any depth, not only direct children, and false for the window itself.
  BOOL IsChild(const CWnd *pWnd) const { return ::IsChild(m_hWnd, AfxSafeHwnd(pWnd)); }
  CWnd *GetNextDlgTabItem(CWnd *pWndCtl, BOOL bPrevious = FALSE) const {
    return FromHandle(::GetNextDlgTabItem(m_hWnd, AfxSafeHwnd(pWndCtl), bPrevious));
  }

  /* The dialog item calls. */
  void SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetDlgItemText(m_hWnd, nID, lpszString); }
  int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const { return ::GetDlgItemText(m_hWnd, nID, lpStr, nMaxCount); }
  int GetDlgItemText(int nID, CString &rString) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
  // Text that is no number gives 0, just as the text "0" does. Pass lpTrans to tell them apart: it
  // becomes FALSE when the translation failed.
  UINT GetDlgItemInt(int nID, BOOL *lpTrans = NULL, BOOL bSigned = TRUE) const {
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
  }
  void CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
  UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
  // Checks one button and clears the others from nIDFirstButton to nIDLastButton, so the buttons
  // of a group need consecutive ids.
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
  }
  int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton);
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendDlgItemMessage(m_hWnd, nID, message, wParam, lParam);
  }
  /* Fills the controls from the members (FALSE) or the members from the
     controls (TRUE) through DoDataExchange; FALSE when a value was
     refused (the user has been told and the control has the focus). */
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  /* Painting. */
  CDC *GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
  CDC *GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
  int ReleaseDC(CDC *pDC) { return ::ReleaseDC(m_hWnd, AfxSafeHdc(pDC)); }
  // Only marks the whole client area for painting; WM_PAINT comes later, when the queue has
  // nothing more urgent. Several calls before that lead to one repaint. Call UpdateWindow
  // afterwards to paint at once.
  void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, NULL, bErase); }
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
  void InvalidateRgn(CRgn *pRgn, BOOL bErase = TRUE) { ::InvalidateRgn(m_hWnd, (HRGN)AfxSafeGdi(pRgn), bErase); }
  // Takes an area off the list of what needs painting, without drawing anything. A null rectangle
  // means the whole client area.
  void ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  // The default flags invalidate, erase and paint before the call returns. With both the rectangle
  // and the region null, the whole client area is meant.
  BOOL RedrawWindow(LPCRECT lpRectUpdate = NULL, CRgn *prgnUpdate = NULL,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
    return ::RedrawWindow(m_hWnd, lpRectUpdate, (HRGN)AfxSafeGdi(prgnUpdate), flags);
  }
  // The DC is valid until EndPaint, which must be called with the same structure. Use this pair
  // only for WM_PAINT; CPaintDC is the shorter way.
  CDC *BeginPaint(LPPAINTSTRUCT lpPaint) { return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint)); }
  void EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }

  /* Timers, scrolling, capture, help. */
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = NULL) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
  }
  // WM_TIMER messages already in the queue are not removed, so one more tick may arrive after this
  // call.
  BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
  int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
  int GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
  // Setting equal minimum and maximum hides a standard scroll bar. When range and position are set
  // one after the other, pass FALSE for bRedraw in the first call to avoid drawing twice.
  void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) {
    ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
  }
  // Mouse messages go to this window until the capture is released or taken by another, so a drag
  // that starts on button-down must release it on button-up.
  CWnd *SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
  static CWnd *PASCAL GetCapture() { return FromHandle(::GetCapture()); }
  void DragAcceptFiles(BOOL bAccept = TRUE) { ::DragAcceptFiles(m_hWnd, bAccept); }
  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = NULL, UINT nType = MB_OK);
  void OnHelp();

  /* The procedure of a window made by or subclassed into the library. */
  static WNDPROC PASCAL GetAfxWndProc();

 protected:
  // The virtual entry point for the window's messages. An override has to hand on whatever it does
  // not deal with itself, or neither the map entries nor the window's own procedure will see it.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  /* Finds the message's handler in the maps; FALSE when none took it. */
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // An override that returns TRUE ends the search for a handler, so call the base version for ids
  // it does not know.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *pResult);
  /* A notification the parent passed back to the control it came from
     (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*, WM_DRAWITEM, WM_MEASUREITEM,
     WM_HSCROLL, WM_VSCROLL ...): TRUE when the control took it. */
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);
  // Connects the two sides of reflection: a parent offers a notification to the control, and the
  // control's ON_..._REFLECT entries, whose numbers start at WM_REFLECT_BASE, can take it.
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);
  /* Passes the message being handled to the child window it names. */
  static BOOL PASCAL ReflectLastMsg(HWND hWndChild, LRESULT *pResult = NULL);
  // A hook for clean-up when the window is gone; it does nothing here. CFrameWnd overrides it to
  // delete its object, after which no member may be touched.
  virtual void PostNcDestroy() {}
  // A dialog overrides this with DDX and DDV calls, and UpdateData runs it in either direction.
  // The same code fills and reads the controls, so it should avoid other side effects. The cast to
  // void only marks the parameter as used.
  virtual void DoDataExchange(CDataExchange *pDX) { (void)pDX; }
  virtual void PreSubclassWindow() {}
  /* The message being handled, to the window's own procedure. */
  LRESULT Default();

  /* Default handlers: each passes its message on unchanged. */
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  // The handlers are not virtual, since afx_msg expands to nothing. A derived class replaces one
  // by declaring the same name and adding the matching ON_WM_ entry to its map; without that entry
  // its method is not called. Calling the base version passes the message on.
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();
  afx_msg void OnClose();
  afx_msg void OnPaint();
  // The DC belongs to the caller and is valid for this message only.
  afx_msg BOOL OnEraseBkgnd(CDC *pDC);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnActivate(UINT nState, CWnd *pWndOther, BOOL bMinimized);
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  afx_msg void OnSetFocus(CWnd *pOldWnd);
  afx_msg void OnKillFocus(CWnd *pNewWnd);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg HBRUSH OnCtlColor(CDC *pDC, CWnd *pWnd, UINT nCtlColor);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
  afx_msg BOOL OnCopyData(CWnd *pWnd, COPYDATASTRUCT *pCopyDataStruct);
  afx_msg void OnWinIniChange(LPCTSTR lpszSection);
  afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
  afx_msg void OnDevModeChange(LPTSTR lpDeviceName);
  // A class that adds items to the system menu handles their ids here and gives the rest to this
  // version, which carries out the standard commands.
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg BOOL OnQueryEndSession();
  afx_msg void OnEndSession(BOOL bEnding);
  afx_msg void OnDropFiles(HDROP hDropInfo);
  afx_msg void OnContextMenu(CWnd *pWnd, CPoint pos);
  afx_msg BOOL OnHelpInfo(HELPINFO *pHelpInfo);
  afx_msg void OnInitMenuPopup(CMenu *pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO *lpMMI);
  afx_msg BOOL OnSetCursor(CWnd *pWnd, UINT nHitTest, UINT message);
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnSysColorChange();
  afx_msg void OnTimeChange();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  // Has the shape of an ON_MESSAGE handler; CDialog declares a version of its own with the same
  // signature.
  afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);

  WNDPROC m_pfnSuper; /* the procedure the window had before the library's */
  HWND m_hWndOwner;   /* the owner SetOwner gave, else the parent */

  DECLARE_MESSAGE_MAP()

 private:
  // The procedures outside the class must reach the protected message methods, and for that they
  // are friends.
  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT AFXAPI AfxCallWndProc(CWnd *, HWND, UINT, WPARAM, LPARAM);
  friend class CDialog;
};

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
/* Runs a message through the window's object as its procedure would. */
LRESULT AFXAPI AfxCallWndProc(CWnd *pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

/* A window class of the library's procedure with the given style,
   cursor, background and icon, registered once per process under a name
   made of them ("Afx:..."); the name stays valid until the next call on
   the thread. */
LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = 0, HBRUSH hbrBackground = 0, HICON hIcon = 0);

/* ---- Dialog data exchange ---- */
class CDataExchange {
 public:
  // The object lives for one pass of UpdateData. Direction and window are fixed here, and the
  // fields below follow the pass from control to control.
  CDataExchange(CWnd *pDlgWnd, BOOL bSaveAndValidate);
  BOOL m_bSaveAndValidate; /* TRUE: from the controls to the members */
  CWnd *m_pDlgWnd;
  /* The control being exchanged, for Fail to give the focus to. */
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  /* Gives the last control the focus (selecting an edit's text) and
     throws CUserException to end the exchange. */
  [[noreturn]] void Fail();
  // Set as controls are prepared and read by Fail. A DDV check must therefore follow the DDX call
  // for its value directly: with DDX for A, DDX for B, then DDV for A, a bad A would send the user
  // to B.
  HWND m_hWndLastControl;
  // Tells Fail whether the last control is an edit, whose text it then selects so the user can
  // retype it.
  BOOL m_bEditLastControl;
};

// The overload is chosen by the member's type, and the transfer runs in the direction given by
// m_bSaveAndValidate. A text that cannot be accepted ends the exchange through Fail, which throws,
// so members later in the list keep their old values.
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, int &value);
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, UINT &value);
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, long &value);
/* (DWORD is UINT here: its form is the UINT one.) */
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, BYTE &value);
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, short &value);
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, double &value);
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, CString &value);
// For a character array instead of a CString. nMaxLen must fit the array, since a pointer says
// nothing about its size.
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, LPTSTR value, int nMaxLen);
void AFXAPI DDX_Check(CDataExchange *pDX, int nIDC, int &value);
/* The index of the checked button of the group starting at nIDC (-1 for
   none). */
void AFXAPI DDX_Radio(CDataExchange *pDX, int nIDC, int &value);
void AFXAPI DDX_CBIndex(CDataExchange *pDX, int nIDC, int &index);
void AFXAPI DDX_CBString(CDataExchange *pDX, int nIDC, CString &value);
void AFXAPI DDX_CBStringExact(CDataExchange *pDX, int nIDC, CString &value);
void AFXAPI DDX_LBIndex(CDataExchange *pDX, int nIDC, int &index);
void AFXAPI DDX_LBString(CDataExchange *pDX, int nIDC, CString &value);
void AFXAPI DDX_Scroll(CDataExchange *pDX, int nIDC, int &value);
/* Subclasses the control into the object the first time. */
void AFXAPI DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl);

// Put each check directly after the DDX call that moved the value, since Fail uses the last
// prepared control. The member has already been overwritten by then, so a refused value can be
// left in it.
void AFXAPI DDV_MinMaxInt(CDataExchange *pDX, int value, int minVal, int maxVal);
void AFXAPI DDV_MinMaxUInt(CDataExchange *pDX, UINT value, UINT minVal, UINT maxVal);
void AFXAPI DDV_MinMaxLong(CDataExchange *pDX, long value, long minVal, long maxVal);
void AFXAPI DDV_MinMaxDWord(CDataExchange *pDX, DWORD value, DWORD minVal, DWORD maxVal);
void AFXAPI DDV_MinMaxByte(CDataExchange *pDX, BYTE value, BYTE minVal, BYTE maxVal);
void AFXAPI DDV_MinMaxDouble(CDataExchange *pDX, double const &value, double minVal, double maxVal);
void AFXAPI DDV_MaxChars(CDataExchange *pDX, CString const &value, int nChars);

/* ---- Dialogs ---- */
class CDialog : public CWnd {
  // Runs a window from a dialog template, modal through DoModal or modeless through Create. In a
  // derived class DoDataExchange ties members to controls, and OnOK stores them before closing.
  // The C++ object outlives a modal dialog's window, so its members can be read after DoModal,
  // while its controls cannot.
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd *pParentWnd = NULL);
  explicit CDialog(LPCTSTR lpszTemplateName, CWnd *pParentWnd = NULL);

  /* Modeless, from the template of the resource module. */
  BOOL Create(UINT nIDTemplate, CWnd *pParentWnd = NULL);
  // The Create overloads have other parameters than CWnd::Create, so they hide it instead of
  // overriding it. A call through a CWnd pointer reaches the base version.
  BOOL Create(LPCTSTR lpszTemplateName, CWnd *pParentWnd = NULL);
  BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd *pParentWnd = NULL);
  /* Modal: the id that ended the dialog, or -1 when it could not be
     made. */
  virtual INT_PTR DoModal();
  // Its argument becomes DoModal's result. Avoid -1, which the caller could not tell from a dialog
  // that failed to open.
  void EndDialog(int nResult);
  // lParam 0 makes wParam a direction: 0 for the next control with WS_TABSTOP, 1 for the previous
  // one, as in the method below.
  void NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
  void PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
  // lParam 1 makes wParam a window handle. Going through this message instead of SetFocus also
  // keeps the default button's border right and selects the text of an edit control.
  void GotoDlgCtrl(CWnd *pWndCtrl) { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, (WPARAM)AfxSafeHwnd(pWndCtrl), 1L); }
  void SetDefID(UINT nID) { ::SendMessage(m_hWnd, DM_SETDEFID, nID, 0); }
  // The low word is the id and the high word is DC_HASDEFID; the whole value is 0 when there is no
  // default button. Use LOWORD before comparing with an id.
  DWORD GetDefID() const { return (DWORD)::SendMessage(m_hWnd, DM_GETDEFID, 0, 0); }
  // Changes the rectangle in place from dialog units to pixels, using the dialog's font. It works
  // only on a window that really is a dialog, and only once it exists.
  void MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

  // Runs when the controls exist but the dialog is not yet shown. Return TRUE to let Windows give
  // the focus to the first control, or FALSE after setting the focus yourself. An override should
  // call the base version before it uses members tied to controls.
  virtual BOOL OnInitDialog();
  BOOL PreTranslateMessage(MSG *pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;

  LPCTSTR m_lpszTemplateName;
  UINT m_nIDHelp;
  CWnd *m_pParentWnd;

 protected:
  /* OK: UpdateData(TRUE), then EndDialog(IDOK) when it succeeded. */
  virtual void OnOK();
  /* Cancel: EndDialog(IDCANCEL). */
  virtual void OnCancel();
  afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  // The dialog procedure is a free function and needs the private members here.
  friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
  LPCDLGTEMPLATE FindTemplate(HINSTANCE *phInst) const;
  BOOL m_bModal;
};

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

/* ---- Standard controls ---- */
class CStatic : public CWnd {
  // This and the following control classes are thin wrappers that turn calls into window messages,
  // so the window must exist before a method other than Create is used. They work on temporary
  // objects from GetDlgItem as long as no message of the control has to be handled.
  DECLARE_DYNAMIC(CStatic)
 public:
  // The default id is the low word of IDC_STATIC (-1), the usual value for labels nobody needs to
  // find. Give a real id to a control that is to be looked up or to send notifications.
  BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID = 0xffff);
  HICON SetIcon(HICON hIcon) { return (HICON)SendMessage(STM_SETICON, (WPARAM)hIcon); }
  // Calls the global function because CWnd::SendMessage is not const and this method is. The other
  // const getters of the controls do the same.
  HICON GetIcon() const { return (HICON)::SendMessage(m_hWnd, STM_GETICON, 0, 0); }
  // Returns the bitmap shown before. The control does not own what it is given, so the caller
  // keeps the new handle alive and deletes the old one when it is no longer needed.
  HBITMAP SetBitmap(HBITMAP hBitmap) { return (HBITMAP)SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap); }
  HBITMAP GetBitmap() const { return (HBITMAP)::SendMessage(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0); }
};

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID);
  UINT GetState() const { return (UINT)::SendMessage(m_hWnd, BM_GETSTATE, 0, 0); }
  void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, bHighlight); }
  // BST_UNCHECKED 0, BST_CHECKED 1 or, for a three-state button, BST_INDETERMINATE 2. Do not treat
  // the result as a plain yes or no for such a button.
  int GetCheck() const { return (int)::SendMessage(m_hWnd, BM_GETCHECK, 0, 0); }
  // Affects this button only: setting one radio button does not clear the rest of its group.
  // CheckRadioButton of the parent does both.
  void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, nCheck); }
  // Keeps the low byte of the window style, where the button's own type bits are; the higher bits
  // hold general window styles.
  UINT GetButtonStyle() const { return (UINT)GetStyle() & 0xff; }
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { SendMessage(BM_SETSTYLE, nStyle, bRedraw); }
  HBITMAP SetBitmap(HBITMAP hBitmap) { return (HBITMAP)SendMessage(BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap); }
  HICON SetIcon(HICON hIcon) { return (HICON)SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)hIcon); }
  /* An owner-drawn button draws itself here. */
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

 protected:
  // The parent gets WM_DRAWITEM from Windows and reflects it; this override is where the button
  // can turn it into a DrawItem call.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;
};

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID);
  int GetCount() const { return (int)::SendMessage(m_hWnd, LB_GETCOUNT, 0, 0); }
  // LB_ERR (-1) when nothing is selected. Meant for lists with a single selection; with multiple
  // selection it gives the item that has the focus, so ask GetSel for each item there.
  int GetCurSel() const { return (int)::SendMessage(m_hWnd, LB_GETCURSEL, 0, 0); }
  // -1 clears the selection, and LB_ERR comes back in that case although nothing went wrong. The
  // parent is not notified.
  int SetCurSel(int nSelect) { return (int)SendMessage(LB_SETCURSEL, nSelect); }
  int GetSel(int nIndex) const { return (int)::SendMessage(m_hWnd, LB_GETSEL, nIndex, 0); }
  // Here the selection state travels in wParam and the index in lParam, the other way round from
  // most list messages. Only for multiple selection; index -1 applies the state to all items.
  int SetSel(int nIndex, BOOL bSelect = TRUE) { return (int)SendMessage(LB_SETSEL, bSelect, nIndex); }
  int GetTopIndex() const { return (int)::SendMessage(m_hWnd, LB_GETTOPINDEX, 0, 0); }
  int SetTopIndex(int nIndex) { return (int)SendMessage(LB_SETTOPINDEX, nIndex); }
  // A value per item that the list stores but does not interpret. A failure gives LB_ERR, which
  // looks the same as a stored -1.
  DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)::SendMessage(m_hWnd, LB_GETITEMDATA, nIndex, 0); }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) { return (int)SendMessage(LB_SETITEMDATA, nIndex, (LPARAM)dwItemData); }
  void *GetItemDataPtr(int nIndex) const { return (void *)GetItemData(nIndex); }
  // The list does not own the object: deleting the item or emptying the list does not free it.
  // Walk the items and release their data before calling DeleteString or ResetContent.
  int SetItemDataPtr(int nIndex, void *pData) { return SetItemData(nIndex, (DWORD_PTR)pData); }
  // The buffer's size is not passed, so it needs room for GetTextLen characters and the
  // terminating null. The CString overload below takes care of the space itself.
  int GetText(int nIndex, LPTSTR lpszBuffer) const { return (int)::SendMessage(m_hWnd, LB_GETTEXT, nIndex, (LPARAM)lpszBuffer); }
  void GetText(int nIndex, CString &rString) const;
  int GetTextLen(int nIndex) const { return (int)::SendMessage(m_hWnd, LB_GETTEXTLEN, nIndex, 0); }
  int SetItemHeight(int nIndex, UINT cyItemHeight) { return (int)SendMessage(LB_SETITEMHEIGHT, nIndex, cyItemHeight); }
  int GetItemHeight(int nIndex) const { return (int)::SendMessage(m_hWnd, LB_GETITEMHEIGHT, nIndex, 0); }
  // Returns the index the item received. In a sorted list this need not be the last one, so use
  // the result for SetItemData instead of counting. Negative results are errors: LB_ERR or
  // LB_ERRSPACE.
  int AddString(LPCTSTR lpszItem) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)lpszItem); }
  // Returns how many items are left. The items after it move down by one, so delete several from
  // the highest index to the lowest: after removing item 2, the former item 5 is item 4.
  int DeleteString(UINT nIndex) { return (int)SendMessage(LB_DELETESTRING, nIndex); }
  // Index -1 appends. The list is not sorted again, even with LBS_SORT.
  int InsertString(int nIndex, LPCTSTR lpszItem) { return (int)SendMessage(LB_INSERTSTRING, nIndex, (LPARAM)lpszItem); }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  // Finds an item that begins with the text, ignoring case. The search starts after nStartAfter
  // and wraps round to the top; -1 searches the whole list from the first item.
  int FindString(int nStartAfter, LPCTSTR lpszItem) const {
    return (int)::SendMessage(m_hWnd, LB_FINDSTRING, nStartAfter, (LPARAM)lpszItem);
  }
  // As above, but the whole item has to match, still ignoring case. Use it to test for duplicates,
  // where a prefix match would find "Name 10" for "Name 1".
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return (int)::SendMessage(m_hWnd, LB_FINDSTRINGEXACT, nIndexStart, (LPARAM)lpszFind);
  }
  int SelectString(int nStartAfter, LPCTSTR lpszItem) { return (int)SendMessage(LB_SELECTSTRING, nStartAfter, (LPARAM)lpszItem); }
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  // For owner-drawn lists. With a fixed item height Windows asks once, when the control is made,
  // which can be before an object is attached; set the height by SetItemHeight in that case.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;
};

class CComboBox : public CWnd {
  // Mirrors CListBox with the CB_ messages, so the notes on indices, item data and sorting hold
  // here too. A combo box also has a text of its own, which GetWindowText reads and which need not
  // equal an item.
  DECLARE_DYNAMIC(CComboBox)
 public:
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID);
  int GetCount() const { return (int)::SendMessage(m_hWnd, CB_GETCOUNT, 0, 0); }
  // CB_ERR (-1) when no item is selected, also after the user has typed text into the edit part.
  // Check it before using it as an index.
  int GetCurSel() const { return (int)::SendMessage(m_hWnd, CB_GETCURSEL, 0, 0); }
  int SetCurSel(int nSelect) { return (int)SendMessage(CB_SETCURSEL, nSelect); }
  DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)::SendMessage(m_hWnd, CB_GETITEMDATA, nIndex, 0); }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) { return (int)SendMessage(CB_SETITEMDATA, nIndex, (LPARAM)dwItemData); }
  void *GetItemDataPtr(int nIndex) const { return (void *)GetItemData(nIndex); }
  int SetItemDataPtr(int nIndex, void *pData) { return SetItemData(nIndex, (DWORD_PTR)pData); }
  // As with a list box, the buffer must hold GetLBTextLen characters and the terminating null.
  int GetLBText(int nIndex, LPTSTR lpszText) const { return (int)::SendMessage(m_hWnd, CB_GETLBTEXT, nIndex, (LPARAM)lpszText); }
  void GetLBText(int nIndex, CString &rString) const;
  int GetLBTextLen(int nIndex) const { return (int)::SendMessage(m_hWnd, CB_GETLBTEXTLEN, nIndex, 0); }
  // Limits what the user can type into the edit part; text set by the program or taken from the
  // list may be longer.
  BOOL LimitText(int nMaxChars) { return (BOOL)SendMessage(CB_LIMITTEXT, nMaxChars); }
  void ShowDropDown(BOOL bShowIt = TRUE) { SendMessage(CB_SHOWDROPDOWN, bShowIt); }
  BOOL GetDroppedState() const { return (BOOL)::SendMessage(m_hWnd, CB_GETDROPPEDSTATE, 0, 0); }
  int AddString(LPCTSTR lpszString) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)lpszString); }
  int DeleteString(UINT nIndex) { return (int)SendMessage(CB_DELETESTRING, nIndex); }
  int InsertString(int nIndex, LPCTSTR lpszString) { return (int)SendMessage(CB_INSERTSTRING, nIndex, (LPARAM)lpszString); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int FindString(int nStartAfter, LPCTSTR lpszString) const {
    return (int)::SendMessage(m_hWnd, CB_FINDSTRING, nStartAfter, (LPARAM)lpszString);
  }
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return (int)::SendMessage(m_hWnd, CB_FINDSTRINGEXACT, nIndexStart, (LPARAM)lpszFind);
  }
  // Selects the first item that begins with the text and copies it to the edit part. When none
  // matches, CB_ERR is returned and the selection stays as it was.
  int SelectString(int nStartAfter, LPCTSTR lpszString) {
    return (int)SendMessage(CB_SELECTSTRING, nStartAfter, (LPARAM)lpszString);
  }
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID);
  // Positions are character offsets, and the end is not included. 0 and -1 select the whole text,
  // and a start of -1 removes the selection.
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  void GetSel(int &nStartChar, int &nEndChar) const;
  // Inserts at the caret when nothing is selected, so moving the selection to the end first
  // appends text without setting it all again. By default the change cannot be undone by the user.
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE) { SendMessage(EM_REPLACESEL, bCanUndo, (LPARAM)lpszNewText); }
  // 0 does not forbid typing but sets the largest limit the control allows. Only typing and
  // pasting are limited, not SetWindowText.
  void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, nChars); }
  void SetLimitText(UINT nMax) { SendMessage(EM_LIMITTEXT, nMax); }
  UINT GetLimitText() const { return (UINT)::SendMessage(m_hWnd, EM_GETLIMITTEXT, 0, 0); }
  BOOL GetModify() const { return (BOOL)::SendMessage(m_hWnd, EM_GETMODIFY, 0, 0); }
  // The flag is set when the user edits. Clear it after loading or saving text, so that GetModify
  // reports only later changes.
  void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, bModified); }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return (BOOL)SendMessage(EM_SETREADONLY, bReadOnly); }
  // A value of 0 shows the text as it is. The display is not refreshed by the message alone, so
  // invalidate the control after changing this.
  void SetPasswordChar(TCHAR ch) { SendMessage(EM_SETPASSWORDCHAR, (WPARAM)ch); }
  // Counts wrapped lines as displayed, and gives 1 even for an empty control.
  int GetLineCount() const { return (int)::SendMessage(m_hWnd, EM_GETLINECOUNT, 0, 0); }
  void Clear() { SendMessage(WM_CLEAR); }
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }
};

class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
 public:
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID);
  // SB_CTL says that the window is itself the scroll bar. These methods hide the CWnd ones of the
  // same name, which take a bar argument and refer to the standard bars at a window's edges.
  int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
  void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, lpMinPos, lpMaxPos); }
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) {
    ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw);
  }
  // The caller must fill in cbSize and set fMask to the fields that are to change. Doing range,
  // page and position in one call avoids the intermediate redrawing.
  BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE) {
    return ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw);
  }
  BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
};

/* ---- Frame windows ---- */
#define FWS_ADDTOTITLE 0x00008000L /* the library's own style bit */
// A top-level window with menu, accelerators and title taken from one resource id. As the object
// deletes itself when its window is destroyed, create it with new, do not delete it after
// DestroyWindow, and never make it a local or member object.
class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd();
  // Asks Windows to choose place and size. AfxExtent turns its edges into CW_USEDEFAULT again: the
  // right edge 0 minus 0x80000000 wraps to 0x80000000, which is CW_USEDEFAULT itself.
  static const CRect rectDefault;
  /* Makes the frame with the menu, icon, accelerators and title (the
     string's text before its first '\n') of resource nIDResource. */
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd *pParentWnd = NULL,
                         void *pContext = NULL);
  // lpszWindowName is the title and lpszMenuName the menu resource. The parameters differ from
  // CWnd::Create, so this hides it and does not override it.
  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW, const RECT &rect = rectDefault,
              CWnd *pParentWnd = NULL, LPCTSTR lpszMenuName = NULL, DWORD dwExStyle = 0, void *pContext = NULL);
  virtual void ActivateFrame(int nCmdShow = -1);
  BOOL PreCreateWindow(CREATESTRUCT &cs) override;
  BOOL PreTranslateMessage(MSG *pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;
  virtual void RecalcLayout(BOOL bNotify = TRUE);

  /* Menu items nobody handles are disabled when their menu opens. */
  BOOL m_bAutoMenuEnable;
  HMENU m_hMenuDefault;
  HACCEL m_hAccelTable;
  UINT m_nIDHelp;

 protected:
  void PostNcDestroy() override; /* a frame deletes itself */
  // Declared again so that this class's map calls its own version. A derived frame that handles
  // the message should call this one, or the items of the menu are not updated.
  afx_msg void OnInitMenuPopup(CMenu *pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};

/* ---- Threads and the application ---- */
typedef UINT(AFX_CDECL *AFX_THREADPROC)(LPVOID);
/* Ends the calling thread of the library, deleting its object. */
[[noreturn]] void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);

class CWinThread : public CCmdTarget {
  // The object and the system thread are two things: the constructor makes only the object, and
  // CreateThread starts the thread. A worker has a function to run, while a thread with a message
  // loop overrides InitInstance. The main thread's object is the CWinApp.
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread();
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  ~CWinThread() override;

  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
  int GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
  BOOL SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }
  // Stops the thread wherever it happens to be, possibly while it holds a lock others wait for.
  // The call counts: a thread suspended twice needs two ResumeThread calls.
  DWORD SuspendThread() { return ::SuspendThread(m_hThread); }
  DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
  // Fails when the thread has no message queue yet, which it gets on its first message call, so a
  // post just after starting it can be lost. Such messages have no window, and a modal loop such
  // as a message box discards them.
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostThreadMessage(m_nThreadID, message, wParam, lParam);
  }
  operator HANDLE() const { return AfxIsNull(this) ? NULL : m_hThread; }

  virtual BOOL InitInstance();
  /* The message loop: OnIdle while the queue is empty, until WM_QUIT,
     then ExitInstance's result. */
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG *pMsg);
  // One step of the loop. A modal loop of one's own can call it, and must stop when it returns
  // FALSE, as that means WM_QUIT has been taken from the queue.
  virtual BOOL PumpMessage();
  /* lCount 0: the main window's command states are brought up to date;
     1: the thread's temporary objects are deleted. TRUE asks for more
     idle calls. */
  virtual BOOL OnIdle(LONG lCount);
  // Decides whether handling this message should start the idle work again. Messages that change
  // nothing can be left out here, so they do not cause repeated updates.
  virtual BOOL IsIdleMessage(MSG *pMsg);
  /* The exit code: WM_QUIT's wParam. */
  virtual int ExitInstance();
  virtual CWnd *GetMainWnd();

  CWnd *m_pMainWnd;
  CWnd *m_pActiveWnd;
  // While this is set, the object and its handle can vanish at any time once the thread runs. To
  // wait for the thread, start it with CREATE_SUSPENDED, set this to FALSE, then call
  // ResumeThread; the object must then be deleted by the code that waited.
  BOOL m_bAutoDelete; /* delete the object when the thread ends */
  HANDLE m_hThread;
  DWORD m_nThreadID;
  MSG m_msgCur;

  // The worker's function and its argument. The argument is passed as a bare pointer, so what it
  // points to must live until the thread has finished with it.
  AFX_THREADPROC m_pfnThreadProc;
  LPVOID m_pThreadParams;

 protected:
  virtual void Delete();
  friend DWORD WINAPI AfxThreadEntry(LPVOID);
  friend void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete);
  friend CWinThread *StartThread(CWinThread *, int, UINT, DWORD, LPSECURITY_ATTRIBUTES);
};

/* A worker thread running pfnThreadProc(pParam), or a thread of the
   class (a CWinThread) running its InitInstance and message loop; the
   object deletes itself when the thread ends. */
CWinThread *AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                                  UINT nStackSize = 0, DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
// The result may already be dangling when the caller looks at it, if the thread was short and
// deletes itself. Start it suspended whenever the pointer is needed afterwards.
CWinThread *AFXAPI AfxBeginThread(CRuntimeClass *pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                                  DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
CWinThread *AFXAPI AfxGetThread();

class CWinApp : public CWinThread {
  // Makes the main thread's object and adds what belongs to the whole program: instance handles,
  // command line, names, resources and stored settings. The order is construction, AfxWinInit to
  // fill in WinMain's arguments, InitInstance, then Run. A constructor therefore cannot rely on
  // those arguments yet.
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(LPCTSTR lpszAppName = NULL);
  ~CWinApp() override;

  HINSTANCE m_hInstance;
  // Always NULL for a Win32 program, so it does not tell whether another copy is running; a named
  // mutex can be used for that.
  HINSTANCE m_hPrevInstance;
  LPTSTR m_lpCmdLine; /* the command line after the program's name */
  int m_nCmdShow;
  // This and the following pointers refer to text held in the private strings at the end of the
  // class. Assigning one of those strings can move its text, so the pointer has to be set again
  // each time.
  LPCTSTR m_pszAppName;      /* the constructor's name, else string AFX_IDS_APP_TITLE, else the program's name */
  LPCTSTR m_pszExeName;      /* the program's file name without its extension */
  LPCTSTR m_pszHelpFilePath; /* the program's path with ".HLP" */
  LPCTSTR m_pszProfileName;  /* the INI file, or the registry key's name */
  LPCTSTR m_pszRegistryKey;  /* SetRegistryKey's company key, or NULL */
  DWORD m_dwPromptContext;

  virtual BOOL InitApplication();
  BOOL InitInstance() override;
  int ExitInstance() override;
  int Run() override;
  BOOL OnIdle(LONG lCount) override;
  virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

  HICON LoadIcon(LPCTSTR lpszResourceName) const;
  HICON LoadIcon(UINT nIDResource) const { return LoadIcon(MAKEINTRESOURCE(nIDResource)); }
  // A NULL instance makes Windows look among its own icons such as IDI_WARNING. LoadIcon above is
  // for the program's resources; the icons loaded here are shared and need not be destroyed.
  HICON LoadStandardIcon(LPCTSTR lpszIconName) const { return ::LoadIcon(NULL, lpszIconName); }
  HCURSOR LoadCursor(LPCTSTR lpszResourceName) const;
  HCURSOR LoadCursor(UINT nIDResource) const { return LoadCursor(MAKEINTRESOURCE(nIDResource)); }
  HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const { return ::LoadCursor(NULL, lpszCursorName); }

  /* Settings under HKEY_CURRENT_USER\Software\<key>\<application> once
     SetRegistryKey has named a key, else in the application's INI file
     (m_pszProfileName, the program's name with ".INI", in the Windows
     folder). */
  void SetRegistryKey(LPCTSTR lpszRegistryKey);
  void SetRegistryKey(UINT nIDRegistryKey);
  // The default is an int but the result is unsigned: a default of -1 comes back as 0xFFFFFFFF, so
  // cast to int before testing for negative values.
  UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
  BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
  CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = NULL);
  BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);

  /* The three-dimensional look is the system's own on these systems. */
  BOOL Enable3dControls() { return TRUE; }
  BOOL Enable3dControlsStatic() { return TRUE; }
  // Accepts the colours and does nothing with them; the casts to void only mark the parameters as
  // used. Handle WM_CTLCOLOR to colour a dialog.
  void SetDialogBkColor(COLORREF clrCtlBk = RGB(192, 192, 192), COLORREF clrCtlText = RGB(0, 0, 0)) {
    (void)clrCtlBk, (void)clrCtlText;
  }

  afx_msg void OnHelp();
  afx_msg void OnHelpIndex();
  afx_msg void OnAppExit();

 protected:
  HKEY GetAppRegistryKey();
  HKEY GetSectionKey(LPCTSTR lpszSection);

  DECLARE_MESSAGE_MAP()

 private:
  // Lets the start-up function reach the private set-up members, which other code has no business
  // calling.
  friend BOOL AFXAPI AfxWinInit(HINSTANCE, HINSTANCE, LPTSTR, int);
  void SetCurrentHandles();
  /* What the LPCTSTR members point into. */
  CString m_strAppName, m_strExeName, m_strHelpFilePath, m_strProfileName, m_strRegistryKey;
};

CWinApp *AFXAPI AfxGetApp();
CWnd *AFXAPI AfxGetMainWnd();
/* Sets up the application from WinMain's arguments. */
BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
/* The library's WinMain: InitInstance, then Run, or ExitInstance when
   InitInstance failed; the exit code. */
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
/* Deletes the thread's temporary objects (CWnd, CDC, CGdiObject, CMenu). */
void AFXAPI AfxDeleteTempMaps();

/* A message box owned by the main window (or the active popup), with
   the application's name as caption; without an icon in nType, MB_OK and
   MB_OKCANCEL and yes/no boxes get the exclamation mark. */
int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// Takes the text from a string resource. A literal 0 as the first argument fits both overloads, so
// convert it to UINT or to a string pointer.
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

/* The wait cursor while the object lives. */
/* nCode 1 shows the wait cursor (counting), -1 takes one back, 0 shows
   it again after something changed the cursor. */
void AFXAPI AfxWaitCursor(int nCode);
// Ties the hourglass to a scope, so it goes away on return and on exceptions alike. Scopes may
// nest, because AfxWaitCursor counts: an outer and an inner object bring the count to 2, and the
// cursor returns to normal only when both are gone. Give the object a name, or it is destroyed at
// the end of the statement.
class CWaitCursor {
 public:
  CWaitCursor() { AfxWaitCursor(1); }
  ~CWaitCursor() { AfxWaitCursor(-1); }
  // Leaves the count alone and only shows the cursor again, for use after a message box or dialog
  // has changed it during the wait.
  void Restore() { AfxWaitCursor(0); }
};

}  // namespace QUIV_AFX_BUILD

#endif
