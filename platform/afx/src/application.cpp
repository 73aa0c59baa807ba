// CWinApp: the program's one application object, the library's WinMain,
// the settings kept in the registry or the application's INI file, help,
// and message boxes with the application's name.
#include <afxwin.h>

#include "thread_state.h"

// Holds the program's one application object and starts, runs and serves the program through it.
// The library's WinMain passes to AfxWinMain, which has AfxWinInit fill in the handles and names,
// then calls InitApplication, InitInstance and Run. The object must be constructed before that,
// since AfxGetApp answers with the pointer its constructor stored. The m_psz names set here point
// into the matching m_str strings, so a string and its pointer change together. Settings go to the
// INI file while m_pszRegistryKey is NULL and to the registry once it is set.
inline namespace QUIV_AFX_BUILD {

namespace {

CWinApp *g_pApp = nullptr;

const UINT AFX_IDS_APP_TITLE = 0xE000;

}  // namespace

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp *AFXAPI AfxGetApp() { return g_pApp; }

// Goes through the calling thread's object rather than the application, so the answer depends on
// the thread that asks; a thread without such an object gets NULL.
CWnd *AFXAPI AfxGetMainWnd() {
  CWinThread *pThread = AfxGetThread();
  return pThread != NULL ? pThread->GetMainWnd() : NULL;
}

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_hInstance(NULL),
      m_hPrevInstance(NULL),
      m_lpCmdLine(NULL),
      m_nCmdShow(SW_SHOWNORMAL),
      m_pszAppName(NULL),
      m_pszExeName(NULL),
      m_pszHelpFilePath(NULL),
      m_pszProfileName(NULL),
      m_pszRegistryKey(NULL),
      m_dwPromptContext(0) {
  ASSERT(g_pApp == NULL);  // one application object
  g_pApp = this;
  // The application object also stands as the thread object of the thread that constructs it, so
  // construct it on the thread that will run the program.
  AfxGetThreadState().pThread = this;
  m_bAutoDelete = FALSE;
  m_nThreadID = ::GetCurrentThreadId();
  if (lpszAppName != NULL) {
    m_strAppName = lpszAppName;
    m_pszAppName = m_strAppName;
  }
}

CWinApp::~CWinApp() {
  if (g_pApp == this) g_pApp = nullptr;
}

// Needs m_hInstance set first, as the path is asked for by it. For C:\Apps\Draw.exe the last slash
// is at 7, strFile is "Draw.exe", and the names become "Draw", "C:\Apps\Draw.HLP" and "Draw.INI".
void CWinApp::SetCurrentHandles() {
  // The program's path gives its name and its help file.
  TCHAR szPath[MAX_PATH] = {};
  ::GetModuleFileName(m_hInstance, szPath, MAX_PATH);
  CString strPath = szPath;
  int nSlash = strPath.ReverseFind(_T('\\'));
  int nSlashUnix = strPath.ReverseFind(_T('/'));
  if (nSlashUnix > nSlash) nSlash = nSlashUnix;
  CString strFile = strPath.Mid(nSlash + 1);
  int nDot = strFile.ReverseFind(_T('.'));
  m_strExeName = nDot >= 0 ? strFile.Left(nDot) : strFile;
  m_pszExeName = m_strExeName;
  int nPathDot = strPath.ReverseFind(_T('.'));
  // A dot counts as the extension's only after the last slash: C:\v1.2\tool has its dot at 5 and
  // its slash at 7, so the whole path is kept and gives C:\v1.2\tool.HLP.
  m_strHelpFilePath = (nPathDot > nSlash ? strPath.Left(nPathDot) : strPath) + _T(".HLP");
  m_pszHelpFilePath = m_strHelpFilePath;
  // A name given to the constructor wins; next comes the title string in the resources, and last
  // the program's file name.
  if (m_pszAppName == NULL) {
    if (!m_strAppName.LoadString(AFX_IDS_APP_TITLE)) m_strAppName = m_strExeName;
    m_pszAppName = m_strAppName;
  }
  // A profile name already set is kept. The default has no folder, and Windows looks for such an
  // INI file in its own directory.
  if (m_pszProfileName == NULL) {
    m_strProfileName = m_strExeName + _T(".INI");
    m_pszProfileName = m_strProfileName;
  }
}

BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
  AfxSetInstanceHandle(hInstance);
  CWinApp *pApp = AfxGetApp();
  if (pApp != NULL) {
    pApp->m_hInstance = hInstance;
    pApp->m_hPrevInstance = hPrevInstance;
    pApp->m_lpCmdLine = lpCmdLine;
    pApp->m_nCmdShow = nCmdShow;
    pApp->SetCurrentHandles();
  }
  return TRUE;
}

// Returns -1 if there is no application object or an early step fails; in those cases neither
// InitInstance nor ExitInstance is called here.
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
  CWinApp *pApp = AfxGetApp();
  if (pApp == NULL || !AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) || !pApp->InitApplication()) return -1;
  int nReturnCode;
  if (!pApp->InitInstance()) {
    // ExitInstance runs whether or not the program got going.
    if (pApp->m_pMainWnd != NULL) pApp->m_pMainWnd->DestroyWindow();
    nReturnCode = pApp->ExitInstance();
  } else {
    nReturnCode = pApp->Run();
  }
  AfxDeleteTempMaps();
  return nReturnCode;
}

BOOL CWinApp::InitApplication() { return TRUE; }

BOOL CWinApp::InitInstance() { return TRUE; }

// The last message fetched is normally WM_QUIT, whose wParam carries the exit code:
// PostQuitMessage(3) makes this return 3.
int CWinApp::ExitInstance() { return (int)m_msgCur.wParam; }

int CWinApp::Run() {
  // A program that made no main window has nothing to wait for.
  if (m_pMainWnd == NULL) ::PostQuitMessage(0);
  return CWinThread::Run();
}

BOOL CWinApp::OnIdle(LONG lCount) { return CWinThread::OnIdle(lCount); }

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const { return ::LoadIcon(AfxGetResourceHandle(), lpszResourceName); }

HCURSOR CWinApp::LoadCursor(LPCTSTR lpszResourceName) const { return ::LoadCursor(AfxGetResourceHandle(), lpszResourceName); }

/* ---- Help ---- */

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  CWnd *pMainWnd = AfxGetMainWnd();
  ::WinHelp(AfxSafeHwnd(pMainWnd), m_pszHelpFilePath, nCmd, dwData);
}

// A message box's help context, when one is set, comes before the main window's own help; with
// neither, the help file's contents are shown.
void CWinApp::OnHelp() {
  if (m_dwPromptContext != 0) {
    WinHelp(m_dwPromptContext);
    return;
  }
  CWnd *pMainWnd = AfxGetMainWnd();
  if (pMainWnd != NULL)
    pMainWnd->OnHelp();
  else
    WinHelp(0, HELP_CONTENTS);
}

void CWinApp::OnHelpIndex() { WinHelp(0, HELP_CONTENTS); }

// Sends WM_CLOSE instead of destroying the window, so the window's own close handling still runs
// and can refuse.
void CWinApp::OnAppExit() {
  if (m_pMainWnd != NULL) m_pMainWnd->SendMessage(WM_CLOSE);
}

/* ---- Message boxes ---- */

namespace {

// Adds the exclamation icon only if the caller named no icon and the buttons are of the four types
// listed. MB_YESNO (4) becomes 0x34, while MB_RETRYCANCEL stays without an icon.
int ShowMessageBox(LPCTSTR lpszCaption, LPCTSTR lpszPrompt, UINT nType) {
  HWND hWndTop = NULL;
  HWND hWnd = CWnd::GetSafeOwner_(NULL, &hWndTop);
  if ((nType & MB_ICONMASK) == 0) {
    switch (nType & MB_TYPEMASK) {
      case MB_OK:
      case MB_OKCANCEL:
      case MB_YESNO:
      case MB_YESNOCANCEL:
        nType |= MB_ICONEXCLAMATION;
        break;
      default:
        break;
    }
  }
  int nResult = ::MessageBox(hWnd, lpszPrompt, lpszCaption, nType);
  // The window that GetSafeOwner_ reported through hWndTop is enabled again once the box has
  // closed; NULL means there is nothing to restore.
  if (hWndTop != NULL) ::EnableWindow(hWndTop, TRUE);
  return nResult;
}

}  // namespace

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT) { return ShowMessageBox(m_pszAppName, lpszPrompt, nType); }

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
  CWinApp *pApp = AfxGetApp();
  if (pApp != NULL) return pApp->DoMessageBox(lpszText, nType, nIDHelp);
  // With no application object there is no name for the caption, and Windows puts its default
  // error title on a box whose caption is NULL.
  return ShowMessageBox(NULL, lpszText, nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString string;
  // A missing string shows no box and returns 0, which is none of the button results, so callers
  // can tell the two apart.
  if (!string.LoadString(nIDPrompt)) return 0;
  // An id of -1 stands for "same as the prompt", so the string's id doubles as its help id.
  if (nIDHelp == (UINT)-1) nIDHelp = nIDPrompt;
  return AfxMessageBox(string, nType, nIDHelp);
}

/* ---- Settings ---- */

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
  // From here on the settings methods use the registry. Call this after the application's name is
  // known, for instance in InitInstance, because the name is copied into the profile name at this
  // point.
  m_strRegistryKey = lpszRegistryKey;
  m_pszRegistryKey = m_strRegistryKey;
  // Settings go under the application's name from now on.
  m_strProfileName = m_pszAppName ? m_pszAppName : _T("");
  m_pszProfileName = m_strProfileName;
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
  CString strKey;
  strKey.LoadString(nIDRegistryKey);
  SetRegistryKey(strKey);
}

// Opens HKEY_CURRENT_USER\Software\<registry key>\<profile name>, creating each level that is
// missing. The outer keys can be closed early because an open subkey does not depend on them. The
// caller closes the result, which is NULL if any level failed.
HKEY CWinApp::GetAppRegistryKey() {
  HKEY hSoftKey = NULL, hCompanyKey = NULL, hAppKey = NULL;
  DWORD dw;
  if (::RegCreateKeyEx(HKEY_CURRENT_USER, _T("Software"), 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, NULL, &hSoftKey,
                       &dw) == ERROR_SUCCESS) {
    if (::RegCreateKeyEx(hSoftKey, m_pszRegistryKey, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, NULL, &hCompanyKey,
                         &dw) == ERROR_SUCCESS) {
      ::RegCreateKeyEx(hCompanyKey, m_pszProfileName, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, NULL, &hAppKey,
                       &dw);
      ::RegCloseKey(hCompanyKey);
    }
    ::RegCloseKey(hSoftKey);
  }
  return hAppKey;
}

// Creates the section if it is missing, so even reading a setting can leave an empty section key
// behind. The caller closes the key.
HKEY CWinApp::GetSectionKey(LPCTSTR lpszSection) {
  HKEY hAppKey = GetAppRegistryKey();
  if (hAppKey == NULL) return NULL;
  HKEY hSectionKey = NULL;
  DWORD dw;
  ::RegCreateKeyEx(hAppKey, lpszSection, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, NULL, &hSectionKey, &dw);
  ::RegCloseKey(hAppKey);
  return hSectionKey;
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
  if (m_pszRegistryKey == NULL) return ::GetPrivateProfileInt(lpszSection, lpszEntry, nDefault, m_pszProfileName);
  HKEY hSecKey = GetSectionKey(lpszSection);
  if (hSecKey == NULL) return (UINT)nDefault;
  DWORD dwValue = 0, dwType = 0, dwCount = sizeof(DWORD);
  LONG lResult = ::RegQueryValueEx(hSecKey, lpszEntry, NULL, &dwType, (LPBYTE)&dwValue, &dwCount);
  ::RegCloseKey(hSecKey);
  // Only a four-byte REG_DWORD counts. A number stored as text, such as "12" in a REG_SZ value,
  // yields the default.
  if (lResult == ERROR_SUCCESS && dwType == REG_DWORD && dwCount == sizeof(DWORD)) return (UINT)dwValue;
  return (UINT)nDefault;
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
  if (lpszDefault == NULL) lpszDefault = _T("");
  if (m_pszRegistryKey == NULL) {
    // Read into a buffer that grows until the whole value fits.
    CString strValue;
    for (DWORD nSize = 256;; nSize *= 2) {
      DWORD nRead = ::GetPrivateProfileString(lpszSection, lpszEntry, lpszDefault, strValue.GetBuffer((int)nSize), nSize + 1,
                                              m_pszProfileName);
      strValue.ReleaseBuffer();
      // A cut-off read returns nSize characters, so only a smaller count proves that the value
      // fitted. A value of 300 characters fills the 256 round and is read whole in the 512 one.
      // Growth stops at 1048576 characters.
      if (nRead < nSize || nSize >= (1u << 20)) break;
    }
    return strValue;
  }
  HKEY hSecKey = GetSectionKey(lpszSection);
  if (hSecKey == NULL) return lpszDefault;
  CString strValue;
  DWORD dwType = 0, dwCount = 0;
  LONG lResult = ::RegQueryValueEx(hSecKey, lpszEntry, NULL, &dwType, NULL, &dwCount);
  if (lResult == ERROR_SUCCESS && dwType == REG_SZ) {
    // The size is in bytes and includes the terminator that WriteProfileString stores: "abcd" in a
    // Unicode build takes 10 bytes, giving 5 here, and ReleaseBuffer then cuts the string back to
    // 4.
    int nChars = (int)(dwCount / sizeof(TCHAR));
    lResult = ::RegQueryValueEx(hSecKey, lpszEntry, NULL, &dwType, (LPBYTE)strValue.GetBuffer(nChars), &dwCount);
    strValue.ReleaseBuffer();
  }
  ::RegCloseKey(hSecKey);
  if (lResult == ERROR_SUCCESS && dwType == REG_SZ) return strValue;
  return lpszDefault;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
  if (m_pszRegistryKey == NULL) {
    // The longest int, -2147483648, needs 12 characters with its terminator.
    TCHAR szT[16];
    wsprintf(szT, _T("%d"), nValue);
    return ::WritePrivateProfileString(lpszSection, lpszEntry, szT, m_pszProfileName);
  }
  HKEY hSecKey = GetSectionKey(lpszSection);
  if (hSecKey == NULL) return FALSE;
  DWORD dwValue = (DWORD)nValue;
  LONG lResult = ::RegSetValueEx(hSecKey, lpszEntry, 0, REG_DWORD, (const BYTE *)&dwValue, sizeof dwValue);
  ::RegCloseKey(hSecKey);
  return lResult == ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
  if (m_pszRegistryKey == NULL) return ::WritePrivateProfileString(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
  // No entry: the section goes; no value: the entry goes.
  if (lpszEntry == NULL) {
    HKEY hAppKey = GetAppRegistryKey();
    if (hAppKey == NULL) return FALSE;
    // RegDeleteKey removes a key with its values but fails if it has subkeys; a section that does
    // not exist also gives FALSE.
    LONG lResult = ::RegDeleteKey(hAppKey, lpszSection);
    ::RegCloseKey(hAppKey);
    return lResult == ERROR_SUCCESS;
  }
  HKEY hSecKey = GetSectionKey(lpszSection);
  if (hSecKey == NULL) return FALSE;
  LONG lResult;
  // The size of a REG_SZ value is in bytes with its terminator: "abc" in a Unicode build is stored
  // as (3 + 1) * 2 = 8.
  if (lpszValue == NULL)
    lResult = ::RegDeleteValue(hSecKey, lpszEntry);
  else
    lResult = ::RegSetValueEx(hSecKey, lpszEntry, 0, REG_SZ, (const BYTE *)lpszValue,
                              (DWORD)((lstrlen(lpszValue) + 1) * sizeof(TCHAR)));
  ::RegCloseKey(hSecKey);
  return lResult == ERROR_SUCCESS;
}

}  // namespace QUIV_AFX_BUILD

/* The library's WinMain; a program of the library defines none. It is
   here, with the application object's constructor that every such
   program uses, so that the linker always brings it in. */
#ifdef _UNICODE
extern "C" int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow) {
  return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
#else
extern "C" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
  return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
#endif
