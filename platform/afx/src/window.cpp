// CWnd: the handle map, the library's window procedure and message
// dispatch through the maps, reflection of notifications to the
// controls they come from, and the wrappers of the window calls.
#include <afxcmn.h>
#include <afxwin.h>

#include "thread_state.h"

// Ties native windows to CWnd objects and turns their messages into handler calls. AfxWndProc
// looks the window up in the calling thread's handle map, AfxCallWndProc records the message in
// lastSent and catches exceptions, and WindowProc tries the message maps through OnWndMsg before
// falling back to DefWindowProc. Default and ReflectLastMsg read lastSent again, so they make
// sense only while a message is being handled. An object gets its window through Attach, through
// SubclassWindow or at the window's first message during CreateEx, and loses it in OnNcDestroy,
// after which PostNcDestroy may delete the object.
inline namespace QUIV_AFX_BUILD {

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

namespace {

// The z-order places are handles no window has.
bool IsPlaceHandle(HWND hWnd) {
  return hWnd == HWND_TOP || hWnd == HWND_BOTTOM || hWnd == HWND_TOPMOST || hWnd == HWND_NOTOPMOST;
}

// Records the command state a handler sets without changing anything.
class CTestCmdUI : public CCmdUI {
 public:
  // Starts as TRUE so that a command with no update handler, or with one that never calls Enable,
  // still runs when OnCommand asks.
  BOOL m_bEnabled = TRUE;
  void Enable(BOOL bOn) override {
    m_bEnabled = bOn;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int) override {}
  void SetRadio(BOOL) override {}
  void SetText(LPCTSTR) override {}
};

// The parent of a child, the owner of a top-level window.
HWND ParentOwner(HWND hWnd) {
  // The style decides because ::GetParent gives an owner only for WS_POPUP windows; for an owned
  // overlapped window it would give NULL and end an upward walk too soon.
  if (::GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD) return ::GetParent(hWnd);
  return ::GetWindow(hWnd, GW_OWNER);
}

}  // namespace

// Handlers defined below but not listed here run only when a derived class lists them in its own
// map; otherwise their messages fall through to DefWindowProc.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_WM_CTLCOLOR()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_NCDESTROY()
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(NULL), m_pfnSuper(NULL), m_hWndOwner(NULL) {}

// Stores the handle without entering it in the map, so FromHandlePermanent does not find this
// object. That suits the z-order constants above, which only lend their handle to SetWindowPos.
CWnd::CWnd(HWND hWnd) : m_hWnd(hWnd), m_pfnSuper(NULL), m_hWndOwner(NULL) {}

// By now the derived part of the object is gone, so virtual calls made while the window is
// destroyed reach CWnd's versions. A class that needs its own handlers to see the end must destroy
// its window earlier.
CWnd::~CWnd() {
  if (m_hWnd != NULL && !IsPlaceHandle(m_hWnd)) {
    // The object goes before its window: the window goes with it.
    if (FromHandlePermanent(m_hWnd) == this) DestroyWindow();
    // A handle still here was borrowed and is not mapped to this object, so Detach merely clears
    // it and leaves the window and its map entry alone.
    if (m_hWnd != NULL) Detach();
  }
}

namespace {

// A temporary object of a control is of the control's class, so that the
// usual (CComboBox *)GetDlgItem(id) points at a CComboBox.
CWnd *NewTemporaryWindow(HWND hWnd) {
  TCHAR szClass[64] = {};
  ::GetClassName(hWnd, szClass, 64);
  struct Kind {
    LPCTSTR lpszClass;
    CWnd *(*make)();
  };
  static const Kind kinds[] = {
      {_T("Button"), [] { return (CWnd *)new CButton; }},        {_T("Edit"), [] { return (CWnd *)new CEdit; }},
      {_T("Static"), [] { return (CWnd *)new CStatic; }},        {_T("ListBox"), [] { return (CWnd *)new CListBox; }},
      {_T("ComboBox"), [] { return (CWnd *)new CComboBox; }},    {_T("ScrollBar"), [] { return (CWnd *)new CScrollBar; }},
      {WC_TREEVIEW, [] { return (CWnd *)new CTreeCtrl; }},       {PROGRESS_CLASS, [] { return (CWnd *)new CProgressCtrl; }},
      {TRACKBAR_CLASS, [] { return (CWnd *)new CSliderCtrl; }},  {UPDOWN_CLASS, [] { return (CWnd *)new CSpinButtonCtrl; }},
      {TOOLTIPS_CLASS, [] { return (CWnd *)new CToolTipCtrl; }},
  };
  CWnd *pWnd = nullptr;
  // The loop goes on after a match, so the class names in the table must stay distinct: a second
  // match would make another object and leak the first. A class not in the table gets a plain
  // CWnd.
  for (const Kind &kind : kinds)
    if (lstrcmpi(szClass, kind.lpszClass) == 0) pWnd = kind.make();
  if (pWnd == nullptr) pWnd = new CWnd;
  // The handle is set directly, since Attach would enter the object as permanent.
  // HandleMap::FromHandle files it under the temporary ones instead.
  pWnd->m_hWnd = hWnd;
  return pWnd;
}

}  // namespace

// For a window without a permanent object the result lasts only until the temporary objects are
// deleted or the handle is attached to another object, so callers must not keep the pointer beyond
// the current message.
CWnd *PASCAL CWnd::FromHandle(HWND hWnd) { return AfxGetThreadState().windows.FromHandle(hWnd, NewTemporaryWindow); }

// Finds only objects attached on the calling thread; a window that belongs to an object of another
// thread gives NULL here.
CWnd *PASCAL CWnd::FromHandlePermanent(HWND hWnd) { return hWnd ? AfxGetThreadState().windows.Permanent(hWnd) : NULL; }

BOOL CWnd::Attach(HWND hWndNew) {
  ASSERT(m_hWnd == NULL);
  if (hWndNew == NULL) return FALSE;
  AfxThreadState &state = AfxGetThreadState();
  // Deletes a temporary object made earlier for this handle, so pointers that FromHandle returned
  // for it are dead from here on.
  state.windows.RemoveHandle(hWndNew);
  m_hWnd = hWndNew;
  state.windows.SetPermanent(hWndNew, this);
  return TRUE;
}

// Gives the window up without destroying it. The map entry goes only if it names this object, so
// an object with a borrowed handle cannot evict the real one.
HWND CWnd::Detach() {
  HWND hWnd = m_hWnd;
  if (hWnd != NULL) {
    AfxThreadState &state = AfxGetThreadState();
    if (state.windows.Permanent(hWnd) == this) state.windows.RemoveHandle(hWnd);
  }
  m_hWnd = NULL;
  return hWnd;
}

WNDPROC PASCAL CWnd::GetAfxWndProc() { return AfxWndProc; }

BOOL CWnd::SubclassWindow(HWND hWnd) {
  // The map entry has to exist before the procedure is switched, since AfxWndProc finds the object
  // through it; without an entry the messages would go to ::DefWindowProc instead of the control's
  // old procedure.
  if (!Attach(hWnd)) return FALSE;
  PreSubclassWindow();
  WNDPROC oldProc = (WNDPROC)::SetWindowLongPtr(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
  if (oldProc == NULL) {
    Detach();
    return FALSE;
  }
  // A window that already uses AfxWndProc leaves m_pfnSuper alone. Storing AfxWndProc there would
  // make DefWindowProc call back into it without end.
  if (oldProc != AfxWndProc) m_pfnSuper = oldProc;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd *pParent) {
  HWND hWndControl = ::GetDlgItem(AfxSafeHwnd(pParent), (int)nID);
  return hWndControl != NULL && SubclassWindow(hWndControl);
}

HWND CWnd::UnsubclassWindow() {
  // The old procedure goes back while m_hWnd is still set, as Detach clears it. A window without a
  // saved procedure keeps AfxWndProc, which passes messages of unmapped windows to
  // ::DefWindowProc.
  if (m_pfnSuper != NULL) ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
  m_pfnSuper = NULL;
  return Detach();
}

/* ---- Creation and destruction ---- */

BOOL CWnd::PreCreateWindow(CREATESTRUCT &cs) {
  // The name returned lies in the thread's szClassName buffer and is overwritten by the next
  // AfxRegisterWndClass on this thread; an override that needs it longer must copy it.
  if (cs.lpszClass == NULL) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW));
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth,
                    int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  CREATESTRUCT cs = {};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = dwStyle;
  cs.x = x, cs.y = y, cs.cx = nWidth, cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  if (!PreCreateWindow(cs)) {
    // A refused creation ends like a destroyed window, so an object that deletes itself in
    // PostNcDestroy is freed here too and the caller must not touch it after FALSE.
    PostNcDestroy();
    return FALSE;
  }
  // The library's procedure gives the window to this object at its
  // first message; a class of another procedure is subclassed once made.
  AfxThreadState &state = AfxGetThreadState();
  // Creations can nest, as when a handler that runs during this one makes another window, so the
  // outer value is put back afterwards.
  CWnd *pOldInit = state.pWndInit;
  state.pWndInit = this;
  HWND hWnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy, cs.hwndParent,
                               cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // AfxWndProc clears pWndInit when it takes the object. For a class such as "Edit", whose
  // procedure is not the library's, it still equals this; the window is then subclassed below, and
  // the object has not seen WM_CREATE.
  bool bTaken = state.pWndInit != this;
  state.pWndInit = pOldInit;
  if (hWnd == NULL) return FALSE;  // the object may be gone with its window (PostNcDestroy)
  if (!bTaken) SubclassWindow(hWnd);
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT &rect,
                    CWnd *pParentWnd, UINT nID, LPVOID lpParam) {
  // For a child window the menu parameter carries the control ID, which is widened to pointer size
  // before the cast.
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, AfxExtent(rect.left, rect.right),
                  AfxExtent(rect.top, rect.bottom), AfxSafeHwnd(pParentWnd), (HMENU)(UINT_PTR)nID, lpParam);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID,
                  void *pContext) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == NULL) return FALSE;
  // Kept in a local because the object may be deleted during the call. Afterwards only the pointer
  // value is compared, and members are touched only if the map still names this object.
  HWND hWnd = m_hWnd;
  BOOL bResult = ::DestroyWindow(hWnd);
  // A subclassed window's object was let go at WM_NCDESTROY (and may be
  // deleted); one only attached is let go here.
  if (FromHandlePermanent(hWnd) == this) Detach();
  return bResult;
}

void CWnd::OnNcDestroy() {
  CWinThread *pThread = AfxGetThread();
  if (pThread != NULL) {
    // The main window's end is the thread's.
    if (pThread->m_pMainWnd == this) {
      ::PostQuitMessage(0);
      pThread->m_pMainWnd = NULL;
    }
    if (pThread->m_pActiveWnd == this) pThread->m_pActiveWnd = NULL;
  }
  CWinApp *pApp = AfxGetApp();
  // An application main window that lives on another thread is only forgotten here; the quit
  // message above is posted just for the thread's own main window.
  if (pApp != NULL && pApp != pThread && pApp->m_pMainWnd == this) pApp->m_pMainWnd = NULL;
  // The order matters: Default needs m_hWnd and m_pfnSuper, so it runs before both are cleared,
  // and PostNcDestroy comes last because nothing may touch the object once it has deleted itself.
  Default();
  Detach();
  m_pfnSuper = NULL;
  PostNcDestroy();
}

/* ---- The window procedure ---- */

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd *pWnd = CWnd::FromHandlePermanent(hWnd);
  if (pWnd == NULL) {
    AfxThreadState &state = AfxGetThreadState();
    // With no object waiting, or one that already has a window, the message gets the system's
    // treatment. This also covers messages that arrive after Detach.
    if (state.pWndInit == NULL || state.pWndInit->m_hWnd != NULL) return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
    pWnd = state.pWndInit;
    // Cleared before any handler runs, so that a window created inside one cannot claim the same
    // object and CreateEx can see that it was taken.
    state.pWndInit = NULL;
    pWnd->Attach(hWnd);
    pWnd->PreSubclassWindow();
  }
  return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

LRESULT AFXAPI AfxCallWndProc(CWnd *pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  AfxThreadState &state = AfxGetThreadState();
  // Sends nest: if a WM_COMMAND handler changes a mapped control's text, WM_SETTEXT takes over
  // lastSent for a while. Restoring the copy lets a later Default in the outer handler still see
  // WM_COMMAND.
  MSG oldSent = state.lastSent;
  state.lastSent.hwnd = hWnd;
  state.lastSent.message = nMsg;
  state.lastSent.wParam = wParam;
  state.lastSent.lParam = lParam;
  LRESULT lResult = 0;
  try {
    lResult = pWnd->WindowProc(nMsg, wParam, lParam);
  } catch (CException *e) {
    // A handler's failure ends its message, never the caller's loop.
    if (!e->IsKindOf(RUNTIME_CLASS(CUserException))) e->ReportError(MB_ICONEXCLAMATION);
    e->Delete();
    // A result of -1 makes Windows destroy the new window, so ::CreateWindowEx returns NULL and
    // CreateEx returns FALSE.
    if (nMsg == WM_CREATE) lResult = -1;
    // A paint that failed before validating its area would be sent again at once, and the error
    // report with it, over and over.
    if (nMsg == WM_PAINT) ::ValidateRect(hWnd, NULL);
  }
  // The handler may have deleted pWnd, so from here on only the thread state and locals are used.
  state.lastSent = oldSent;
  return lResult;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT lResult = 0;
  if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
  return lResult;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    auto *pNMHDR = reinterpret_cast<NMHDR *>(lParam);
    // A notification without a sender is left unhandled and goes to DefWindowProc; OnNotify relies
    // on both pointers being set.
    return pNMHDR != NULL && pNMHDR->hwndFrom != NULL && OnNotify(wParam, lParam, pResult);
  }
  // Every WM_CTLCOLOR* message goes to one handler, told the kind.
  UINT nLookup = message;
  UINT nKind = 0;
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    nLookup = WM_CTLCOLOR;
    // WM_CTLCOLORSTATIC, 0x0138, less WM_CTLCOLORMSGBOX, 0x0132, gives 6, which is
    // CTLCOLOR_STATIC.
    nKind = message - WM_CTLCOLORMSGBOX;
  }
  const AFX_MSGMAP_ENTRY *entry = FindMessageEntry(nLookup, 0, 0);
  if (entry == NULL) return FALSE;
  AFX_MSG_CALL call = {message, wParam, lParam, nKind, NULL, 0};
  // A handler can decline by returning FALSE; its result is then dropped and WindowProc goes on to
  // DefWindowProc.
  if (!entry->pfn(this, call)) return FALSE;
  *pResult = call.result;
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper != NULL) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Replays the recorded message on this object's own window, so it must be called on the object
// whose message is being handled, and before that object is detached.
LRESULT CWnd::Default() {
  const MSG &msg = AfxGetThreadState().lastSent;
  return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

// AfxCallWndProc fills in only the window, the message and its two parameters; time and pt do not
// describe the current message.
const MSG *PASCAL CWnd::GetCurrentMessage() { return &AfxGetThreadState().lastSent; }

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  HWND hWndCtrl = (HWND)lParam;
  int nCode = HIWORD(wParam);
  if (hWndCtrl == NULL) {
    // A menu item or accelerator: a command its handlers disable is
    // not run.
    if (nID == 0) return FALSE;
    CTestCmdUI state;
    state.m_nID = nID;
    OnCmdMsg(nID, (int)CN_UPDATE_COMMAND_UI, &state, NULL);
    // TRUE counts the disabled command as handled. An accelerator whose update handler calls
    // Enable(FALSE) therefore stops here and never reaches its command handler.
    if (!state.m_bEnabled) return TRUE;
    // The high word told a menu item, 0, from an accelerator, 1; both become CN_COMMAND so that
    // one handler serves them.
    nCode = CN_COMMAND;
  } else {
    // Data exchange changing the controls does not notify.
    if (AfxGetThreadState().hLockoutNotifyWindow == m_hWnd) return TRUE;
    if (ReflectLastMsg(hWndCtrl)) return TRUE;  // the control took it
    if (nID == 0) return FALSE;
  }
  return OnCmdMsg(nID, nCode, NULL, NULL);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT *pResult) {
  auto *pNMHDR = reinterpret_cast<NMHDR *>(lParam);
  HWND hWndCtrl = pNMHDR->hwndFrom;
  UINT nID = (UINT)::GetDlgCtrlID(hWndCtrl);
  int nCode = (int)pNMHDR->code;
  // The result stays at the 0 that WindowProc started with, so the control gets a neutral answer.
  if (AfxGetThreadState().hLockoutNotifyWindow == m_hWnd) return TRUE;
  if (ReflectLastMsg(hWndCtrl, pResult)) return TRUE;
  AFX_NOTIFY notify = {pResult, pNMHDR};
  // The low word carries the code cut to 16 bits and the high word the message. NM_CLICK, -2,
  // becomes 0xFFFE and with WM_NOTIFY, 0x004E, makes 0x004EFFFE.
  return OnCmdMsg(nID, MAKELONG(nCode, WM_NOTIFY), &notify, NULL);
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) {
  return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CWnd::PreTranslateMessage(MSG *) { return FALSE; }

/* ---- Reflection ---- */

BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT *pResult) {
  CWnd *pWnd = FromHandlePermanent(hWndChild);
  // Only a control with a permanent object on this thread can take its own notifications; for
  // others the parent's handling continues.
  if (pWnd == NULL) return FALSE;
  const MSG &msg = AfxGetThreadState().lastSent;
  return pWnd->OnChildNotify(msg.message, msg.wParam, msg.lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  LRESULT lResult = 0;
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: {
      // The offset keeps a message reflected from the parent apart from the same message sent to
      // the control itself, so a control can handle both. The qualified call passes over OnWndMsg
      // overrides in derived classes.
      BOOL bTaken = CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, &lResult);
      if (bTaken && pResult) *pResult = lResult;
      return bTaken;
    }
    case WM_COMMAND: {
      // The lookup uses ID 0, so a control handles its own notifications without knowing which ID
      // its parent gave it.
      if (!CCmdTarget::OnCmdMsg(0, MAKELONG(HIWORD(wParam), WM_REFLECT_BASE + WM_COMMAND), NULL, NULL)) return FALSE;
      if (pResult) *pResult = 1;
      return TRUE;
    }
    case WM_NOTIFY: {
      auto *pNMHDR = reinterpret_cast<NMHDR *>(lParam);
      // Handlers write through this pointer, so a local stands in when the caller wants no result.
      AFX_NOTIFY notify = {pResult ? pResult : &lResult, pNMHDR};
      return CCmdTarget::OnCmdMsg(0, MAKELONG((int)pNMHDR->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, NULL);
    }
    default:
      if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        const AFX_MSGMAP_ENTRY *entry = FindMessageEntry(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0);
        if (entry == NULL) return FALSE;
        AFX_MSG_CALL call = {message, wParam, lParam, message - WM_CTLCOLORMSGBOX, NULL, 0};
        entry->pfn(this, call);
        // A control that gives no brush leaves the colours to its parent.
        if (call.result == 0) return FALSE;
        if (pResult) *pResult = call.result;
        return TRUE;
      }
      return FALSE;
  }
}

/* ---- Default handlers ---- */

int CWnd::OnCreate(LPCREATESTRUCT) { return (int)Default(); }
// The arguments of this and the following default handlers are ignored, because Default resends
// the message as it arrived. A derived handler that passes a changed point to its base does not
// alter what the system sees.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC *) { return (BOOL)Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd *, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
void CWnd::OnSetFocus(CWnd *) { Default(); }
void CWnd::OnKillFocus(CWnd *) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
BOOL CWnd::OnCopyData(CWnd *, COPYDATASTRUCT *) { return (BOOL)Default(); }
void CWnd::OnWinIniChange(LPCTSTR) { Default(); }
void CWnd::OnSettingChange(UINT, LPCTSTR) { Default(); }
void CWnd::OnDevModeChange(LPTSTR) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
BOOL CWnd::OnQueryEndSession() { return (BOOL)Default(); }
void CWnd::OnEndSession(BOOL) { Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }
void CWnd::OnContextMenu(CWnd *, CPoint) { Default(); }
void CWnd::OnInitMenuPopup(CMenu *, UINT, BOOL) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO *) { Default(); }
BOOL CWnd::OnSetCursor(CWnd *, UINT, UINT) { return (BOOL)Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return (HCURSOR)Default(); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnTimeChange() { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
LRESULT CWnd::OnCommandHelp(WPARAM, LPARAM) { return FALSE; }

HBRUSH CWnd::OnCtlColor(CDC *, CWnd *pWnd, UINT) {
  LRESULT lResult;
  // For colour messages ReflectChildNotify returns TRUE only after storing a nonzero brush, so
  // lResult is read only when it has been set.
  if (pWnd != NULL && ReflectLastMsg(pWnd->m_hWnd, &lResult)) return (HBRUSH)lResult;
  return (HBRUSH)Default();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // For a menu item hwndItem holds a menu handle, which must not be looked up as a window.
  if (lpDrawItemStruct->CtlType != ODT_MENU && ReflectLastMsg(lpDrawItemStruct->hwndItem)) return;
  Default();
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  // This structure has no window handle, so the control is found by its ID. One that is not
  // attached yet, as during its own creation, is not reflected to and gets Default.
  if (lpMeasureItemStruct->CtlType != ODT_MENU && ReflectLastMsg(::GetDlgItem(m_hWnd, (int)lpMeasureItemStruct->CtlID))) return;
  Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar *pScrollBar) {
  // NULL stands for the window's own scroll bar, which has no control to reflect to.
  if (pScrollBar != NULL && ReflectLastMsg(pScrollBar->m_hWnd)) return;
  Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar *pScrollBar) {
  if (pScrollBar != NULL && ReflectLastMsg(pScrollBar->m_hWnd)) return;
  Default();
}

BOOL CWnd::OnHelpInfo(HELPINFO *) {
  // F1 in a top-level window asks the main window for help, unless a
  // modifier key is down.
  if (!(GetStyle() & WS_CHILD)) {
    CWnd *pMainWnd = AfxGetMainWnd();
    if (pMainWnd != NULL && ::GetKeyState(VK_SHIFT) >= 0 && ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_MENU) >= 0) {
      pMainWnd->SendMessage(WM_COMMAND, ID_HELP);
      return TRUE;
    }
  }
  // In a child window the system's default passes WM_HELP on to the parent, so F1 in a control
  // climbs to the top-level window and the branch above.
  return (BOOL)Default();
}

void CWnd::OnHelp() {
  // The active window or the first above it that knows its help topic
  // shows it; else the default help.
  for (HWND hWnd = ::GetActiveWindow(); hWnd != NULL; hWnd = ParentOwner(hWnd))
    if (::SendMessage(hWnd, WM_COMMANDHELP, 0, 0)) return;
  SendMessage(WM_COMMAND, ID_DEFAULT_HELP);
}

/* ---- Wrappers ---- */

void CWnd::GetWindowText(CString &rString) const {
  // The length leaves out the terminator: for "OK" it is 2, and ::GetWindowText is told 3. It may
  // also exceed the real length, so ReleaseBuffer measures the text again.
  int nLength = ::GetWindowTextLength(m_hWnd);
  ::GetWindowText(m_hWnd, rString.GetBuffer(nLength), nLength + 1);
  rString.ReleaseBuffer();
}

int CWnd::GetDlgItemText(int nID, CString &rString) const {
  rString.Empty();
  HWND hWnd = ::GetDlgItem(m_hWnd, nID);
  if (hWnd != NULL) {
    int nLength = ::GetWindowTextLength(hWnd);
    ::GetWindowText(hWnd, rString.GetBuffer(nLength), nLength + 1);
    rString.ReleaseBuffer();
  }
  return rString.GetLength();
}

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) {
  // The IDs must be consecutive and both ends are included. As 0 means that none is checked, no
  // button in the range may have that ID.
  for (int nID = nIDFirstButton; nID <= nIDLastButton; nID++)
    if (::IsDlgButtonChecked(m_hWnd, nID)) return nID;
  return 0;
}

namespace {

// A style long changed; the frame is told when nFlags asks (SWP_* flags).
BOOL ChangeStyle(HWND hWnd, int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD dwStyle = (DWORD)::GetWindowLong(hWnd, nIndex);
  // Removal comes first, so a bit in both masks ends up set: style 1 with 3 removed and 2 added
  // gives 2.
  DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
  // FALSE means that the style already was as asked, not that the call failed.
  if (dwStyle == dwNewStyle) return FALSE;
  ::SetWindowLong(hWnd, nIndex, (LONG)dwNewStyle);
  if (nFlags != 0) ::SetWindowPos(hWnd, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

}  // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ChangeStyle(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ChangeStyle(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::SetWindowPos(const CWnd *pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  // NULL equals HWND_TOP, so without SWP_NOZORDER a call that names no window raises this one to
  // the top.
  return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : NULL, x, y, cx, cy, nFlags);
}

void CWnd::ClientToScreen(LPRECT lpRect) const {
  ::ClientToScreen(m_hWnd, (LPPOINT)lpRect);
  ::ClientToScreen(m_hWnd, ((LPPOINT)lpRect) + 1);
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
  ::ScreenToClient(m_hWnd, (LPPOINT)lpRect);
  ::ScreenToClient(m_hWnd, ((LPPOINT)lpRect) + 1);
}

void CWnd::CenterWindow(CWnd *pAlternateOwner) {
  DWORD dwStyle = GetStyle();
  HWND hWndCenter = AfxSafeHwnd(pAlternateOwner);
  if (pAlternateOwner == NULL) {
    hWndCenter = (dwStyle & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    if (hWndCenter != NULL) {
      // Lets the parent or owner name another window to centre on; an answer of 0 keeps the parent
      // or owner itself.
      HWND hWndAsked = (HWND)::SendMessage(hWndCenter, WM_QUERYCENTERWND, 0, 0);
      if (hWndAsked != NULL) hWndCenter = hWndAsked;
    }
  }
  CRect rcDlg;
  GetWindowRect(&rcDlg);
  CRect rcArea, rcCenter;
  if (!(dwStyle & WS_CHILD)) {
    // Not on a window one cannot see.
    if (hWndCenter != NULL) {
      DWORD dwCenterStyle = (DWORD)::GetWindowLong(hWndCenter, GWL_STYLE);
      if (!(dwCenterStyle & WS_VISIBLE) || (dwCenterStyle & WS_MINIMIZE)) hWndCenter = NULL;
    }
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &rcArea, 0);
    if (hWndCenter == NULL)
      rcCenter = rcArea;
    else
      ::GetWindowRect(hWndCenter, &rcCenter);
  } else {
    // A child is positioned in its parent's client coordinates, so the area and the window to
    // centre on are both expressed in them.
    HWND hWndParent = ::GetParent(m_hWnd);
    ::GetClientRect(hWndParent, &rcArea);
    ::GetClientRect(hWndCenter, &rcCenter);
    ::MapWindowPoints(hWndCenter, hWndParent, (POINT *)&rcCenter, 2);
  }
  int xLeft = (rcCenter.left + rcCenter.right) / 2 - rcDlg.Width() / 2;
  int yTop = (rcCenter.top + rcCenter.bottom) / 2 - rcDlg.Height() / 2;
  // Kept within the area.
  if (xLeft + rcDlg.Width() > rcArea.right) xLeft = rcArea.right - rcDlg.Width();
  // The left edge is checked last and so wins when the window is too wide: 1000 wide in an area
  // from 0 to 800 gives -200 above, then 0 here.
  if (xLeft < rcArea.left) xLeft = rcArea.left;
  if (yTop + rcDlg.Height() > rcArea.bottom) yTop = rcArea.bottom - rcDlg.Height();
  if (yTop < rcArea.top) yTop = rcArea.top;
  ::SetWindowPos(m_hWnd, NULL, xLeft, yTop, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd *CWnd::GetOwner() const { return m_hWndOwner != NULL ? FromHandle(m_hWndOwner) : GetParent(); }

CWnd *CWnd::GetParentOwner() const { return FromHandle(ParentOwner(m_hWnd)); }

CWnd *CWnd::GetTopLevelParent() const {
  HWND hWndTop = m_hWnd;
  for (HWND hWnd = ParentOwner(hWndTop); hWnd != NULL; hWnd = ParentOwner(hWnd)) hWndTop = hWnd;
  return FromHandle(hWndTop);
}

HWND PASCAL CWnd::GetSafeOwner_(HWND hParent, HWND *pWndTop) {
  HWND hWnd = hParent;
  if (hWnd == NULL) hWnd = AfxSafeHwnd(AfxGetMainWnd());
  // A popup window cannot be owned by a child window.
  while (hWnd != NULL && (::GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD)) hWnd = ::GetParent(hWnd);
  HWND hWndTop = hWnd;
  for (HWND hWndUp = hWnd; hWndUp != NULL; hWndUp = ::GetParent(hWndUp)) hWndTop = hWndUp;
  // A caller that passes pWndTop must enable the returned window again when its modal work ends.
  // NULL there means that nothing was disabled, either because the top window is the owner itself
  // or because it was already disabled.
  if (pWndTop != NULL) {
    if (hWndTop != NULL && ::IsWindowEnabled(hWndTop) && hWndTop != hWnd) {
      *pWndTop = hWndTop;
      ::EnableWindow(hWndTop, FALSE);
    } else {
      *pWndTop = NULL;
    }
  }
  return hWnd;
}

CWnd *PASCAL CWnd::GetSafeOwner(CWnd *pParent, HWND *pWndTop) { return FromHandle(GetSafeOwner_(AfxSafeHwnd(pParent), pWndTop)); }

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
  // The next sibling is found from the current child, so a handler must not destroy the child it
  // is called for, or the walk ends early.
  for (HWND hWndChild = ::GetWindow(m_hWnd, GW_CHILD); hWndChild != NULL; hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT)) {
    if (bOnlyPerm) {
      CWnd *pWnd = FromHandlePermanent(hWndChild);
      if (pWnd != NULL) AfxCallWndProc(pWnd, hWndChild, message, wParam, lParam);
    } else {
      ::SendMessage(hWndChild, message, wParam, lParam);
    }
    if (bDeep && ::GetWindow(hWndChild, GW_CHILD) != NULL) {
      // A local object lends the handle to the recursion without adding a temporary map entry. It
      // is never mapped, and its handle is taken away again, so its destructor leaves the window
      // alone.
      CWnd wndChild;
      wndChild.m_hWnd = hWndChild;
      wndChild.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
      wndChild.m_hWnd = NULL;
    }
  }
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  if (lpszCaption == NULL && AfxGetApp() != NULL) lpszCaption = AfxGetApp()->m_pszAppName;
  return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  AfxThreadState &state = AfxGetThreadState();
  HINSTANCE hInst = AfxGetInstanceHandle();
  CString strName;
  if (hCursor == NULL && hbrBackground == NULL && hIcon == NULL)
    strName.Format(_T("Afx:%p:%x"), (void *)hInst, nClassStyle);
  else
    strName.Format(_T("Afx:%p:%x:%p:%p:%p"), (void *)hInst, nClassStyle, (void *)hCursor, (void *)hbrBackground, (void *)hIcon);
  // The name encodes every parameter, so equal requests share one class. With 16-digit pointers
  // the longest is 4 + 16 + 1 + 8 + 3 * 17 = 80 characters, which fits the 96 of the buffer.
  lstrcpyn(state.szClassName, strName, sizeof state.szClassName / sizeof state.szClassName[0]);
  WNDCLASS wc = {};
  // Registering the same name twice would fail, so an existing class is simply reused.
  if (::GetClassInfo(hInst, state.szClassName, &wc)) return state.szClassName;
  wc.style = nClassStyle;
  wc.lpfnWndProc = AfxWndProc;
  wc.hInstance = hInst;
  wc.hIcon = hIcon;
  wc.hCursor = hCursor;
  wc.hbrBackground = hbrBackground;
  wc.lpszClassName = state.szClassName;
  // Failure throws instead of returning NULL, so callers can use the name without a check.
  if (!::RegisterClass(&wc)) AfxThrowResourceException();
  return state.szClassName;
}

}  // namespace QUIV_AFX_BUILD
