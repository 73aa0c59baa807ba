/* Shell functions: the subset the system uses. */
#ifndef QUIV_SHELLAPI_H
#define QUIV_SHELLAPI_H

#include "windef.h"
#include "winuser.h"

#ifndef RC_INVOKED
QUIV_EXTERN_C_BEGIN

/* The files of a drop (WM_DROPFILES). */
DECLARE_HANDLE(HDROP);

#ifndef DUMMYUNIONNAME
#define DUMMYUNIONNAME
#endif

/* The command line split as the C runtime splits argv: the program name up
   to its closing quote or the first blank, then arguments with 2n
   backslashes before a quote giving n and toggling the quoting, 2n + 1
   giving n and a quote. An empty line gives the program's path. The array
   and its strings are one block, freed with LocalFree. */
WINSHELLAPI LPWSTR *WINAPI CommandLineToArgvW(LPCWSTR lpCmdLine, int *pNumArgs);

/* ---- Dropped files ----
   A window that accepts files gets WM_DROPFILES with the files of a
   drop; the receiver reads them and frees the drop with DragFinish. */
WINSHELLAPI void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept);
/* iFile 0xFFFFFFFF: the number of files; lpszFile NULL: the length of
   file iFile (without its terminator); else the characters copied. */
WINSHELLAPI UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
WINSHELLAPI UINT WINAPI DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch);
/* Where the files were dropped, in the window's client coordinates; FALSE
   when outside the client area. */
WINSHELLAPI BOOL WINAPI DragQueryPoint(HDROP hDrop, LPPOINT lppt);
WINSHELLAPI void WINAPI DragFinish(HDROP hDrop);

/* What an HDROP holds: this header, then the files' names one after
   another, each with its terminator, and an empty one at the end. */
typedef struct _DROPFILES {
  DWORD pFiles; /* where the names start, from the header's start */
  POINT pt;
  BOOL fNC;
  BOOL fWide;
} DROPFILES, *LPDROPFILES;

/* ---- Starting programs and documents ---- */
/* Runs a program (through CreateProcess) or asks for a document to be
   opened, printed ... with the verb. The result is above 32 when it went
   well, else one of SE_ERR_* (or 0 when out of memory). */
WINSHELLAPI HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                                           INT nShowCmd);
WINSHELLAPI HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                           LPCWSTR lpDirectory, INT nShowCmd);

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_DLLNOTFOUND 32
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31

typedef struct _SHELLEXECUTEINFOA {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCSTR lpVerb;
  LPCSTR lpFile;
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp; /* the result ShellExecute would give */
  void *lpIDList;
  LPCSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess; /* SEE_MASK_NOCLOSEPROCESS: the program's process, for the caller to close */
} SHELLEXECUTEINFOA, *LPSHELLEXECUTEINFOA;

typedef struct _SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void *lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
} SHELLEXECUTEINFOW, *LPSHELLEXECUTEINFOW;

#define SEE_MASK_CLASSNAME 0x00000001
#define SEE_MASK_CLASSKEY 0x00000003
#define SEE_MASK_IDLIST 0x00000004
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_FLAG_DDEWAIT 0x00000100
#define SEE_MASK_DOENVSUBST 0x00000200
#define SEE_MASK_FLAG_NO_UI 0x00000400
#define SEE_MASK_NOASYNC SEE_MASK_FLAG_DDEWAIT

/* TRUE when it went well; else FALSE with the error, and hInstApp as
   ShellExecute's result. */
WINSHELLAPI BOOL WINAPI ShellExecuteExA(LPSHELLEXECUTEINFOA lpExecInfo);
WINSHELLAPI BOOL WINAPI ShellExecuteExW(LPSHELLEXECUTEINFOW lpExecInfo);

/* ---- The task bar's notification area ---- */
typedef struct _NOTIFYICONDATAA {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  CHAR szTip[128]; /* 64 characters with the first version's size */
  DWORD dwState;
  DWORD dwStateMask;
  CHAR szInfo[256];
  union {
    UINT uTimeout;
    UINT uVersion;
  } DUMMYUNIONNAME;
  CHAR szInfoTitle[64];
  DWORD dwInfoFlags;
} NOTIFYICONDATAA, *PNOTIFYICONDATAA;

typedef struct _NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  WCHAR szInfo[256];
  union {
    UINT uTimeout;
    UINT uVersion;
  } DUMMYUNIONNAME;
  WCHAR szInfoTitle[64];
  DWORD dwInfoFlags;
} NOTIFYICONDATAW, *PNOTIFYICONDATAW;

/* The first version's size: the structure up to a 64-character tip. */
#define NOTIFYICONDATAA_V1_SIZE (offsetof(NOTIFYICONDATAA, szTip) + 64 * sizeof(CHAR))
#define NOTIFYICONDATAW_V1_SIZE (offsetof(NOTIFYICONDATAW, szTip) + 64 * sizeof(WCHAR))

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004
#define NIF_STATE 0x00000008
#define NIF_INFO 0x00000010
#define NIS_HIDDEN 0x00000001

/* Adds, changes or removes an icon of the notification area (a window
   and an id name it); its mouse messages go to the window as the
   callback message, wParam the id and lParam the mouse message. */
WINSHELLAPI BOOL WINAPI Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData);
WINSHELLAPI BOOL WINAPI Shell_NotifyIconW(DWORD dwMessage, PNOTIFYICONDATAW lpData);

#ifdef UNICODE
typedef SHELLEXECUTEINFOW SHELLEXECUTEINFO;
typedef LPSHELLEXECUTEINFOW LPSHELLEXECUTEINFO;
typedef NOTIFYICONDATAW NOTIFYICONDATA;
typedef PNOTIFYICONDATAW PNOTIFYICONDATA;
#define NOTIFYICONDATA_V1_SIZE NOTIFYICONDATAW_V1_SIZE
#define DragQueryFile DragQueryFileW
#define ShellExecute ShellExecuteW
#define ShellExecuteEx ShellExecuteExW
#define Shell_NotifyIcon Shell_NotifyIconW
#else
typedef SHELLEXECUTEINFOA SHELLEXECUTEINFO;
typedef LPSHELLEXECUTEINFOA LPSHELLEXECUTEINFO;
typedef NOTIFYICONDATAA NOTIFYICONDATA;
typedef PNOTIFYICONDATAA PNOTIFYICONDATA;
#define NOTIFYICONDATA_V1_SIZE NOTIFYICONDATAA_V1_SIZE
#define DragQueryFile DragQueryFileA
#define ShellExecute ShellExecuteA
#define ShellExecuteEx ShellExecuteExA
#define Shell_NotifyIcon Shell_NotifyIconA
#endif

QUIV_EXTERN_C_END
#endif /* RC_INVOKED */
#endif
