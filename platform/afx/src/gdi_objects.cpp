// The GDI wrappers: objects owning their handles, device contexts and
// the window DCs held for an object's life.
#include <afxwin.h>

#include <sys/syscall.h>
#include <unistd.h>

#include "thread_state.h"

// Ties C++ objects to GDI handles through maps kept per thread. The create functions pass the new
// handle to Attach, which records the object as the handle's permanent one and returns FALSE for
// NULL, so a failed creation comes out as FALSE. Detach undoes this and hands the handle back, and
// the destructors go through it before freeing. FromHandle goes the other way, from a bare handle
// to an object, with a temporary one made where needed. The window DC classes release their DC in
// their own destructors, ahead of CDC's.
inline namespace QUIV_AFX_BUILD {

namespace {

// The main thread's state outlives the program's static objects (a global
// CBrush or the application object still reach it as they go); it stays
// reachable from here to the end.
AfxThreadState *g_pMainThreadState = nullptr;

// A thread's state goes with the thread, except the main thread's.
struct ThreadStateOwner {
  // Stays null until the thread first asks for its state, and deleting null does nothing.
  AfxThreadState *pState = nullptr;
  ~ThreadStateOwner() {
    if (pState != g_pMainThreadState) delete pState;
  }
};

}  // namespace

// Makes the calling thread's state on first use. The plain pointer serves the lookups, while the
// owner beside it exists for its destructor, which runs as the thread ends.
AfxThreadState &AfxGetThreadState() {
  thread_local ThreadStateOwner owner;
  thread_local AfxThreadState *pState = nullptr;
  if (pState == nullptr) {
    pState = new AfxThreadState;
    owner.pState = pState;
    // On Linux the main thread's id equals the process id. Recording its state here is what makes
    // the owner's destructor spare it.
    if ((pid_t)syscall(SYS_gettid) == getpid()) g_pMainThreadState = pState;
  }
  return *pState;
}

// Acts on the calling thread's maps alone. A pointer got from FromHandle may be to a temporary
// object, so it should not be kept beyond this call.
void AFXAPI AfxDeleteTempMaps() {
  AfxThreadState &state = AfxGetThreadState();
  state.windows.DeleteTemporary();
  state.dcs.DeleteTemporary();
  state.gdiObjects.DeleteTemporary();
  state.menus.DeleteTemporary();
  state.imageLists.DeleteTemporary();
}

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject *PASCAL CGdiObject::FromHandle(HGDIOBJ hObject) {
  return AfxGetThreadState().gdiObjects.FromHandle(hObject, [](HGDIOBJ handle) {
    // A temporary object is of the class of its handle's kind, so that
    // CBitmap::FromHandle and the like give what they say.
    CGdiObject *object;
    switch (::GetObjectType(handle)) {
      case OBJ_PEN:
      case OBJ_EXTPEN:
        object = new CPen;
        break;
      case OBJ_BRUSH:
        object = new CBrush;
        break;
      case OBJ_FONT:
        object = new CFont;
        break;
      case OBJ_BITMAP:
        object = new CBitmap;
        break;
      case OBJ_REGION:
        object = new CRgn;
        break;
      default:
        object = new CGdiObject;
        break;
    }
    // Set directly and not through Attach, which would enter the object as the handle's permanent
    // one.
    object->m_hObject = handle;
    return object;
  });
}

// Takes over the handle: from here the destructor deletes it unless Detach is called first. The
// object must be empty beforehand, or its earlier handle would be lost.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  ASSERT(m_hObject == NULL);
  if (hObject == NULL) return FALSE;
  // Drops whatever entry the handle had, such as a temporary object, before this object becomes
  // its permanent one.
  AfxGetThreadState().gdiObjects.RemoveHandle(hObject);
  m_hObject = hObject;
  AfxGetThreadState().gdiObjects.SetPermanent(hObject, this);
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ hObject = m_hObject;
  if (hObject != NULL) AfxGetThreadState().gdiObjects.RemoveHandle(hObject);
  m_hObject = NULL;
  return hObject;
}

BOOL CGdiObject::DeleteObject() {
  if (m_hObject == NULL) return FALSE;
  // Detach clears the map entry and m_hObject before the handle dies. Windows may reuse handle
  // values, and a stale entry would then lead a new handle to this object.
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObject(m_hObject, nCount, lpObject); }

BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) {
  // A constructor has no result to return, so failure is thrown; the two-step way, a default
  // object and then a create call, reports it as FALSE.
  if (!CreatePen(nPenStyle, nWidth, crColor)) AfxThrowResourceException();
}

CBrush::CBrush(COLORREF crColor) {
  if (!CreateSolidBrush(crColor)) AfxThrowResourceException();
}

CBrush::CBrush(int nIndex, COLORREF crColor) {
  if (!CreateHatchBrush(nIndex, crColor)) AfxThrowResourceException();
}

BOOL CBrush::CreatePatternBrush(CBitmap *pBitmap) { return Attach(::CreatePatternBrush((HBITMAP)AfxSafeGdi(pBitmap))); }

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic, BYTE bUnderline,
                       BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality,
                       BYTE nPitchAndFamily, LPCTSTR lpszFacename) {
  return Attach(::CreateFont(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut, nCharSet,
                             nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC *pDC) {
  LOGFONT logFont = {};
  logFont.lfCharSet = DEFAULT_CHARSET;
  // Copies at most LF_FACESIZE - 1 characters and ends them with a zero; a longer face name is
  // cut.
  lstrcpyn(logFont.lfFaceName, lpszFaceName, LF_FACESIZE);
  // Sizes come from the attribute DC where there is one. Without pDC the screen's DC is borrowed,
  // and it must be released below. At 96 dots per inch a size of 120, or 12 points, gives (96 *
  // 120 + 360) / 720 = 16 pixels; the 360 rounds to the nearest.
  HDC hDC = pDC ? (pDC->m_hAttribDC ? pDC->m_hAttribDC : pDC->m_hDC) : ::GetDC(NULL);
  // Tenths of a point to device pixels, then back to logical units.
  POINT pt = {0, (::GetDeviceCaps(hDC, LOGPIXELSY) * nPointSize + 360) / 720};
  // The origin is converted too and subtracted, so that a shifted window or viewport origin does
  // not count as height.
  POINT ptOrg = {0, 0};
  ::DPtoLP(hDC, &pt, 1);
  ::DPtoLP(hDC, &ptOrg, 1);
  // A negative lfHeight asks for the character height; a positive one would mean the cell height,
  // with internal leading.
  logFont.lfHeight = -abs(pt.y - ptOrg.y);
  if (pDC == NULL) ::ReleaseDC(NULL, hDC);
  return CreateFontIndirect(&logFont);
}

BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName) { return Attach(::LoadBitmap(AfxGetResourceHandle(), lpszResourceName)); }

BOOL CBitmap::LoadOEMBitmap(UINT nIDBitmap) { return Attach(::LoadBitmap(NULL, MAKEINTRESOURCE(nIDBitmap))); }

BOOL CBitmap::CreateCompatibleBitmap(CDC *pDC, int nWidth, int nHeight) {
  return Attach(::CreateCompatibleBitmap(AfxSafeHdc(pDC), nWidth, nHeight));
}

// Gives the size stored with SetBitmapDimensionEx, not the width and height in pixels; it is 0 by
// 0 if none was stored.
CSize CBitmap::GetBitmapDimension() const {
  SIZE size = {};
  ::GetBitmapDimensionEx((HBITMAP)m_hObject, &size);
  return size;
}

/* ---- CDC ---- */

CDC::~CDC() {
  // Derived classes whose DC must go back by EndPaint or ReleaseDC have detached it by now, so
  // DeleteDC is not called on it.
  if (m_hDC != NULL) ::DeleteDC(Detach());
}

CDC *PASCAL CDC::FromHandle(HDC hDC) {
  return AfxGetThreadState().dcs.FromHandle(hDC, [](HDC handle) {
    auto *dc = new CDC;
    dc->m_hDC = dc->m_hAttribDC = handle;
    return dc;
  });
}

BOOL CDC::Attach(HDC hDC) {
  ASSERT(m_hDC == NULL);
  if (hDC == NULL) return FALSE;
  AfxGetThreadState().dcs.RemoveHandle(hDC);
  m_hDC = m_hAttribDC = hDC;
  AfxGetThreadState().dcs.SetPermanent(hDC, this);
  return TRUE;
}

HDC CDC::Detach() {
  HDC hDC = m_hDC;
  if (hDC != NULL) AfxGetThreadState().dcs.RemoveHandle(hDC);
  m_hDC = m_hAttribDC = NULL;
  return hDC;
}

BOOL CDC::CreateCompatibleDC(CDC *pDC) { return Attach(::CreateCompatibleDC(AfxSafeHdc(pDC))); }

BOOL CDC::CreateDC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void *lpInitData) {
  return Attach(::CreateDC(lpszDriverName, lpszDeviceName, lpszOutput, (const DEVMODE *)lpInitData));
}

BOOL CDC::DeleteDC() {
  if (m_hDC == NULL) return FALSE;
  return ::DeleteDC(Detach());
}

CWnd *CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

CGdiObject *CDC::SelectGdiObject(CGdiObject *pObject) {
  HGDIOBJ hOld = ::SelectObject(m_hDC, AfxSafeGdi(pObject));
  return CGdiObject::FromHandle(hOld);
}

CGdiObject *CDC::SelectStockObject(int nIndex) { return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex))); }

CPoint CDC::SetViewportOrg(int x, int y) {
  POINT old = {};
  ::SetViewportOrgEx(m_hDC, x, y, &old);
  return old;
}

CPoint CDC::SetWindowOrg(int x, int y) {
  POINT old = {};
  ::SetWindowOrgEx(m_hDC, x, y, &old);
  return old;
}

CPoint CDC::MoveTo(int x, int y) {
  POINT old = {};
  ::MoveToEx(m_hDC, x, y, &old);
  return old;
}

// Opaque text output of no characters paints just the rectangle, in the background colour, so no
// brush is made. The DC keeps clr as its background colour afterwards.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  ::SetBkColor(m_hDC, clr);
  ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, lpRect, NULL, 0, NULL);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  RECT rect = {x, y, x + cx, y + cy};
  FillSolidRect(&rect, clr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft, clrBottomRight);
}

// The right and bottom edges use extents of -1 to reach back inside. With x = 0 and cx = 10 the
// right edge runs from 10 to 9, which is pixel column 9. The top and left stop one short, leaving
// the shared corners to clrBottomRight.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
  FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
  FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
  FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const {
  SIZE size = {};
  ::GetTextExtentPoint32(m_hAttribDC, lpszString, nCount, &size);
  return size;
}

// pWnd is dereferenced at once and must not be NULL. BeginPaint belongs to the handling of
// WM_PAINT, and the destructor's EndPaint needs the same m_ps.
CPaintDC::CPaintDC(CWnd *pWnd) : m_hWnd(pWnd->m_hWnd) {
  if (!Attach(::BeginPaint(m_hWnd, &m_ps))) AfxThrowResourceException();
}

CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);
  Detach();
}

CClientDC::CClientDC(CWnd *pWnd) : m_hWnd(AfxSafeHwnd(pWnd)) {
  if (!Attach(::GetDC(m_hWnd))) AfxThrowResourceException();
}

// Detach supplies the handle and empties the object in one step, so ~CDC finds nothing to delete.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd *pWnd) : m_hWnd(AfxSafeHwnd(pWnd)) {
  if (!Attach(::GetWindowDC(m_hWnd))) AfxThrowResourceException();
}

CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }

// Swaps the edges where needed so that width and height are not negative: (10, 5, 2, 8) becomes
// (2, 5, 10, 8).
void CRect::NormalizeRect() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

}  // namespace QUIV_AFX_BUILD
