// CFrameWnd: a top-level window made from its resources, with its
// accelerators, command states for its menus and command routing on to
// the application.
#include <afxwin.h>

#include "thread_state.h"

// Builds a top-level window around one resource id and serves it while it lives. LoadFrame gathers
// the title and icon, Create adds the menu and the window, and PreCreateWindow supplies a window
// class when none was given. Afterwards keys go to the accelerator table first, a menu's items are
// refreshed as it pops up, and commands the frame does not handle pass to the application.
// PostNcDestroy deletes the object, so a frame must come from new, and nothing may touch it after
// a failed creation.
inline namespace QUIV_AFX_BUILD {

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_INITMENUPOPUP()
ON_WM_SIZE()
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() : m_bAutoMenuEnable(TRUE), m_hMenuDefault(NULL), m_hAccelTable(NULL), m_nIDHelp(0) {}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT &cs) {
  if (cs.lpszClass == NULL) {
    // Static, because cs.lpszClass keeps pointing at the name after this function has returned.
    static const TCHAR szFrameClass[] = _T("AfxFrameOrView42");
    WNDCLASS wc = {};
    HINSTANCE hInst = AfxGetInstanceHandle();
    // The class is registered once per instance; later frames find it here and skip the
    // registration.
    if (!::GetClassInfo(hInst, szFrameClass, &wc)) {
      wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
      wc.lpfnWndProc = AfxWndProc;
      wc.hInstance = hInst;
      wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
      wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
      wc.lpszClassName = szFrameClass;
      if (!::RegisterClass(&wc)) return FALSE;
    }
    cs.lpszClass = szFrameClass;
  }
  cs.dwExStyle |= WS_EX_CLIENTEDGE;
  return TRUE;
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd,
                       LPCTSTR lpszMenuName, DWORD dwExStyle, void *pContext) {
  HMENU hMenu = NULL;
  if (lpszMenuName != NULL) {
    hMenu = ::LoadMenu(AfxGetResourceHandle(), lpszMenuName);
    if (hMenu == NULL) {
      TRACE(_T("Warning: failed to load the frame's menu.\n"));
      // No window exists yet whose destruction would free the object, so it is deleted here by
      // hand, as the caller expects after FALSE.
      PostNcDestroy();
      return FALSE;
    }
  }
  m_hMenuDefault = hMenu;
  if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, AfxExtent(rect.left, rect.right),
                AfxExtent(rect.top, rect.bottom), AfxSafeHwnd(pParentWnd), hMenu, pContext)) {
    // Uses the local handle and not m_hMenuDefault, since the frame may already have deleted
    // itself when CreateEx fails.
    if (hMenu != NULL) ::DestroyMenu(hMenu);
    return FALSE;
  }
  return TRUE;
}

// The one id names the string, icon, menu and accelerators. The menu must exist, since Create
// fails without it; a missing string gives an empty title, and a missing icon leaves the class to
// PreCreateWindow.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd *pParentWnd, void *pContext) {
  m_nIDHelp = nIDResource;
  HINSTANCE hInst = AfxGetResourceHandle();
  // The title is the resource string's text before its first '\n'.
  CString strTitle;
  if (strTitle.LoadString(nIDResource)) {
    int nEnd = strTitle.Find(_T('\n'));
    if (nEnd >= 0) strTitle = strTitle.Left(nEnd);
  }
  // A frame whose resources hold an icon gets a class with it.
  LPCTSTR lpszClass = NULL;
  HICON hIcon = ::LoadIcon(hInst, MAKEINTRESOURCE(nIDResource));
  if (hIcon != NULL)
    lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(NULL, IDC_ARROW),
                                    (HBRUSH)(COLOR_WINDOW + 1), hIcon);
  if (!Create(lpszClass, strTitle, dwDefaultStyle, rectDefault, pParentWnd, MAKEINTRESOURCE(nIDResource), 0, pContext))
    return FALSE;  // the frame has deleted itself
  m_hAccelTable = ::LoadAccelerators(hInst, MAKEINTRESOURCE(nIDResource));
  return TRUE;
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
  // -1 lets the frame choose: a minimized one is restored, another is shown as it stands.
  if (nCmdShow == -1) nCmdShow = IsIconic() ? SW_RESTORE : SW_SHOW;
  ShowWindow(nCmdShow);
  if (IsWindowVisible()) BringWindowToTop();
}

BOOL CFrameWnd::PreTranslateMessage(MSG *pMsg) {
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccelTable != NULL &&
      ::TranslateAccelerator(m_hWnd, m_hAccelTable, pMsg))
    return TRUE;
  return CWnd::PreTranslateMessage(pMsg);
}

// The frame's own handlers win over the application's; FALSE means that neither took the command.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp *pApp = AfxGetApp();
  return pApp != NULL && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::OnInitMenuPopup(CMenu *pMenu, UINT, BOOL bSysMenu) {
  if (bSysMenu) return;  // the system menu's items are the system's
  CCmdUI state;
  state.m_pMenu = pMenu;
  state.m_nIndexMax = pMenu->GetMenuItemCount();
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
    state.m_nID = pMenu->GetMenuItemID((int)state.m_nIndex);
    if (state.m_nID == 0 || state.m_nID == (UINT)-1) continue;  // separators and submenus
    state.m_pSubMenu = NULL;
    // An id of 0xEFFF still follows m_bAutoMenuEnable, while 0xF000 and above pass FALSE whatever
    // that flag says.
    state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
  }
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // A minimized frame has no client area worth laying out; restoring it sends another WM_SIZE.
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::RecalcLayout(BOOL) {
  // The bars along the frame's edges place themselves as their parent's
  // size changes.
  CRect rect;
  GetClientRect(&rect);
  // Walks the direct children, and each one with the status bar's id gets a WM_SIZE, on which it
  // moves itself to the new bottom edge.
  for (HWND hWndChild = ::GetWindow(m_hWnd, GW_CHILD); hWndChild != NULL; hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT))
    if (::GetDlgCtrlID(hWndChild) == AFX_IDW_STATUS_BAR)
      ::SendMessage(hWndChild, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rect.Width(), rect.Height()));
}

void CFrameWnd::PostNcDestroy() { delete this; }

}  // namespace QUIV_AFX_BUILD
