// Command targets and their message maps, the command-state objects and
// the wait cursor; menus.
#include <afxwin.h>

#include "thread_state.h"

// Routes commands to handlers through message maps, lets handlers set the state of menu items and
// controls, counts nested wait cursors and ties menu handles to CMenu objects. A command goes from
// OnCmdMsg to FindMessageEntry and on to the entry's handler. CCmdUI::DoUpdate takes the same
// route, first to let a handler set the state and then to ask whether the command has a handler at
// all. The wait cursor count and the menu map are kept per thread.
inline namespace QUIV_AFX_BUILD {

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNCREATE(CMenu, CObject)

const AFX_MSGMAP *PASCAL CCmdTarget::GetThisMessageMap() {
  // An entry without a function ends a table, and a map without a base ends the chain;
  // FindMessageEntry relies on both.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, NULL, NULL}};
  static const AFX_MSGMAP messageMap = {NULL, &entries[0]};
  return &messageMap;
}

const AFX_MSGMAP *CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the most derived class's map first and returns the first match, so a derived entry
// hides the base one. The id range includes both ends.
const AFX_MSGMAP_ENTRY *CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const {
  for (const AFX_MSGMAP *map = GetMessageMap(); map != NULL; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : NULL) {
    for (const AFX_MSGMAP_ENTRY *entry = map->lpEntries; entry->pfn != NULL; ++entry) {
      UINT nEntryMessage = entry->pnRegistered ? *entry->pnRegistered : entry->nMessage;
      if (entry->pnRegistered && nEntryMessage == 0) continue;  // not registered yet
      if (nEntryMessage == nMessage && entry->nCode == nCode && nID >= entry->nID && nID <= entry->nLastID) return entry;
    }
  }
  return NULL;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) {
  // The message and code the entries are kept under: commands and
  // control notifications under WM_COMMAND, the others under the
  // message in the code's high word.
  UINT nMsg = HIWORD(nCode);
  UINT nEntryCode = LOWORD(nCode);
  // This code is tested whole, before its halves are used, because its entries are kept under
  // WM_COMMAND with the full value as their code. A plain notification such as EN_CHANGE (0x0300)
  // has a zero high word and reaches WM_COMMAND through the other branch.
  if (nCode == (int)CN_UPDATE_COMMAND_UI) {
    nMsg = WM_COMMAND;
    nEntryCode = CN_UPDATE_COMMAND_UI;
  } else if (nMsg == 0) {
    nMsg = WM_COMMAND;
  }
  const AFX_MSGMAP_ENTRY *entry = FindMessageEntry(nMsg, nEntryCode, nID);
  if (entry == NULL) return FALSE;
  // With pHandlerInfo the call only reports who would handle the command and runs nothing.
  if (pHandlerInfo != NULL) {
    pHandlerInfo->pTarget = this;
    return TRUE;
  }
  AFX_MSG_CALL call = {nMsg, 0, 0, nID, pExtra, 0};
  return entry->pfn(this, call);
}

void CCmdTarget::BeginWaitCursor() { AfxWaitCursor(1); }
void CCmdTarget::EndWaitCursor() { AfxWaitCursor(-1); }
void CCmdTarget::RestoreWaitCursor() { AfxWaitCursor(0); }

void AFXAPI AfxWaitCursor(int nCode) {
  AfxThreadState &state = AfxGetThreadState();
  HCURSOR hcurWait = ::LoadCursor(NULL, IDC_WAIT);
  if (nCode > 0) {
    HCURSOR hcurPrev = ::SetCursor(hcurWait);
    // Only the outermost call saves the earlier cursor. Two begins and two ends take the count
    // through 1, 2, 1, 0, and the saved cursor returns at 0; an end without a begin is ignored.
    if (state.nWaitCursorCount++ == 0) state.hcurWaitRestore = hcurPrev;
  } else if (nCode < 0) {
    if (state.nWaitCursorCount > 0 && --state.nWaitCursorCount == 0) {
      ::SetCursor(state.hcurWaitRestore);
      state.hcurWaitRestore = NULL;
    }
  } else if (state.nWaitCursorCount > 0) {
    ::SetCursor(hcurWait);
  }
}

/* ---- CCmdUI ---- */

CCmdUI::CCmdUI()
    : m_nID(0),
      m_nIndex(0),
      m_pMenu(NULL),
      m_pSubMenu(NULL),
      m_pOther(NULL),
      m_bEnableChanged(FALSE),
      m_bContinueRouting(FALSE),
      m_nIndexMax(0) {}

void CCmdUI::Enable(BOOL bOn) {
  if (m_pMenu != NULL) {
    if (m_pSubMenu != NULL) return;  // a popup's own item is not a command
    m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  } else if (m_pOther != NULL) {
    // A control that loses the focus passes it on first.
    if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
      // A disabled window that kept the focus would leave the keyboard without a target.
      HWND hParent = ::GetParent(m_pOther->m_hWnd);
      if (hParent) ::SendMessage(hParent, WM_NEXTDLGCTL, 0, FALSE);
    }
    m_pOther->EnableWindow(bOn);
  }
  // Tells DoUpdate that a handler has decided the state, so it does not apply its own default.
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
  if (m_pMenu != NULL) {
    if (m_pSubMenu != NULL) return;
    m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther != NULL && (::SendMessage(m_pOther->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) {
    ::SendMessage(m_pOther->m_hWnd, BM_SETCHECK, nCheck, 0);
  }
}

void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCTSTR lpszText) {
  if (m_pMenu != NULL) {
    if (m_pSubMenu != NULL) return;
    // ModifyMenu replaces the item's flags along with its text, so the grayed and checked state is
    // read first and passed back in.
    UINT nState = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | nState, m_nID, lpszText);
  } else if (m_pOther != NULL) {
    m_pOther->SetWindowText(lpszText);
  }
}

BOOL CCmdUI::DoUpdate(CCmdTarget *pTarget, BOOL bDisableIfNoHndler) {
  if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF) return TRUE;  // separators and the like
  m_bEnableChanged = FALSE;
  BOOL bResult = pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, NULL);
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    // A non-null info makes OnCmdMsg look for a command handler without running it; the item is
    // enabled only if one is found.
    AFX_CMDHANDLERINFO info = {NULL};
    BOOL bHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
    Enable(bHandler);
  }
  return bResult;
}

/* ---- CMenu ---- */

CMenu::~CMenu() { DestroyMenu(); }

CMenu *PASCAL CMenu::FromHandle(HMENU hMenu) {
  // The function is for a handle that has no object in the map yet. It sets m_hMenu directly, as
  // Attach would register the object as permanent.
  return AfxGetThreadState().menus.FromHandle(hMenu, [](HMENU handle) {
    auto *menu = new CMenu;
    menu->m_hMenu = handle;
    return menu;
  });
}

BOOL CMenu::Attach(HMENU hMenu) {
  ASSERT(m_hMenu == NULL);
  if (hMenu == NULL) return FALSE;
  // Any object the map already holds for this handle is dropped before this one takes its place.
  AfxGetThreadState().menus.RemoveHandle(hMenu);
  m_hMenu = hMenu;
  AfxGetThreadState().menus.SetPermanent(hMenu, this);
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU hMenu = m_hMenu;
  if (hMenu != NULL) AfxGetThreadState().menus.RemoveHandle(hMenu);
  m_hMenu = NULL;
  return hMenu;
}

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName) { return Attach(::LoadMenu(AfxGetResourceHandle(), lpszResourceName)); }

BOOL CMenu::DestroyMenu() {
  if (m_hMenu == NULL) return FALSE;
  // Detach takes the handle out of the map before Windows destroys it, so a later menu that gets
  // the same handle value cannot find this object.
  return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT nIDItem, CString &rString, UINT nFlags) const {
  // The first call only measures: "Open" gives 4, and the second call passes 5 to leave room for
  // the terminator.
  int nLength = ::GetMenuString(m_hMenu, nIDItem, NULL, 0, nFlags);
  if (nLength <= 0) {
    rString.Empty();
    return nLength;
  }
  nLength = ::GetMenuString(m_hMenu, nIDItem, rString.GetBuffer(nLength), nLength + 1, nFlags);
  rString.ReleaseBuffer();
  return nLength;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd *pWnd, LPCRECT lpRect) {
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, AfxSafeHwnd(pWnd), lpRect);
}

}  // namespace QUIV_AFX_BUILD
