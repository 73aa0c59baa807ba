// CWinThread: worker and user-interface threads, the message loop with
// its idle time, and the routing of messages through the windows'
// PreTranslateMessage before they are dispatched.
#include <afxwin.h>

#include "thread_state.h"

inline namespace QUIV_AFX_BUILD {

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread *AFXAPI AfxGetThread() { return AfxGetThreadState().pThread; }

CWinThread::CWinThread()
    : m_pMainWnd(NULL),
      m_pActiveWnd(NULL),
      m_bAutoDelete(TRUE),
      m_hThread(NULL),
      m_nThreadID(0),
      m_msgCur(),
      m_pfnThreadProc(NULL),
      m_pThreadParams(NULL) {}

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam) : CWinThread() {
  m_pfnThreadProc = pfnThreadProc;
  m_pThreadParams = pParam;
}

CWinThread::~CWinThread() {
  if (m_hThread != NULL) ::CloseHandle(m_hThread);
  AfxThreadState &state = AfxGetThreadState();
  if (state.pThread == this) state.pThread = NULL;
}

void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}

DWORD WINAPI AfxThreadEntry(LPVOID pParam) {
  auto *pThread = static_cast<CWinThread *>(pParam);
  AfxGetThreadState().pThread = pThread;
  // A thread without a main window of its own answers with the
  // application's.
  CWinApp *pApp = AfxGetApp();
  if (pApp != NULL && pThread->m_pMainWnd == NULL) pThread->m_pMainWnd = pApp->m_pMainWnd;
  UINT nResult;
  if (pThread->m_pfnThreadProc != NULL) {
    nResult = pThread->m_pfnThreadProc(pThread->m_pThreadParams);
  } else if (!pThread->InitInstance()) {
    nResult = (UINT)pThread->ExitInstance();
  } else {
    nResult = (UINT)pThread->Run();
  }
  AfxGetThreadState().pThread = NULL;
  pThread->Delete();
  AfxDeleteTempMaps();
  return nResult;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  // Made suspended so that the handle and id are set before the thread
  // runs (and may delete the object).
  DWORD nThreadID = 0;
  HANDLE hThread =
      ::CreateThread(lpSecurityAttrs, nStackSize, AfxThreadEntry, this, dwCreateFlags | CREATE_SUSPENDED, &nThreadID);
  if (hThread == NULL) return FALSE;
  m_hThread = hThread;
  m_nThreadID = nThreadID;
  if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(hThread);
  return TRUE;
}

CWinThread *StartThread(CWinThread *pThread, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                        LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    pThread->Delete();
    return NULL;
  }
  pThread->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED)) pThread->ResumeThread();
  return pThread;
}

CWinThread *AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                                  DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  return StartThread(new CWinThread(pfnThreadProc, pParam), nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

CWinThread *AFXAPI AfxBeginThread(CRuntimeClass *pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (pThreadClass == NULL || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return NULL;
  auto *pThread = static_cast<CWinThread *>(pThreadClass->CreateObject());
  if (pThread == NULL) return NULL;
  return StartThread(pThread, nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete) {
  AfxThreadState &state = AfxGetThreadState();
  CWinThread *pThread = state.pThread;
  state.pThread = NULL;
  if (pThread != NULL && bDelete) pThread->Delete();
  AfxDeleteTempMaps();
  ::ExitThread(nExitCode);
}

BOOL CWinThread::InitInstance() { return FALSE; }  // a thread of its own loop says otherwise

int CWinThread::ExitInstance() { return (int)m_msgCur.wParam; }

CWnd *CWinThread::GetMainWnd() {
  if (m_pActiveWnd != NULL) return m_pActiveWnd;
  if (m_pMainWnd != NULL) return m_pMainWnd;
  return CWnd::GetActiveWindow();
}

int CWinThread::Run() {
  BOOL bIdle = TRUE;
  LONG lIdleCount = 0;
  for (;;) {
    while (bIdle && !::PeekMessage(&m_msgCur, NULL, 0, 0, PM_NOREMOVE))
      if (!OnIdle(lIdleCount++)) bIdle = FALSE;
    do {
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage(&m_msgCur)) {
        bIdle = TRUE;
        lIdleCount = 0;
      }
    } while (::PeekMessage(&m_msgCur, NULL, 0, 0, PM_NOREMOVE));
  }
}

BOOL CWinThread::PumpMessage() {
  if (!::GetMessage(&m_msgCur, NULL, 0, 0)) return FALSE;
  if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessage(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG *pMsg) {
  // Messages posted to the thread go to its own map.
  if (pMsg->hwnd == NULL) {
    const AFX_MSGMAP_ENTRY *entry = FindMessageEntry(pMsg->message, 0, 0);
    if (entry != NULL) {
      AFX_MSG_CALL call = {pMsg->message, pMsg->wParam, pMsg->lParam, 0, NULL, 0};
      entry->pfn(this, call);
      return TRUE;
    }
  }
  // Then each window from the message's up to the main window.
  CWnd *pMainWnd = AfxGetMainWnd();
  HWND hWndStop = AfxSafeHwnd(pMainWnd);
  for (HWND hWnd = pMsg->hwnd; hWnd != NULL; hWnd = ::GetParent(hWnd)) {
    CWnd *pWnd = CWnd::FromHandlePermanent(hWnd);
    if (pWnd != NULL && pWnd->PreTranslateMessage(pMsg)) return TRUE;
    if (hWnd == hWndStop) return FALSE;
  }
  // A window outside the main window's tree (a modeless dialog) gets the
  // main window's accelerators.
  if (pMainWnd != NULL && pMsg->hwnd != NULL && CWnd::FromHandlePermanent(hWndStop) == pMainWnd)
    return pMainWnd->PreTranslateMessage(pMsg);
  return FALSE;
}

BOOL CWinThread::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    CWnd *pMainWnd = m_pMainWnd;
    if (pMainWnd != NULL && pMainWnd->m_hWnd != NULL && pMainWnd->IsWindowVisible()) {
      AfxCallWndProc(pMainWnd, pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
      pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    return TRUE;
  }
  AfxDeleteTempMaps();
  return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG *pMsg) {
  // Paints, caret blinks and a mouse that did not move are no reason to
  // go idle again.
  static thread_local POINT ptCursorLast = {-1, -1};
  static thread_local UINT nMsgLast = 0;
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    if (pMsg->pt.x == ptCursorLast.x && pMsg->pt.y == ptCursorLast.y && pMsg->message == nMsgLast) return FALSE;
    ptCursorLast = pMsg->pt;
    nMsgLast = pMsg->message;
    return TRUE;
  }
  return pMsg->message != WM_PAINT && pMsg->message != 0x0118 /* the caret's blink */;
}

}  // namespace QUIV_AFX_BUILD
