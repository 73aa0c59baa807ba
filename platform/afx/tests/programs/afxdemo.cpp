// A small program of the class library, run by the system test under a
// UI script: a modeless main dialog with data exchange and a tree of
// items with pictures from an image list; Start puts an
// icon in the notification area, whose double click starts a worker
// thread that posts its result back to the dialog; Export asks for a file
// name (the save dialog, with its overwrite question) and writes the
// dialog's data there; then the program ends.
#include <afxcmn.h>
#include <afxwin.h>
#include <commdlg.h>
#include <shellapi.h>

#include <stdio.h>

#include "afxdemo_ids.h"

namespace {

const UINT kTrayMessage = WM_APP + 24;
const UINT kWorkDone = WM_APP + 7;
const UINT kTrayId = 3;

UINT AFX_CDECL Work(LPVOID pParam) {
  // The worker reaches the window through the application's main window.
  CWnd *pMainWnd = AfxGetMainWnd();
  LPARAM lResult = (pMainWnd == pParam) ? 42 : -1;
  pMainWnd->PostMessage(kWorkDone, 0, lResult);
  return 0;
}

}  // namespace

class CDemoDlg : public CDialog {
 public:
  CDemoDlg() : CDialog(IDD_DEMO) {}
  int m_nCopies = 1;
  CString m_strName = _T("Office");
  CString m_strStatus = _T("Idle");
  CString m_strTrayClicks;
  CString m_strChosen;
  CTreeCtrl m_tree;
  CImageList m_images;
  LPARAM m_lWorkResult = 0;
  BOOL m_bExported = FALSE;

 protected:
  void DoDataExchange(CDataExchange *pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_COPIES, m_nCopies);
    DDV_MinMaxInt(pDX, m_nCopies, 1, 99);
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDX_Text(pDX, IDC_STATUS, m_strStatus);
    DDX_Control(pDX, IDC_TREE, m_tree);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // The inks, each with its picture from one strip of images.
    m_images.Create(IDB_TREE, 16, 0, RGB(255, 0, 255));
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    HTREEITEM hInks = m_tree.InsertItem(_T("Inks"), 0, 0);
    m_tree.InsertItem(_T("Black"), 1, 1, hInks);
    m_tree.InsertItem(_T("Colour"), 2, 2, hInks);
    m_tree.Expand(hInks, TVE_EXPAND);
    return TRUE;
  }
  afx_msg void OnTreeSelChanged(NMHDR *pNMHDR, LRESULT *pResult) {
    auto *pView = reinterpret_cast<NMTREEVIEW *>(pNMHDR);
    m_strChosen = m_tree.GetItemText(pView->itemNew.hItem);
    *pResult = 0;
  }
  afx_msg void OnStart() {
    if (!UpdateData(TRUE)) return;
    NOTIFYICONDATA data = {};
    data.cbSize = NOTIFYICONDATA_V1_SIZE;
    data.hWnd = m_hWnd;
    data.uID = kTrayId;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = ::LoadIcon(NULL, IDI_APPLICATION);
    lstrcpyn(data.szTip, _T("Demo: waiting"), 64);
    Shell_NotifyIcon(NIM_ADD, &data);
    m_strStatus = _T("In the tray");
    UpdateData(FALSE);
  }
  afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam) {
    if (wParam != kTrayId) return 0;
    if (lParam == WM_LBUTTONDBLCLK) {
      m_strTrayClicks += _T("double ");
      AfxBeginThread(Work, this);
    }
    return 0;
  }
  afx_msg LRESULT OnWorkDone(WPARAM, LPARAM lParam) {
    m_lWorkResult = lParam;
    m_strStatus.Format(_T("Worker gave %d"), (int)lParam);
    UpdateData(FALSE);
    PostMessage(WM_COMMAND, IDC_EXPORT);
    return 0;
  }
  afx_msg void OnExport() {
    if (!UpdateData(TRUE)) return;
    TCHAR szFile[MAX_PATH] = _T("");
    OPENFILENAME ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = _T("Reports (*.txt)\0*.txt\0");
    ofn.lpstrFile = szFile;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = _T("C:\\out");
    ofn.lpstrTitle = _T("Export the report");
    ofn.lpstrDefExt = _T("txt");
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    if (GetSaveFileName(&ofn)) {
      HANDLE hFile = ::CreateFile(szFile, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
      if (hFile != INVALID_HANDLE_VALUE) {
        CString strLine;
        strLine.Format(_T("copies=%d name=%s worker=%d tray=%s tree=%s images=%d"), m_nCopies, (LPCTSTR)m_strName,
                       (int)m_lWorkResult, (LPCTSTR)m_strTrayClicks, (LPCTSTR)m_strChosen, m_images.GetImageCount());
        char szLine[256];
        int n = 0;
        for (int i = 0; i < strLine.GetLength() && n < 255; ++i) szLine[n++] = (char)strLine[i];
        DWORD dwWritten = 0;
        ::WriteFile(hFile, szLine, (DWORD)n, &dwWritten, NULL);
        ::CloseHandle(hFile);
        m_bExported = TRUE;
      }
    }
    // Done either way: the icon goes, and so does the program.
    NOTIFYICONDATA data = {};
    data.cbSize = NOTIFYICONDATA_V1_SIZE;
    data.hWnd = m_hWnd;
    data.uID = kTrayId;
    Shell_NotifyIcon(NIM_DELETE, &data);
    DestroyWindow();
  }
  void OnCancel() override { DestroyWindow(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDemoDlg, CDialog)
ON_BN_CLICKED(IDC_START, OnStart)
ON_BN_CLICKED(IDC_EXPORT, OnExport)
ON_MESSAGE(kTrayMessage, OnTrayNotify)
ON_MESSAGE(kWorkDone, OnWorkDone)
ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, OnTreeSelChanged)
END_MESSAGE_MAP()

class CDemoApp : public CWinApp {
 public:
  CDemoDlg m_dlg;
  BOOL InitInstance() override {
    InitCommonControls();
    Enable3dControls();
    if (!m_dlg.Create(IDD_DEMO)) return FALSE;
    m_pMainWnd = &m_dlg;
    return TRUE;
  }
  int ExitInstance() override {
    // 0 when every step was taken: the worker answered and the file was
    // written.
    CWinApp::ExitInstance();
    return m_dlg.m_lWorkResult == 42 && m_dlg.m_bExported ? 0 : 1;
  }
};

CDemoApp theApp;
