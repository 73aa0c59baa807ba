/*
 * Declares the windowing half of the Win32 API: classes, windows, messages, timers, dialogs,
 * controls, menus, painting, drawing helpers and scroll bars. A registered class supplies the
 * WNDPROC, CreateWindowEx makes a window of it, and a loop of GetMessage, TranslateMessage and
 * DispatchMessage carries each MSG to that procedure. Functions and structures that carry text
 * come in an A and a W form, and UNICODE decides which one the plain name means. Prototypes and
 * structures sit behind RC_INVOKED, because a resource script cannot parse them. Field order,
 * message numbers and flag bits form a binary contract, so changing one breaks callers without a
 * compile error.
 */
#ifndef QUIV_WINUSER_H
#define QUIV_WINUSER_H

#include "windef.h"
#include "winresrc.h"
#include "libloaderapi.h"

/* ---- String functions: case, character classes, wsprintf ---- */
#ifndef RC_INVOKED
#include <stdarg.h>

/* The standard header is included before this bracket opens, so its own declarations stay outside.
   The begin and end macros sit in the same RC_INVOKED guard, so both are present or both are gone. */
QUIV_EXTERN_C_BEGIN

/* A string, or one character when the high word of the argument is 0. */
WINUSERAPI LPSTR WINAPI CharUpperA(LPSTR lpsz);
/* The argument does double duty. A real pointer is converted in place, so it must be writable and
   not a literal. A value such as (LPWSTR)L'a' has a zero high word, is taken as one character, and
   comes back as L'A' in the same pointer-shaped form, which must not be dereferenced. */
WINUSERAPI LPWSTR WINAPI CharUpperW(LPWSTR lpsz);
WINUSERAPI LPSTR WINAPI CharLowerA(LPSTR lpsz);
WINUSERAPI LPWSTR WINAPI CharLowerW(LPWSTR lpsz);
/* The Buff forms work on an explicit count instead of stopping at a terminator, so they suit text
   that has none or that holds embedded nulls. The count is in characters, not bytes, which matters
   for the W forms. */
WINUSERAPI DWORD WINAPI CharUpperBuffA(LPSTR lpsz, DWORD cchLength);
WINUSERAPI DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);
WINUSERAPI DWORD WINAPI CharLowerBuffA(LPSTR lpsz, DWORD cchLength);
WINUSERAPI DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength);
/* The A form steps over a whole double-byte character where p + 1 could land in its middle. At the
   terminator it returns the same pointer, so a loop must test the character for 0 and not wait for
   the pointer to stop changing. */
WINUSERAPI LPSTR WINAPI CharNextA(LPCSTR lpsz);
WINUSERAPI LPWSTR WINAPI CharNextW(LPCWSTR lpsz);
/* The start of the string is needed because a trail byte cannot be told from a single-byte
   character when looking backwards. When both pointers are equal the start is returned, so a
   backward loop must end there. */
WINUSERAPI LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);
WINUSERAPI LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent);
/* The A tests see a single byte, so they cannot judge a character that takes two bytes in the
   active code page. */
WINUSERAPI BOOL WINAPI IsCharAlphaA(CHAR ch);
WINUSERAPI BOOL WINAPI IsCharAlphaW(WCHAR ch);
WINUSERAPI BOOL WINAPI IsCharAlphaNumericA(CHAR ch);
WINUSERAPI BOOL WINAPI IsCharAlphaNumericW(WCHAR ch);
WINUSERAPI BOOL WINAPI IsCharUpperA(CHAR ch);
WINUSERAPI BOOL WINAPI IsCharUpperW(WCHAR ch);
WINUSERAPI BOOL WINAPI IsCharLowerA(CHAR ch);
WINUSERAPI BOOL WINAPI IsCharLowerW(WCHAR ch);

/* At most 1024 characters with the terminator; no floating point. */
WINUSERAPI int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
/* The calling convention differs from its neighbours because the argument list is variable: the
   caller must clean the stack, as the callee cannot know how much was pushed. There is no size
   parameter, so the buffer must have room for the longest result the format can yield. */
WINUSERAPI int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
/* These take an argument list that is already started, so a variadic wrapper can forward its own
   arguments. The list is used up by the call; formatting twice needs a fresh or copied list. */
WINUSERAPI int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);
WINUSERAPI int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);

#ifdef UNICODE
/* These are plain token replacements, so a C++ method that shares one of the names is renamed too
   wherever this header is seen. The include guard means the choice is made once per translation
   unit, so UNICODE has to be defined before the first include. As no parameters are involved, the
   address of the function can still be taken through the plain name. */
#define CharUpper CharUpperW
#define CharLower CharLowerW
#define CharUpperBuff CharUpperBuffW
#define CharLowerBuff CharLowerBuffW
#define CharNext CharNextW
#define CharPrev CharPrevW
#define IsCharAlpha IsCharAlphaW
#define IsCharAlphaNumeric IsCharAlphaNumericW
#define IsCharUpper IsCharUpperW
#define IsCharLower IsCharLowerW
#define wsprintf wsprintfW
#define wvsprintf wvsprintfW
#else
#define CharUpper CharUpperA
#define CharLower CharLowerA
#define CharUpperBuff CharUpperBuffA
#define CharLowerBuff CharLowerBuffA
#define CharNext CharNextA
#define CharPrev CharPrevA
#define IsCharAlpha IsCharAlphaA
#define IsCharAlphaNumeric IsCharAlphaNumericA
#define IsCharUpper IsCharUpperA
#define IsCharLower IsCharLowerA
#define wsprintf wsprintfA
#define wvsprintf wvsprintfA
#endif

QUIV_EXTERN_C_END
#endif /* RC_INVOKED */
/* ---- end of the string functions ---- */

/* ---- Windows, classes, messages, timers and input ---- */
#ifndef RC_INVOKED
QUIV_EXTERN_C_BEGIN

DECLARE_HANDLE(HKL);

/* What the returned LRESULT means depends on the message. The calling convention is part of the
   type: a cast that hides a mismatch unbalances the stack on 32-bit x86. */
typedef LRESULT(CALLBACK *WNDPROC)(HWND, UINT, WPARAM, LPARAM);
/* Receives the window, WM_TIMER, the timer identifier and the tick count. DispatchMessage makes
   the call, so a thread that does not pump messages does not see its timer callbacks. */
typedef VOID(CALLBACK *TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
/* Returning FALSE stops the enumeration and TRUE continues it. The LPARAM is the caller's own
   value handed through unchanged, which makes it the place for a pointer to the collected results. */
typedef BOOL(CALLBACK *WNDENUMPROC)(HWND, LPARAM);
typedef VOID(CALLBACK *SENDASYNCPROC)(HWND, UINT, ULONG_PTR, LRESULT);
/* The name can be an atom in place of a string, so check its high bits before reading characters
   through it. */
typedef BOOL(CALLBACK *PROPENUMPROCW)(HWND, LPCWSTR, HANDLE);

/* The WORD cast cuts the number to 16 bits and ULONG_PTR then widens it to pointer size: 0xC001
   becomes a pointer whose upper bits are 0, which is how a callee tells an atom from a string
   address. LPTSTR follows UNICODE, so an explicit A or W call may need a cast. */
#define MAKEINTATOM(i) ((LPTSTR)((ULONG_PTR)((WORD)(i))))

/* Every field is read at registration, so zero the structure first; a stray value in an unused
   field would be taken as a handle, a size or a string. */
typedef struct tagWNDCLASSA {
  UINT style;
  /* Registering through the A or the W function also fixes which text form this procedure receives
     in messages such as WM_SETTEXT. IsWindowUnicode reports that choice later. */
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  /* Extra bytes in each window, reached by GetWindowLongPtr and SetWindowLongPtr with offsets from
     0. With 16 bytes and 8-byte pointers, two values fit at offsets 0 and 8; any higher offset is
     out of range. The class counterpart above is shared by all windows of the class. */
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  /* Holds a brush or a system colour index plus 1, as in (HBRUSH)(COLOR_WINDOW + 1), which is 6.
     The 1 is needed because COLOR_SCROLLBAR is 0 and would look like no brush at all. With null,
     the window has to erase its own background. */
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASSA, *PWNDCLASSA, *LPWNDCLASSA;
/* Differs from the A form just in the type of the two string pointers, so both have the same size
   and a cast between them compiles, yet the text would be read at the wrong character width. */
typedef struct tagWNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
} WNDCLASSW, *PWNDCLASSW, *LPWNDCLASSW;
typedef struct tagWNDCLASSEXA {
  /* Must hold sizeof the structure before RegisterClassEx or GetClassInfoEx sees it, otherwise the
     call fails. The value is 48 with 4-byte pointers and 80 with 8-byte pointers. */
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  /* The small icon for the caption and task switching. With null, a small image is sought through
     hIcon instead. */
  HICON hIconSm;
} WNDCLASSEXA, *PWNDCLASSEXA, *LPWNDCLASSEXA;
typedef struct tagWNDCLASSEXW {
  /* This size equals that of the A form, so the check on it cannot catch a structure passed to the
     wrong variant. */
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXW, *PWNDCLASSEXW, *LPWNDCLASSEXW;

/* WM_NCCREATE and WM_CREATE deliver a pointer to this in lParam. The fields mirror the
   CreateWindowEx parameters in reverse: lpParam is last there and first here, dwExStyle first
   there and last here. */
typedef struct tagCREATESTRUCTA {
  /* Carries the lpParam value of the creating call. Storing it in GWLP_USERDATA during WM_NCCREATE
     is the usual way to bind an object to its window, since later messages do not bring it again. */
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  /* Height comes before width here, and y before x below, so a positional initialiser written in
     the usual order would swap them without a warning. */
  int cy;
  int cx;
  int y;
  int x;
  /* Signed here although the creating call takes a DWORD: a style with the top bit set, such as a
     popup, reads as a negative number, so test bits instead of comparing magnitudes. */
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;
typedef struct tagCREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

/* One queue entry, filled by GetMessage or PeekMessage and then passed by const pointer to
   TranslateMessage and DispatchMessage. The window is null for a thread message, which has no
   procedure to go to, so the loop must handle it before dispatching. */
typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  /* Milliseconds in 32 bits, wrapping after about 49.7 days. Subtract as unsigned instead of
     comparing: from 0xFFFFFFF0 to 0x00000010 gives 0x20, or 32 ms, across the wrap. */
  DWORD time;
  /* The cursor in screen coordinates when the message was posted, which can differ from where
     GetCursorPos finds it now. */
  POINT pt;
} MSG, *PMSG, *LPMSG;

/* WM_GETMINMAXINFO supplies this with defaults already in place, so a handler overwrites just the
   limits it cares about. The message can arrive before WM_NCCREATE, so the handler must cope with
   per-window state that is not set up yet. */
typedef struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;

/* In WM_WINDOWPOSCHANGING the fields may still be edited; in WM_WINDOWPOSCHANGED they describe
   what happened. Read flags first, because with SWP_NOMOVE or SWP_NOSIZE the matching coordinates
   carry no meaning. */
typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

typedef struct tagNCCALCSIZE_PARAMS {
  /* On entry these are the proposed window rectangle, the old window rectangle and the old client
     rectangle. The handler turns the first into the new client rectangle. This layout applies when
     wParam is TRUE; with FALSE, lParam points to a single RECT. */
  RECT rgrc[3];
  PWINDOWPOS lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

/* Used by WM_STYLECHANGING, where styleNew may be altered, and by WM_STYLECHANGED, where it is
   information. The wParam, GWL_STYLE or GWL_EXSTYLE, says which set of bits is meant. */
typedef struct tagSTYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

/* Describes a block of cbData bytes sent with WM_COPYDATA. The receiver may use lpData just while
   it handles the message and must copy what it keeps. Pointers inside the block mean nothing in
   another process. */
typedef struct tagCOPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  PVOID lpData;
} COPYDATASTRUCT, *PCOPYDATASTRUCT;

/* Larger notification structures begin with this header, so a WM_NOTIFY handler reads the code
   first and then casts the same lParam to the full type. Keep it first when embedding it. */
typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;

/* Class styles. */
#define CS_VREDRAW 0x0001
/* Together with CS_VREDRAW this makes 0x0003, which repaints the whole client area on a change of
   size. Without them just the newly exposed strip is invalidated, so centred or scaled content
   would be left stale. */
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
/* A private device context keeps its pen, font and mapping between uses. CS_CLASSDC shares one
   context across the class, so settings made for one window are met by the next. */
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

/* The literal does not fit a signed int and is therefore unsigned; the cast turns it into the most
   negative int, so that it matches the int position and size parameters and compares equal with
   them. */
#define CW_USEDEFAULT ((int)0x80000000)

/* Window longs. */
#define GWL_WNDPROC (-4)
/* Negative indexes select system fields, while 0 and up address the extra window bytes. The GWL
   and GWLP names share numbers; what differs is the width of the function. A handle or pointer
   read through GetWindowLong is cut to 32 bits, so use the Ptr functions for those. */
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_ID (-12)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)
/* A dialog procedure returns TRUE for handled and stores the message's actual result in this slot,
   because its own return value is not passed on for most messages. */
#define DWLP_MSGRESULT 0
/* Computed from type sizes so that the slots do not overlap: with 8-byte pointers the three
   offsets are 0, 8 and 16, with 4-byte pointers 0, 4 and 8. */
#define DWLP_DLGPROC (DWLP_MSGRESULT + (int)sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + (int)sizeof(void *))
#define DWL_MSGRESULT 0
/* These fixed offsets agree with the computed DWLP values when pointers take 4 bytes. With 8-byte
   pointers, offset 4 lies inside the result slot. */
#define DWL_DLGPROC 4
#define DWL_USER 8
/* The prefix tells the width: GCLP for pointer-sized values, GCL for 32 bits and GCW for 16. A
   change through SetClassLongPtr affects the class, and so its other windows too. */
#define GCL_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCLP_HICONSM (-34)

/* Special window handles. */
#define HWND_BROADCAST ((HWND)0xffff)
/* Given as the parent, this creates a window that just receives messages: it is not visible, is
   not enumerated and gets no broadcasts. */
#define HWND_MESSAGE ((HWND)-3)
#define HWND_DESKTOP ((HWND)0)
/* The same null value as HWND_DESKTOP, so the function decides the meaning: the top of the Z order
   for SetWindowPos, screen coordinates for MapWindowPoints. */
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
/* The topmost state persists when other windows are activated. HWND_NOTOPMOST takes it away and
   leaves the window above the ordinary ones. */
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

/* ShowWindow. */
#define SW_HIDE 0
/* These are alternatives, not bits, and must not be combined. The scrolling flags further down
   share the SW_ prefix with unrelated meanings: SW_INVALIDATE is 2, just like SW_SHOWMINIMIZED. */
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11
#define SW_MAX 11

/* SetWindowPos. */
#define SWP_NOSIZE 0x0001
/* The NO flags say which arguments to ignore. After a change of frame style, NOSIZE, NOMOVE,
   NOZORDER and FRAMECHANGED give 0x0027: the frame is recalculated while position, size and order
   stay. */
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000

/* WM_SIZE. */
#define SIZE_RESTORED 0
/* The client size that comes with this value is 0 by 0, so a layout that divides by width or
   height has to check for it. */
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

/* WM_ACTIVATE. */
#define WA_INACTIVE 0
#define WA_ACTIVE 1
/* The activation state is in the low word of wParam and the minimised flag in the high word, so
   mask before comparing. */
#define WA_CLICKACTIVE 2

/* GetWindow. */
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
/* Owner and parent are different relations: an owned popup is a top-level window that stays above
   its owner, while a child is clipped to its parent. GetWindow reports just the owner for this
   value. */
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6

/* Window messages. */
#define WM_NULL 0x0000
/* Creation sends WM_NCCREATE and later WM_CREATE before the creating call returns; FALSE from the
   first or -1 from the second cancels the window. At the other end WM_NCDESTROY follows
   WM_DESTROY, which makes it the place to free per-window state. */
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
/* A request, not an event: a handler may refuse it by returning without further action. The
   default handling calls DestroyWindow, which sends WM_DESTROY, where a main window normally calls
   PostQuitMessage. */
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
/* The wParam is the device context to erase. A non-zero return says the work is done; zero makes
   BeginPaint report it through fErase. */
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_WININICHANGE 0x001A
#define WM_SETTINGCHANGE WM_WININICHANGE
#define WM_DEVMODECHANGE 0x001B
#define WM_ACTIVATEAPP 0x001C
#define WM_FONTCHANGE 0x001D
#define WM_TIMECHANGE 0x001E
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define MA_ACTIVATE 1
/* The EAT replies to WM_MOUSEACTIVATE discard the click, so the press that activates the window
   does not also push a button in it. */
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4
#define WM_CHILDACTIVATE 0x0022
#define WM_QUEUESYNC 0x0023
#define WM_GETMINMAXINFO 0x0024
#define WM_PAINTICON 0x0026
#define WM_ICONERASEBKGND 0x0027
#define WM_NEXTDLGCTL 0x0028
#define WM_SPOOLERSTATUS 0x002A
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGING 0x0046
/* DefWindowProc derives WM_SIZE and WM_MOVE from this message. A window that handles it without
   passing it on no longer receives those two. */
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
/* The lParam holds signed 16-bit screen coordinates, not client ones. The reply, one of the HT
   codes, decides whether the click then arrives as a client or as a non-client mouse message. */
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
/* The FIRST and LAST names bound the range for GetMessage and PeekMessage filters and are not
   messages of their own; this one equals WM_KEYDOWN. */
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
/* The SYS forms come with Alt held down or when no window has the focus. They must still reach
   DefWindowProc, or Alt+F4 and the menu keys stop working. */
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
/* The low word of wParam is the identifier, the high word the notification code, and lParam the
   control. EN_CHANGE from control 5 arrives as 0x03000005. A menu choice has 0 in the high word
   and in lParam, and an accelerator has 1 in the high word. */
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
/* The handler returns a brush for the control's background, which the receiver uses but does not
   delete. It must outlive the message, so create it once and not on each call. A dialog procedure
   returns it directly, not through DWLP_MSGRESULT. */
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
/* The high word of wParam is a signed distance, negative when turned towards the user. The
   position is in screen coordinates, unlike that of the other client mouse messages. As it equals
   WM_MOUSELAST, a filter up to that value includes it. */
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_DROPFILES 0x0233
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTEISCHANGING 0x0310
#define WM_PALETTECHANGED 0x0311
#define WM_HOTKEY 0x0312
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318
/* Private numbers for an application start here and run to 0xBFFF. Those from WM_USER up to 0x7FFF
   belong to the window class, so a dialog already uses WM_USER + 0 and + 1 as DM_GETDEFID and
   DM_SETDEFID. Registered messages lie at 0xC000 and above. */
#define WM_APP 0x8000
#define WM_USER 0x0400

/* WM_SYSCOMMAND. */
#define SC_SIZE 0xF000
/* The system uses the low four bits of wParam itself, so mask with 0xFFF0 before comparing: 0xF012
   & 0xFFF0 is 0xF010, this value. Without the mask, a move begun by the mouse is not recognised. */
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

/* Mouse key states. */
#define MK_LBUTTON 0x0001
/* Bits found in the wParam of client mouse messages. They are not virtual keys: Shift is 0x0004
   here and VK_SHIFT is 0x10. */
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

/* WM_SETICON. */
#define ICON_SMALL 0
#define ICON_BIG 1

/* PeekMessage. */
#define PM_NOREMOVE 0x0000
/* Without this flag the message stays queued and the next call returns it again. WM_PAINT is not
   taken out even with it; it remains until the update region is validated. */
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

/* SendMessageTimeout. */
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
/* Gives up at once on a thread that does not respond, instead of waiting for the full timeout.
   SMTO_BLOCK keeps the waiting thread from handling other sent messages meanwhile. */
#define SMTO_ABORTIFHUNG 0x0002

/* InSendMessageEx. */
#define ISMEX_NOSEND 0x00000000
#define ISMEX_SEND 0x00000001
#define ISMEX_NOTIFY 0x00000002
#define ISMEX_CALLBACK 0x00000004
/* Test it with ISMEX_SEND: a result of 1 means the sender is still blocked, while 9 means it was
   already released by ReplyMessage. */
#define ISMEX_REPLIED 0x00000008

/* BroadcastSystemMessage. */
#define BSM_ALLCOMPONENTS 0x00000000
#define BSM_VXDS 0x00000001
#define BSM_NETDRIVER 0x00000002
#define BSM_INSTALLABLEDRIVERS 0x00000004
#define BSM_APPLICATIONS 0x00000008
#define BSM_ALLDESKTOPS 0x00000010
/* The BSF values go in the flags argument and the BSM values above in the variable that lpInfo
   points to. Both start from 0x00000001, so a swap compiles and selects something else. With the
   query flag, a recipient that returns BROADCAST_QUERY_DENY stops the broadcast. */
#define BSF_QUERY 0x00000001
#define BSF_IGNORECURRENTTASK 0x00000002
#define BSF_FLUSHDISK 0x00000004
#define BSF_NOHANG 0x00000008
#define BSF_POSTMESSAGE 0x00000010
#define BSF_FORCEIFHUNG 0x00000020
#define BSF_NOTIMEOUTIFNOTHUNG 0x00000040
#define BROADCAST_QUERY_DENY 0x424D5144

/* Virtual keys. */
#define VK_LBUTTON 0x01
/* Letters and digits have no names here, because their codes are the characters 'A' to 'Z' and '0'
   to '9'; a lower-case letter would hit a different key. */
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
/* The left and right codes are for key state queries. Key messages carry the common VK_SHIFT,
   VK_CONTROL or VK_MENU in wParam. */
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5

/* Standard cursors and icons. */
#define IDC_ARROW MAKEINTRESOURCE(32512)
/* These are resource numbers in pointer form and are loaded with a null instance. With the
   module's own handle, the search looks in its resources and misses the system cursors. */
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

/* System colours, classic scheme. */
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
/* Four names share 20, and 1, 15 and 16 have two each. Two aliases in one switch therefore fail to
   compile as duplicate cases. */
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHIGHLIGHT 20
#define COLOR_3DHILIGHT 20
#define COLOR_BTNHILIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28

/* System metrics. */
#define SM_CXSCREEN 0
/* These select a value for GetSystemMetrics: mostly pixel sizes, but also flags and counts. A 0
   can be a valid answer, as well as the result for an unknown index. */
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXSMSIZE 52
#define SM_CYSMSIZE 53
#define SM_CXMENUSIZE 54
#define SM_CYMENUSIZE 55
#define SM_CXMINIMIZED 57
#define SM_CYMINIMIZED 58
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_NETWORK 63
#define SM_CLEANBOOT 67
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_MOUSEPRESENT 19
#define SM_CMOUSEBUTTONS 43
/* Spans all monitors, where SM_CXSCREEN covers the primary one: two displays of 1920 pixels side
   by side give 3840 here and 1920 there. */
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_REMOTESESSION 0x1000

/* SystemParametersInfo. */
#define SPI_GETWORKAREA 0x0030
/* The action decides what pvParam points to: this one needs a NONCLIENTMETRICS with cbSize filled
   in, SPI_GETWORKAREA a plain RECT. The untyped pointer lets a wrong structure through, and memory
   past it would be overwritten. */
#define SPI_GETNONCLIENTMETRICS 0x0029

/* Windows. */
WINUSERAPI ATOM WINAPI RegisterClassA(const WNDCLASSA *lpWndClass);
/* Returns an atom that can stand in for the class name through MAKEINTATOM, or 0 on failure. A
   second registration of the same name by the same module fails. */
WINUSERAPI ATOM WINAPI RegisterClassW(const WNDCLASSW *lpWndClass);
WINUSERAPI ATOM WINAPI RegisterClassExA(const WNDCLASSEXA *lpWndClass);
WINUSERAPI ATOM WINAPI RegisterClassExW(const WNDCLASSEXW *lpWndClass);
/* Fails while a window of the class still exists. A library should call it before unloading, since
   the registered procedure address would otherwise point into unmapped memory. */
WINUSERAPI BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
WINUSERAPI BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
WINUSERAPI BOOL WINAPI GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass);
WINUSERAPI BOOL WINAPI GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass);
WINUSERAPI BOOL WINAPI GetClassInfoExA(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEXA lpwcx);
WINUSERAPI BOOL WINAPI GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, LPWNDCLASSEXW lpwcx);
/* The count includes the terminator and longer names are cut. The result is the number of
   characters copied without the terminator, and 0 means failure. */
WINUSERAPI int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount);
WINUSERAPI int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);
WINUSERAPI DWORD WINAPI GetClassLongA(HWND hWnd, int nIndex);
WINUSERAPI DWORD WINAPI GetClassLongW(HWND hWnd, int nIndex);
WINUSERAPI ULONG_PTR WINAPI GetClassLongPtrA(HWND hWnd, int nIndex);
WINUSERAPI ULONG_PTR WINAPI GetClassLongPtrW(HWND hWnd, int nIndex);
WINUSERAPI ULONG_PTR WINAPI SetClassLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
WINUSERAPI ULONG_PTR WINAPI SetClassLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);

/* The window procedure runs before this returns, so a variable that takes the result is still
   unset during WM_CREATE; use the handle passed to the procedure. For a child window, hMenu
   carries the control identifier instead of a menu. Null means the creation failed or was refused. */
WINUSERAPI HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                                       int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                       LPVOID lpParam);
WINUSERAPI HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                                       int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                       LPVOID lpParam);
/* Supplies 0 for the extended style. Being a function-like macro it has no address, and a comma
   outside parentheses in an argument would split it in two. */
#define CreateWindowA(c, n, s, x, y, w, h, p, m, i, l) CreateWindowExA(0, c, n, s, x, y, w, h, p, m, i, l)
#define CreateWindowW(c, n, s, x, y, w, h, p, m, i, l) CreateWindowExW(0, c, n, s, x, y, w, h, p, m, i, l)
/* Must be called on the thread that created the window. Children and owned windows go with it, so
   their handles are also invalid afterwards. */
WINUSERAPI BOOL WINAPI DestroyWindow(HWND hWnd);
/* Handles are reused, so a true answer may concern a different window than the one remembered, and
   one owned by another thread can vanish right after the check. */
WINUSERAPI BOOL WINAPI IsWindow(HWND hWnd);
WINUSERAPI BOOL WINAPI IsWindowUnicode(HWND hWnd);
/* The form must match the one the class was registered with. UTF-16 text given to the A form ends
   at the first zero byte, so L"Hi" would become the title "H". */
WINUSERAPI LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
WINUSERAPI LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
/* A procedure fetched with GWLP_WNDPROC may be a special handle and not a code address. It must be
   run through this function, which also converts text when the two procedures differ in A and W. */
WINUSERAPI LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
WINUSERAPI LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

WINUSERAPI LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex);
WINUSERAPI LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex);
WINUSERAPI LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong);
/* Returns the previous value, and 0 may be either that or a failure; clear the last error
   beforehand to tell them apart. Frame styles are cached, so follow a change with SetWindowPos and
   SWP_FRAMECHANGED. */
WINUSERAPI LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);
WINUSERAPI LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex);
WINUSERAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex);
/* The pointer-wide form, needed for GWLP_WNDPROC and GWLP_USERDATA. When replacing a procedure,
   keep the returned one for CallWindowProc, as the messages not handled have to go on to it. */
WINUSERAPI LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
WINUSERAPI LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
WINUSERAPI WORD WINAPI GetWindowWord(HWND hWnd, int nIndex);

/* Attaches a value to the window under a name. The window does not free it, so each entry should
   be taken off again with RemoveProp before the window is gone. */
WINUSERAPI BOOL WINAPI SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData);
WINUSERAPI BOOL WINAPI SetPropW(HWND hWnd, LPCWSTR lpString, HANDLE hData);
WINUSERAPI HANDLE WINAPI GetPropA(HWND hWnd, LPCSTR lpString);
WINUSERAPI HANDLE WINAPI GetPropW(HWND hWnd, LPCWSTR lpString);
/* Returns the stored value while removing the entry, so the caller can release what it refers to
   in the same step. */
WINUSERAPI HANDLE WINAPI RemovePropA(HWND hWnd, LPCSTR lpString);
WINUSERAPI HANDLE WINAPI RemovePropW(HWND hWnd, LPCWSTR lpString);

WINUSERAPI BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString);
WINUSERAPI BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
/* The count includes the terminator, so ask for the length and add 1: "Open" gives 4 and needs a
   buffer of 5. The reported length can exceed the real one, so rely on the result of this call for
   the final count. */
WINUSERAPI int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
WINUSERAPI int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
WINUSERAPI int WINAPI GetWindowTextLengthA(HWND hWnd);
WINUSERAPI int WINAPI GetWindowTextLengthW(HWND hWnd);

WINUSERAPI BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
/* The second handle names the window that will lie directly above this one, or one of the HWND_TOP
   group. For a child, the position is relative to the parent's client area; for a top-level
   window, to the screen. */
WINUSERAPI BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
/* Gives screen coordinates, where GetClientRect starts at 0,0 and so yields width and height
   directly. In both, right and bottom lie just outside, so width is right minus left. */
WINUSERAPI BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
WINUSERAPI BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
/* Turns a wanted client rectangle into a window rectangle in place. With a border of 8 and a top
   of 31, {0,0,800,600} becomes {-8,-31,808,608}, so pass 816 and 639 as the size, not right and
   bottom. A menu that wraps to a second row is not accounted for. */
WINUSERAPI BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu);
WINUSERAPI BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
WINUSERAPI BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
WINUSERAPI BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
/* A RECT can be converted as two points with a count of 2. The result packs the applied offsets,
   so 0 may simply mean that both windows share an origin. */
WINUSERAPI int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
WINUSERAPI HWND WINAPI WindowFromPoint(POINT Point);
WINUSERAPI HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point);
/* The result tells whether the window was visible before, not whether the call worked. */
WINUSERAPI BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
WINUSERAPI BOOL WINAPI IsWindowVisible(HWND hWnd);
WINUSERAPI BOOL WINAPI IsIconic(HWND hWnd);
WINUSERAPI BOOL WINAPI IsZoomed(HWND hWnd);
/* Returns non-zero if the window was disabled before. A hand-made modal window must enable its
   owner before it is destroyed, or activation passes to some other window. */
WINUSERAPI BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
WINUSERAPI BOOL WINAPI IsWindowEnabled(HWND hWnd);
/* Works on windows attached to the calling thread's queue and returns the previous focus. Null
   removes the focus, so keystrokes then go nowhere useful. */
WINUSERAPI HWND WINAPI SetFocus(HWND hWnd);
WINUSERAPI HWND WINAPI GetFocus(void);
WINUSERAPI HWND WINAPI SetActiveWindow(HWND hWnd);
WINUSERAPI HWND WINAPI GetActiveWindow(void);
/* The system can refuse this when the caller is not entitled to take the foreground, so the result
   must not be assumed. */
WINUSERAPI BOOL WINAPI SetForegroundWindow(HWND hWnd);
WINUSERAPI HWND WINAPI GetForegroundWindow(void);
WINUSERAPI BOOL WINAPI BringWindowToTop(HWND hWnd);

WINUSERAPI HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
/* For a top-level window this yields the owner, not a parent, so it does not prove that the window
   is a child. */
WINUSERAPI HWND WINAPI GetParent(HWND hWnd);
/* Does not touch the style bits: a window that changes between child and top-level needs its child
   and popup styles adjusted separately. */
WINUSERAPI HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent);
WINUSERAPI HWND WINAPI GetDesktopWindow(void);
WINUSERAPI HWND WINAPI GetTopWindow(HWND hWnd);
WINUSERAPI BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
/* Looks at direct children only and works for any parent whose children have identifiers, not just
   dialogs. */
WINUSERAPI HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
WINUSERAPI int WINAPI GetDlgCtrlID(HWND hWnd);
/* The thread identifier is the return value and the process identifier comes back through the
   pointer, so the two are easily confused. */
WINUSERAPI DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
WINUSERAPI BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
/* Descends into grandchildren, unlike FindWindowEx and GetDlgItem, which stay at one level. */
WINUSERAPI BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
WINUSERAPI BOOL WINAPI EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam);
WINUSERAPI HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);
WINUSERAPI HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);
/* Null for class or title matches anything, whereas an empty title matches just windows without
   text. Passing the last hit as hWndChildAfter continues the search behind it, which is how
   repeated matches are walked. */
WINUSERAPI HWND WINAPI FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow);
WINUSERAPI HWND WINAPI FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass, LPCWSTR lpszWindow);

/* Messages. */
WINUSERAPI LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
/* On the same thread this is a direct call that bypasses the queue. Across threads the caller
   waits until the receiver looks for messages, so two threads that send to each other while
   neither does so can lock up. */
WINUSERAPI LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
/* The return value reports whether the send completed; the procedure's answer goes to lpdwResult.
   On a timeout it is 0 and the answer must not be used. */
WINUSERAPI LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                                              PDWORD_PTR lpdwResult);
WINUSERAPI LRESULT WINAPI SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                                              PDWORD_PTR lpdwResult);
WINUSERAPI BOOL WINAPI SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
WINUSERAPI BOOL WINAPI SendNotifyMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
/* Returns before the message is handled, so lParam must not point to the caller's stack. The call
   fails when the queue is full, and memory passed along then still belongs to the sender. */
WINUSERAPI BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
WINUSERAPI BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
/* Fails until the target thread has a message queue, which a first PeekMessage there creates.
   These messages have no window, so a modal loop, such as the one of a message box, drops them. */
WINUSERAPI BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
WINUSERAPI BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
/* Makes GetMessage deliver WM_QUIT once the queue has no other messages; the exit code becomes its
   wParam. It does not end the loop or the current handler by itself. */
WINUSERAPI VOID WINAPI PostQuitMessage(int nExitCode);
/* Returns 0 for WM_QUIT but -1 for an error such as a bad window handle, so test for a result
   above 0; a plain truth test would spin on errors. A filter of 0 and 0 lets everything through. */
WINUSERAPI BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
WINUSERAPI BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
/* Returns at once with FALSE when nothing is waiting, so a loop built on it needs some other way
   to sleep. */
WINUSERAPI BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
WINUSERAPI BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
/* Posts a WM_CHAR or similar for a key press and leaves the MSG as it was. It belongs before
   DispatchMessage, and after IsDialogMessage and TranslateAccelerator have declined the message,
   or a shortcut would also type a character. */
WINUSERAPI BOOL WINAPI TranslateMessage(const MSG *lpMsg);
WINUSERAPI LRESULT WINAPI DispatchMessageA(const MSG *lpMsg);
WINUSERAPI LRESULT WINAPI DispatchMessageW(const MSG *lpMsg);
/* Wakes on input that arrived since the queue was last examined. Messages seen but left behind do
   not count, so drain the queue with PeekMessage before waiting. */
WINUSERAPI BOOL WINAPI WaitMessage(void);
/* The high word shows what is in the queue now, the low word what arrived since the last check. */
WINUSERAPI DWORD WINAPI GetQueueStatus(UINT flags);
WINUSERAPI BOOL WINAPI GetInputState(void);
WINUSERAPI BOOL WINAPI InSendMessage(void);
WINUSERAPI DWORD WINAPI InSendMessageEx(LPVOID lpReserved);
/* Releases a sender on another thread before the handler is finished. The handler's later return
   value is then ignored. */
WINUSERAPI BOOL WINAPI ReplyMessage(LRESULT lResult);
/* The same string yields the same number in every process of the session. It is known only at run
   time, so compare it with if, because a case label needs a constant. */
WINUSERAPI UINT WINAPI RegisterWindowMessageA(LPCSTR lpString);
WINUSERAPI UINT WINAPI RegisterWindowMessageW(LPCWSTR lpString);
/* A positive result means success, 0 that a recipient refused a query, and -1 that the broadcast
   failed. The variable behind lpInfo is both input and output. */
WINUSERAPI long WINAPI BroadcastSystemMessageA(DWORD flags, LPDWORD lpInfo, UINT Msg, WPARAM wParam, LPARAM lParam);
WINUSERAPI long WINAPI BroadcastSystemMessageW(DWORD flags, LPDWORD lpInfo, UINT Msg, WPARAM wParam, LPARAM lParam);
/* Packs two signed 16-bit screen coordinates. Read each half as short: 0xFFF6 is -10 on a monitor
   left of the primary one, and would be 65526 as unsigned. */
WINUSERAPI DWORD WINAPI GetMessagePos(void);
WINUSERAPI LONG WINAPI GetMessageTime(void);

/* Timers. */
#define USER_TIMER_MINIMUM 0x0000000A
/* The bounds for uElapse in milliseconds; the lower one is 10, and shorter periods are raised to
   it. */
#define USER_TIMER_MAXIMUM 0x7FFFFFFF
/* With a null window the system picks the identifier, and just the returned value can stop the
   timer. With a window, reusing an identifier replaces its timer. Ticks are produced when the
   queue is otherwise empty and do not pile up, so they cannot be counted to measure time. */
WINUSERAPI UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
/* Does not remove a WM_TIMER that is already in the queue, so a handler may still run once after
   this. */
WINUSERAPI BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);
WINUSERAPI UINT WINAPI GetDoubleClickTime(void);
WINUSERAPI UINT WINAPI GetCaretBlinkTime(void);
WINUSERAPI BOOL WINAPI SetCaretBlinkTime(UINT uMSeconds);

/* The caret. */
WINUSERAPI BOOL WINAPI CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
/* A message queue has one caret, so a window creates it on WM_SETFOCUS and destroys it on
   WM_KILLFOCUS. It starts hidden and needs ShowCaret. */
WINUSERAPI BOOL WINAPI DestroyCaret(void);
WINUSERAPI BOOL WINAPI ShowCaret(HWND hWnd);
/* Hiding is counted: after two calls it takes two ShowCaret calls to bring the caret back. */
WINUSERAPI BOOL WINAPI HideCaret(HWND hWnd);
WINUSERAPI BOOL WINAPI SetCaretPos(int X, int Y);
WINUSERAPI BOOL WINAPI GetCaretPos(LPPOINT lpPoint);

/* Input state. */
WINUSERAPI HWND WINAPI SetCapture(HWND hWnd);
WINUSERAPI HWND WINAPI GetCapture(void);
/* Each SetCapture needs this once the drag is over. Without it, mouse input keeps going to the
   capturing window. */
WINUSERAPI BOOL WINAPI ReleaseCapture(void);
WINUSERAPI BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
WINUSERAPI BOOL WINAPI SetCursorPos(int X, int Y);
/* The effect lasts until the next mouse movement if WM_SETCURSOR puts the class cursor back, so
   lasting changes belong in that message's handler. */
WINUSERAPI HCURSOR WINAPI SetCursor(HCURSOR hCursor);
WINUSERAPI HCURSOR WINAPI GetCursor(void);
WINUSERAPI HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
WINUSERAPI HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
/* Moves a counter up or down and returns it; the cursor shows while it is 0 or more. Unbalanced
   calls therefore leave it hidden or visible. */
WINUSERAPI int WINAPI ShowCursor(BOOL bShow);
/* The top bit says the key is down, so a negative result is the test; the lowest bit is the toggle
   state of keys such as Caps Lock. The state belongs to the message last retrieved, while
   GetAsyncKeyState reads the key as it is now. */
WINUSERAPI SHORT WINAPI GetKeyState(int nVirtKey);
WINUSERAPI SHORT WINAPI GetAsyncKeyState(int vKey);
/* The buffer must have 256 bytes, one per virtual key, with 0x80 as the down bit in each. */
WINUSERAPI BOOL WINAPI GetKeyboardState(PBYTE lpKeyState);
WINUSERAPI HKL WINAPI GetKeyboardLayout(DWORD idThread);

/* The screen. */
WINUSERAPI int WINAPI GetSystemMetrics(int nIndex);
/* The result is laid out as 0x00BBGGRR, red lowest. A bad index yields 0, the same as black. */
WINUSERAPI DWORD WINAPI GetSysColor(int nIndex);
WINUSERAPI BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
WINUSERAPI BOOL WINAPI SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);

/* Rectangles and points. */
WINUSERAPI BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
WINUSERAPI BOOL WINAPI SetRectEmpty(LPRECT lprc);
WINUSERAPI BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT *lprcSrc);
/* Moves all four sides, so each size changes by twice the amount: {10,10,20,20} with 2 and 2
   becomes {8,8,22,22}, from 10 to 14 wide. Negative amounts shrink it. */
WINUSERAPI BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy);
WINUSERAPI BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy);
WINUSERAPI BOOL WINAPI IsRectEmpty(const RECT *lprc);
/* Left and top belong to the rectangle, right and bottom do not: in {0,0,10,10} the point 0,0 is
   inside and 10,5 is outside. Adjacent rectangles thus do not both claim an edge. */
WINUSERAPI BOOL WINAPI PtInRect(const RECT *lprc, POINT pt);
WINUSERAPI BOOL WINAPI EqualRect(const RECT *lprc1, const RECT *lprc2);
/* Returns FALSE and clears the destination when nothing overlaps. {0,0,10,10} and {10,0,20,10}
   only touch, so their intersection is empty. */
WINUSERAPI BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT *lprcSrc1, const RECT *lprcSrc2);
/* Yields the smallest rectangle around both, which can cover area that is in neither. An empty
   source is ignored. */
WINUSERAPI BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT *lprcSrc1, const RECT *lprcSrc2);

/* Message boxes and the other things a user would see or hear. */
#define MB_OK 0x00000000L
/* The low four bits form one number, not separate flags: OKCANCEL | YESNO is 5, which is
   RETRYCANCEL. The icons, 0x10 steps, and the default buttons, 0x100 steps, are numbered in the
   same way. */
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_USERICON 0x00000080L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_NOFOCUS 0x00008000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000L
#define MB_TOPMOST 0x00040000L
#define MB_RIGHT 0x00080000L
#define MB_RTLREADING 0x00100000L
#define MB_SERVICE_NOTIFICATION 0x00200000L
#define MB_TYPEMASK 0x0000000FL
/* The masks isolate one group so it can be compared as a whole. MB_ICONEXCLAMATION, 0x30, contains
   the bits of both HAND and QUESTION, so a single bit test would mistake it for either. */
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
#define MB_MODEMASK 0x00003000L
#define MB_MISCMASK 0x0000C000L
#define IDTRYAGAIN 10
#define IDCONTINUE 11

/* Runs its own message loop until a button is chosen, so the thread's window procedures can be
   entered again meanwhile. The owner is disabled for that time. Returns the button identifier, or
   0 when the box could not be shown. */
WINUSERAPI int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
WINUSERAPI int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
WINUSERAPI int WINAPI MessageBoxExA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType, WORD wLanguageId);
WINUSERAPI int WINAPI MessageBoxExW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType, WORD wLanguageId);
WINUSERAPI BOOL WINAPI MessageBeep(UINT uType);
WINUSERAPI BOOL WINAPI FlashWindow(HWND hWnd, BOOL bInvert);

#ifdef UNICODE
/* Types and functions switch together, so WNDCLASS fits RegisterClass in both settings. Mixing a
   plain name with an explicit A or W one compiles in just one of them. */
#define WNDCLASS WNDCLASSW
#define WNDCLASSEX WNDCLASSEXW
#define CREATESTRUCT CREATESTRUCTW
#define LPCREATESTRUCT LPCREATESTRUCTW
#define RegisterClass RegisterClassW
#define RegisterClassEx RegisterClassExW
#define UnregisterClass UnregisterClassW
#define GetClassInfo GetClassInfoW
#define GetClassInfoEx GetClassInfoExW
#define GetClassName GetClassNameW
#define GetClassLong GetClassLongW
#define GetClassLongPtr GetClassLongPtrW
#define SetClassLongPtr SetClassLongPtrW
#define CreateWindowEx CreateWindowExW
/* Maps to another macro, which expands again to CreateWindowExW with an extended style of 0. */
#define CreateWindow CreateWindowW
#define DefWindowProc DefWindowProcW
#define CallWindowProc CallWindowProcW
#define GetWindowLong GetWindowLongW
#define SetWindowLong SetWindowLongW
#define GetWindowLongPtr GetWindowLongPtrW
#define SetWindowLongPtr SetWindowLongPtrW
#define SetProp SetPropW
#define GetProp GetPropW
#define RemoveProp RemovePropW
#define SetWindowText SetWindowTextW
#define GetWindowText GetWindowTextW
#define GetWindowTextLength GetWindowTextLengthW
#define FindWindow FindWindowW
#define FindWindowEx FindWindowExW
#define SendMessage SendMessageW
#define SendMessageTimeout SendMessageTimeoutW
#define SendNotifyMessage SendNotifyMessageW
#define PostMessage PostMessageW
#define PostThreadMessage PostThreadMessageW
#define GetMessage GetMessageW
#define PeekMessage PeekMessageW
#define DispatchMessage DispatchMessageW
#define RegisterWindowMessage RegisterWindowMessageW
#define BroadcastSystemMessage BroadcastSystemMessageW
#define LoadCursor LoadCursorW
#define SystemParametersInfo SystemParametersInfoW
#define MessageBox MessageBoxW
#define MessageBoxEx MessageBoxExW
#else
/* This list mirrors the one above. A name added to one branch alone would be undefined in the
   other setting. */
#define WNDCLASS WNDCLASSA
#define WNDCLASSEX WNDCLASSEXA
#define CREATESTRUCT CREATESTRUCTA
#define LPCREATESTRUCT LPCREATESTRUCTA
#define RegisterClass RegisterClassA
#define RegisterClassEx RegisterClassExA
#define UnregisterClass UnregisterClassA
#define GetClassInfo GetClassInfoA
#define GetClassInfoEx GetClassInfoExA
#define GetClassName GetClassNameA
#define GetClassLong GetClassLongA
#define GetClassLongPtr GetClassLongPtrA
#define SetClassLongPtr SetClassLongPtrA
#define CreateWindowEx CreateWindowExA
#define CreateWindow CreateWindowA
#define DefWindowProc DefWindowProcA
#define CallWindowProc CallWindowProcA
#define GetWindowLong GetWindowLongA
#define SetWindowLong SetWindowLongA
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLongPtr SetWindowLongPtrA
#define SetProp SetPropA
#define GetProp GetPropA
#define RemoveProp RemovePropA
#define SetWindowText SetWindowTextA
#define GetWindowText GetWindowTextA
#define GetWindowTextLength GetWindowTextLengthA
#define FindWindow FindWindowA
#define FindWindowEx FindWindowExA
#define SendMessage SendMessageA
#define SendMessageTimeout SendMessageTimeoutA
#define SendNotifyMessage SendNotifyMessageA
#define PostMessage PostMessageA
#define PostThreadMessage PostThreadMessageA
#define GetMessage GetMessageA
#define PeekMessage PeekMessageA
#define DispatchMessage DispatchMessageA
#define RegisterWindowMessage RegisterWindowMessageA
#define BroadcastSystemMessage BroadcastSystemMessageA
#define LoadCursor LoadCursorA
#define SystemParametersInfo SystemParametersInfoA
#define MessageBox MessageBoxA
#define MessageBoxEx MessageBoxExA
#endif

QUIV_EXTERN_C_END
#endif /* RC_INVOKED */
/* ---- end of the window manager ---- */

/* ---- Dialogs and the standard controls ---- */
#ifndef RC_INVOKED
QUIV_EXTERN_C_BEGIN

typedef INT_PTR(CALLBACK *DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#pragma pack(push, 2)
/* The 2-byte packing makes this 18 bytes; default alignment would round it to 20. The menu, class
   and title data follow directly at offset 18, so the exact size matters. */
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  /* The number of item templates that follow. If it disagrees with the data, later bytes are read
     as items or items are left out. */
  WORD cdit;
  /* Positions and sizes are in dialog units that scale with the font, not in pixels; MapDialogRect
     converts them. */
  short x;
  short y;
  short cx;
  short cy;
} DLGTEMPLATE, *LPDLGTEMPLATEA, *LPDLGTEMPLATEW;
/* The A and W names mean the same type, because text in a template is UTF-16 in either case. The
   suffix on the functions concerns the dialog procedure and names, not this data. */
typedef const DLGTEMPLATE *LPCDLGTEMPLATEA, *LPCDLGTEMPLATEW;
/* Also 18 bytes when packed, but in memory each item must start on a 4-byte boundary. Code that
   builds a template has to round its write position up before each one. */
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
} DLGITEMTEMPLATE;
#pragma pack(pop)
#ifdef UNICODE
typedef LPCDLGTEMPLATEW LPCDLGTEMPLATE;
#else
typedef LPCDLGTEMPLATEA LPCDLGTEMPLATE;
#endif

/* WM_DRAWITEM passes this. Settings changed in hDC, such as selected fonts or colours, must be put
   back before returning, since the control goes on using it. */
typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  /* For an empty list or combo box this is -1 cast to UINT, so check it before using it as an
     index; just the focus frame is to be drawn then. */
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  /* For a menu this is the menu handle in the type of a window, so check CtlType before any window
     call. */
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
} DRAWITEMSTRUCT, *PDRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

/* WM_MEASUREITEM expects the handler to write itemWidth and itemHeight; the other fields are
   input. For a dialog's controls it can come before WM_INITDIALOG, so it must not depend on what
   is set up there. */
typedef struct tagMEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *PMEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;

typedef struct tagHELPINFO {
  UINT cbSize;
  /* Says whether hItemHandle below is a window or a menu, so read it before casting the handle. */
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
} HELPINFO, *LPHELPINFO;

/* A private dialog class that uses DefDlgProc must reserve at least this much in cbWndExtra, and
   its own data begins at offset 48. */
#define DLGWINDOWEXTRA 48
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
/* Sits in the high word of the DM_GETDEFID reply when there is a default button. Identifier 1
   gives 0x534B0001; without the check, a reply of 0 would look like a control with identifier 0. */
#define DC_HASDEFID 0x534B

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
/* The same bit as DLGC_WANTALLKEYS. The control claims the one message it was asked about, which
   it finds through lParam of WM_GETDLGCODE. */
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

/* Owner draw. */
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
/* The action bits say what changed, the ODS bits what the item looks like now. A handler that just
   repaints everything from the ODS bits may ignore the action. */
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020
#define ODS_COMBOBOXEDIT 0x1000

/* Buttons. */
#define BN_CLICKED 0
/* Button codes arrive in the high word of the WM_COMMAND wParam. BN_CLICKED is 0, the same as for
   a menu choice, so one handler can serve a button and a menu item with the same identifier. */
#define BN_PAINT 1
#define BN_DBLCLK 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
/* The check states 0, 1 and 2 form a number, while PUSHED and FOCUS are bits on top. BM_GETSTATE
   can return 0x0009 for checked with focus, so mask with 0x0003 before comparing. */
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

/* Statics. */
#define STN_CLICKED 0
#define STN_DBLCLK 1
#define STN_ENABLE 2
#define STN_DISABLE 3
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
/* Returns the previous image, which the caller should delete if it owns it; otherwise each
   replacement leaks one. */
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173

/* Edits. */
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
/* Sent before the changed text is drawn, and EN_CHANGE after. Setting the text from either handler
   raises the notification again, so guard against recursion. */
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EM_GETSEL 0x00B0
/* From 0 to -1 selects everything, and -1 as the start clears the selection. */
#define EM_SETSEL 0x00B1
#define EM_SCROLL 0x00B5
#define EM_LINESCROLL 0x00B6
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
/* Turns a line number into the index of its first character. EM_LINELENGTH expects such a
   character index, not a line number, so the two are used in sequence. */
#define EM_LINEINDEX 0x00BB
#define EM_LINEFROMCHAR 0x00C9
#define EM_LINELENGTH 0x00C1
/* The first WORD of the buffer must hold its size in characters before the message is sent. The
   copied line has no terminator, so end it with the returned count. */
#define EM_GETLINE 0x00C4
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_POSFROMCHAR 0x00D6
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_SETREADONLY 0x00CF
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_GETLIMITTEXT 0x00D5

/* List boxes. */
#define LB_OKAY 0
/* Compare the result as a signed value. LB_GETCURSEL also gives -1 when nothing is selected, so it
   is not necessarily a fault. Notification codes travel in 16 bits: LBN_ERRSPACE arrives as 0xFFFE
   and needs a cast to short. */
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5
/* Returns the index where the string ended up, which in a sorted list need not be the last. Use it
   for LB_SETITEMDATA instead of the count. */
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
/* Later items move down by one, so delete several from the highest index to the lowest. Deleting 2
   and then 3 removes the items that were at 2 and 4. */
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
/* Takes no buffer size. Ask for LB_GETTEXTLEN first and allow one more character for the
   terminator. */
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
/* Matches the beginning of an item, while LB_FINDSTRINGEXACT needs the whole text. The search
   starts after the index in wParam and wraps round; -1 searches from the top. */
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2

/* Combo boxes. */
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CBN_ERRSPACE (-1)
/* The numbering is not that of the list box: 3 means focus gained here and selection cancelled
   there, so the handler must know which control sent the code. */
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
/* A selection made by message does not raise CBN_SELCHANGE, so code that relies on that handler
   has to call it itself. */
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158

/* Creates a modeless dialog and returns at once. The caller's loop must offer messages to
   IsDialogMessage for Tab and Enter to work, and the dialog is closed with DestroyWindow, not
   EndDialog. dwInitParam arrives as lParam of WM_INITDIALOG. */
WINUSERAPI HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                                          LPARAM dwInitParam);
WINUSERAPI HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                                          LPARAM dwInitParam);
/* Takes the template from memory instead of a resource, with the layout and alignment described at
   DLGTEMPLATE. */
WINUSERAPI HWND WINAPI CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate, HWND hWndParent,
                                                  DLGPROC lpDialogFunc, LPARAM dwInitParam);
WINUSERAPI HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent,
                                                  DLGPROC lpDialogFunc, LPARAM dwInitParam);
#define CreateDialogA(i, t, p, f) CreateDialogParamA(i, t, p, f, 0)
#define CreateDialogW(i, t, p, f) CreateDialogParamW(i, t, p, f, 0)
/* Disables the owner and runs its own loop, so it returns only when the dialog has ended. The
   result is what EndDialog was given; -1 also reports failure, so a dialog should not use it as an
   answer. */
WINUSERAPI INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                                          LPARAM dwInitParam);
WINUSERAPI INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                                          LPARAM dwInitParam);
WINUSERAPI INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate, HWND hWndParent,
                                                  DLGPROC lpDialogFunc, LPARAM dwInitParam);
WINUSERAPI INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                                  DLGPROC lpDialogFunc, LPARAM dwInitParam);
#define DialogBoxA(i, t, p, f) DialogBoxParamA(i, t, p, f, 0)
#define DialogBoxW(i, t, p, f) DialogBoxParamW(i, t, p, f, 0)
/* Marks the dialog as finished, and the loop ends it after the dialog procedure returns. Code
   after the call still runs, so return right away if it should not. */
WINUSERAPI BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
/* For a window procedure of a private dialog class. A DLGPROC must return FALSE instead of calling
   it, since this function calls the DLGPROC and the two would recurse. */
WINUSERAPI LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
WINUSERAPI LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
/* A non-zero result means the message was already dispatched or used, so it must not go to
   TranslateMessage and DispatchMessage again. */
WINUSERAPI BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg);
WINUSERAPI BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg);
WINUSERAPI BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
WINUSERAPI BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
WINUSERAPI UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
WINUSERAPI UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
WINUSERAPI BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
/* Returns 0 for the text "0" and also for text that is not a number; lpTranslated tells them
   apart. With bSigned, "-5" comes back as 0xFFFFFFFB and must be cast to int. */
WINUSERAPI UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL *lpTranslated, BOOL bSigned);
WINUSERAPI BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
WINUSERAPI UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
/* Checks one button and clears the others in the range from first to last, so the identifiers of a
   group should be consecutive, with no unrelated button among them. */
WINUSERAPI BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
WINUSERAPI LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
WINUSERAPI LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
/* Horizontal units are a quarter and vertical ones an eighth of the dialog font's base size. With
   a base of 6 by 13, a size of 40 by 16 becomes 60 by 26 pixels. GetDialogBaseUnits describes the
   system font, so it may not fit a dialog with another one. */
WINUSERAPI BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect);
WINUSERAPI LONG WINAPI GetDialogBaseUnits(void);
WINUSERAPI HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
WINUSERAPI HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);

#ifdef UNICODE
/* The names without Param lead through a second macro that adds an initial value of 0. */
#define CreateDialogParam CreateDialogParamW
#define CreateDialog CreateDialogW
#define CreateDialogIndirectParam CreateDialogIndirectParamW
#define DialogBoxParam DialogBoxParamW
#define DialogBox DialogBoxW
#define DialogBoxIndirectParam DialogBoxIndirectParamW
#define DefDlgProc DefDlgProcW
#define IsDialogMessage IsDialogMessageW
#define SetDlgItemText SetDlgItemTextW
#define GetDlgItemText GetDlgItemTextW
#define SendDlgItemMessage SendDlgItemMessageW
#else
#define CreateDialogParam CreateDialogParamA
#define CreateDialog CreateDialogA
#define CreateDialogIndirectParam CreateDialogIndirectParamA
#define DialogBoxParam DialogBoxParamA
#define DialogBox DialogBoxA
#define DialogBoxIndirectParam DialogBoxIndirectParamA
#define DefDlgProc DefDlgProcA
#define IsDialogMessage IsDialogMessageA
#define SetDlgItemText SetDlgItemTextA
#define GetDlgItemText GetDlgItemTextA
#define SendDlgItemMessage SendDlgItemMessageA
#endif

QUIV_EXTERN_C_END
#endif /* RC_INVOKED */
/* ---- end of the dialogs and controls ---- */

/* ---- Menus, accelerators, help, shutdown and system parameters ---- */
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_SYSMENU 0x00002000L
#define MF_HELP 0x00004000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_MOUSESELECT 0x00008000L
#define MF_END 0x00000080L

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

#define GMDI_USEDISABLED 0x0001L
#define GMDI_GOINTOPOPUPS 0x0002L

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L

#define WM_UNINITMENUPOPUP 0x0125
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3
#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2
#define WM_MENUCOMMAND 0x0126
#define SC_KEYMENU 0xF100
#define SC_MOUSEMENU 0xF090
#define SC_CONTEXTHELP 0xF180

#define FVIRTKEY TRUE
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

/* WinHelp commands. */
#define HELP_CONTEXT 0x0001L
#define HELP_QUIT 0x0002L
#define HELP_INDEX 0x0003L
#define HELP_CONTENTS 0x0003L
#define HELP_HELPONHELP 0x0004L
#define HELP_SETINDEX 0x0005L
#define HELP_SETCONTENTS 0x0005L
#define HELP_CONTEXTPOPUP 0x0008L
#define HELP_FORCEFILE 0x0009L
#define HELP_KEY 0x0101L
#define HELP_COMMAND 0x0102L
#define HELP_PARTIALKEY 0x0105L
#define HELP_MULTIKEY 0x0201L
#define HELP_SETWINPOS 0x0203L
#define HELP_CONTEXTMENU 0x000a
#define HELP_FINDER 0x000b
#define HELP_WM_HELP 0x000c
#define HELP_SETPOPUP_POS 0x000d
#define HELP_TCARD 0x8000
#define HELP_TCARD_DATA 0x0010
#define HELP_TCARD_OTHER_CALLER 0x0011

/* ExitWindowsEx. */
#define EWX_LOGOFF 0x00000000
#define EWX_SHUTDOWN 0x00000001
#define EWX_REBOOT 0x00000002
#define EWX_FORCE 0x00000004
#define EWX_POWEROFF 0x00000008
#define EWX_FORCEIFHUNG 0x00000010

/* SystemParametersInfo, beyond the work area. */
#define SPI_GETBEEP 0x0001
#define SPI_GETMOUSE 0x0003
#define SPI_GETBORDER 0x0005
#define SPI_GETKEYBOARDSPEED 0x000A
#define SPI_ICONHORIZONTALSPACING 0x000D
#define SPI_GETSCREENSAVETIMEOUT 0x000E
#define SPI_GETSCREENSAVEACTIVE 0x0010
#define SPI_GETICONTITLELOGFONT 0x001F
#define SPI_GETKEYBOARDDELAY 0x0016
#define SPI_ICONVERTICALSPACING 0x0018
#define SPI_GETICONTITLEWRAP 0x0019
#define SPI_GETMENUDROPALIGNMENT 0x001B
#define SPI_GETDRAGFULLWINDOWS 0x0026
#define SPI_GETMINIMIZEDMETRICS 0x002B
#define SPI_GETICONMETRICS 0x002D
#define SPI_GETKEYBOARDPREF 0x0044
#define SPI_GETSCREENREADER 0x0046
#define SPI_GETFONTSMOOTHING 0x004A
#define SPI_GETSHOWSOUNDS 0x0038
#define SPI_GETDEFAULTINPUTLANG 0x0059
#define SPI_GETMOUSEHOVERWIDTH 0x0062
#define SPI_GETMOUSEHOVERHEIGHT 0x0064
#define SPI_GETMOUSEHOVERTIME 0x0066
#define SPI_GETWHEELSCROLLLINES 0x0068
#define SPI_GETMENUSHOWDELAY 0x006A
#define SPI_GETMOUSESPEED 0x0070
#define SPI_GETSCREENSAVERRUNNING 0x0072
#define SPI_GETACTIVEWINDOWTRACKING 0x1000
#define SPI_GETMENUANIMATION 0x1002
#define SPI_GETCOMBOBOXANIMATION 0x1004
#define SPI_GETLISTBOXSMOOTHSCROLLING 0x1006
#define SPI_GETGRADIENTCAPTIONS 0x1008
#define SPI_GETKEYBOARDCUES 0x100A
#define SPI_GETMENUUNDERLINES SPI_GETKEYBOARDCUES
#define SPI_GETHOTTRACKING 0x100E
#define SPI_GETMENUFADE 0x1012
#define SPI_GETSELECTIONFADE 0x1014
#define SPI_GETTOOLTIPANIMATION 0x1016
#define SPI_GETTOOLTIPFADE 0x1018
#define SPI_GETCURSORSHADOW 0x101A
#define SPI_GETUIEFFECTS 0x103E
#define SPI_GETFOREGROUNDLOCKTIMEOUT 0x2000
#define SPI_GETCARETWIDTH 0x2006
#define SPI_GETFOCUSBORDERWIDTH 0x200E
#define SPI_GETFOCUSBORDERHEIGHT 0x2010

#ifndef RC_INVOKED
#include "wingdi.h"
QUIV_EXTERN_C_BEGIN

typedef struct tagMENUITEMINFOA {
  /* Set to sizeof the structure before each call, for reading as well as writing. */
  UINT cbSize;
  /* Selects by MIIM bits which fields take part; the rest are neither read nor filled. MIIM_TYPE
     covers type and text together and must not be mixed with MIIM_STRING, MIIM_FTYPE or
     MIIM_BITMAP. */
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;
  /* When reading text, this is the buffer size including the terminator on entry and the text
     length on return. A first call with null dwTypeData yields, say, 4; then provide 5 characters,
     and set this to 5 again. */
  UINT cch;
  HBITMAP hbmpItem;
} MENUITEMINFOA, *LPMENUITEMINFOA;
typedef const MENUITEMINFOA *LPCMENUITEMINFOA;
/* Has the same size as the A form, so cbSize cannot reveal that the wrong variant was filled. */
typedef struct tagMENUITEMINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPWSTR dwTypeData;
  UINT cch;
  HBITMAP hbmpItem;
} MENUITEMINFOW, *LPMENUITEMINFOW;
typedef const MENUITEMINFOW *LPCMENUITEMINFOW;

typedef struct tagTPMPARAMS {
  UINT cbSize;
  /* A screen area the menu should not cover, such as the button that opened it. */
  RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;

typedef struct {
  WORD versionNumber;
  /* The distance in bytes from the end of this header to the first item, so a reader has to add it
     instead of assuming 0. */
  WORD offset;
} MENUITEMTEMPLATEHEADER, *PMENUITEMTEMPLATEHEADER;
typedef struct {
  WORD mtOption;
  /* Absent for an item that opens a submenu: its text directly follows mtOption. This structure
     therefore cannot be laid over such an entry, and a reader must test MF_POPUP first. */
  WORD mtID;
  /* Stands for a null-terminated string of any length, UTF-16 in the A functions as well. "Cut"
     takes 2 + 2 + 8 = 12 bytes, and the next item starts right behind, so sizeof cannot be used to
     step. */
  WCHAR mtString[1];
} MENUITEMTEMPLATE, *PMENUITEMTEMPLATE;
/* The template is a run of variable-length items with no fixed C layout, hence void; any pointer
   is accepted without a cast. */
typedef void MENUTEMPLATEA, MENUTEMPLATEW, *LPMENUTEMPLATEA, *LPMENUTEMPLATEW;

typedef struct tagACCEL {
  /* Says how to read key: with FVIRTKEY it is a virtual key, without it a character. Ctrl+S is
     FVIRTKEY | FCONTROL, 1 | 8 = 9, with 'S' as key. A padding byte follows, so an entry takes 6
     bytes. */
  BYTE fVirt;
  WORD key;
  WORD cmd;
} ACCEL, *LPACCEL;

typedef struct tagNONCLIENTMETRICSA {
  /* The embedded fonts make the A and W sizes differ: five face names of 32 characters add 160
     bytes to the W form. The size must therefore come from the same variant as the function. */
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTA lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTA lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTA lfMenuFont;
  LOGFONTA lfStatusFont;
  LOGFONTA lfMessageFont;
} NONCLIENTMETRICSA, *LPNONCLIENTMETRICSA;
typedef struct tagNONCLIENTMETRICSW {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTW lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTW lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTW lfMenuFont;
  LOGFONTW lfStatusFont;
  LOGFONTW lfMessageFont;
} NONCLIENTMETRICSW, *LPNONCLIENTMETRICSW;
typedef struct tagICONMETRICSA {
  UINT cbSize;
  int iHorzSpacing;
  int iVertSpacing;
  int iTitleWrap;
  LOGFONTA lfFont;
} ICONMETRICSA, *LPICONMETRICSA;
typedef struct tagICONMETRICSW {
  UINT cbSize;
  int iHorzSpacing;
  int iVertSpacing;
  int iTitleWrap;
  LOGFONTW lfFont;
} ICONMETRICSW, *LPICONMETRICSW;
/* Holds no text, so it has one form and needs no mapping below. */
typedef struct tagMINIMIZEDMETRICS {
  UINT cbSize;
  int iWidth;
  int iHorzGap;
  int iVertGap;
  int iArrange;
} MINIMIZEDMETRICS, *LPMINIMIZEDMETRICS;

/* Makes a menu bar, while CreatePopupMenu makes a drop-down or context menu. Either must be
   destroyed by the caller unless it is attached to a window or to another menu. */
WINUSERAPI HMENU WINAPI CreateMenu(void);
WINUSERAPI HMENU WINAPI CreatePopupMenu(void);
/* Destroys submenus as well. A menu assigned to a window is freed with that window, so just
   unattached ones need this. */
WINUSERAPI BOOL WINAPI DestroyMenu(HMENU hMenu);
WINUSERAPI BOOL WINAPI IsMenu(HMENU hMenu);
WINUSERAPI HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName);
WINUSERAPI HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName);
WINUSERAPI HMENU WINAPI LoadMenuIndirectA(const MENUTEMPLATEA *lpMenuTemplate);
WINUSERAPI HMENU WINAPI LoadMenuIndirectW(const MENUTEMPLATEW *lpMenuTemplate);
/* The flags decide what the last two arguments are: with MF_POPUP the identifier is a submenu
   handle, which is why it is pointer-sized, and with MF_BITMAP the text pointer carries a bitmap. */
WINUSERAPI BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
WINUSERAPI BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
/* Inserts before the item at uPosition. That is a command identifier unless MF_BYPOSITION is
   given, because MF_BYCOMMAND is 0 and so cannot be seen in the flags. */
WINUSERAPI BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
WINUSERAPI BOOL WINAPI InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
/* Replaces the whole item. If the old one opened a submenu, that submenu is destroyed and its
   handle becomes invalid. */
WINUSERAPI BOOL WINAPI ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
WINUSERAPI BOOL WINAPI ModifyMenuW(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
WINUSERAPI BOOL WINAPI InsertMenuItemA(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOA lpmi);
WINUSERAPI BOOL WINAPI InsertMenuItemW(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOW lpmi);
WINUSERAPI BOOL WINAPI GetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOA lpmii);
WINUSERAPI BOOL WINAPI GetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOW lpmii);
WINUSERAPI BOOL WINAPI SetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOA lpmii);
WINUSERAPI BOOL WINAPI SetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOW lpmii);
/* Detaches a submenu without destroying it, so fetch its handle with GetSubMenu first or it is
   lost. DeleteMenu destroys it along with the item. */
WINUSERAPI BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
WINUSERAPI BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
/* Returns the previous check state, or 0xFFFFFFFF when there is no such item. */
WINUSERAPI DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
WINUSERAPI BOOL WINAPI CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags);
/* Despite the BOOL it returns the previous state, with -1 for an unknown item. A 0 means that the
   item was enabled, not that the call failed. */
WINUSERAPI BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
/* For an item with a submenu, the low byte holds the flags and the high byte the number of its
   entries. Check for 0xFFFFFFFF, no such item, before testing bits. */
WINUSERAPI UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
WINUSERAPI int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags);
WINUSERAPI int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags);
WINUSERAPI HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
WINUSERAPI int WINAPI GetMenuItemCount(HMENU hMenu);
/* Gives 0xFFFFFFFF for an item that opens a submenu, as such an item has no command. */
WINUSERAPI UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
WINUSERAPI BOOL WINAPI SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos);
WINUSERAPI UINT WINAPI GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags);
/* The former menu is detached but not destroyed; the caller must keep or free it. After later
   changes to the attached menu, DrawMenuBar brings the bar up to date. */
WINUSERAPI BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu);
WINUSERAPI HMENU WINAPI GetMenu(HWND hWnd);
WINUSERAPI BOOL WINAPI DrawMenuBar(HWND hWnd);
/* With FALSE it returns a copy that belongs to the window and may be altered. With TRUE it
   restores the standard menu and returns null. */
WINUSERAPI HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert);
/* With TPM_RETURNCMD the BOOL is really the chosen command, and 0 means nothing was chosen. The
   owner should be in the foreground first, or a click elsewhere may fail to close the menu. */
WINUSERAPI BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT *prcRect);
WINUSERAPI BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS lptpm);

WINUSERAPI HACCEL WINAPI LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName);
WINUSERAPI HACCEL WINAPI LoadAcceleratorsW(HINSTANCE hInstance, LPCWSTR lpTableName);
/* A table made here has to be freed with DestroyAcceleratorTable, whereas one loaded from a
   resource is released when the program ends. */
WINUSERAPI HACCEL WINAPI CreateAcceleratorTableA(LPACCEL paccel, int cAccel);
WINUSERAPI HACCEL WINAPI CreateAcceleratorTableW(LPACCEL paccel, int cAccel);
WINUSERAPI BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel);
/* With a null destination it returns the number of entries, which gives the size for the second
   call. */
WINUSERAPI int WINAPI CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);
WINUSERAPI int WINAPI CopyAcceleratorTableW(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);
/* A non-zero result means a command was sent and handled, so the loop must not translate or
   dispatch the message again. The command reaches the window directly, not through the queue. */
WINUSERAPI int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);
WINUSERAPI int WINAPI TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);

WINUSERAPI BOOL WINAPI WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);
WINUSERAPI BOOL WINAPI WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);
/* Only starts the process and returns before it completes, so success does not mean the session
   ends. Shutdown and restart need the matching privilege enabled. */
WINUSERAPI BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason);

#ifdef UNICODE
#define MENUITEMINFO MENUITEMINFOW
#define LPMENUITEMINFO LPMENUITEMINFOW
#define LPCMENUITEMINFO LPCMENUITEMINFOW
#define NONCLIENTMETRICS NONCLIENTMETRICSW
#define ICONMETRICS ICONMETRICSW
#define LoadMenu LoadMenuW
#define LoadMenuIndirect LoadMenuIndirectW
#define AppendMenu AppendMenuW
#define InsertMenu InsertMenuW
#define ModifyMenu ModifyMenuW
#define InsertMenuItem InsertMenuItemW
#define GetMenuItemInfo GetMenuItemInfoW
#define SetMenuItemInfo SetMenuItemInfoW
#define GetMenuString GetMenuStringW
#define LoadAccelerators LoadAcceleratorsW
#define CreateAcceleratorTable CreateAcceleratorTableW
#define CopyAcceleratorTable CopyAcceleratorTableW
#define TranslateAccelerator TranslateAcceleratorW
#define WinHelp WinHelpW
#else
#define MENUITEMINFO MENUITEMINFOA
#define LPMENUITEMINFO LPMENUITEMINFOA
#define LPCMENUITEMINFO LPCMENUITEMINFOA
#define NONCLIENTMETRICS NONCLIENTMETRICSA
#define ICONMETRICS ICONMETRICSA
#define LoadMenu LoadMenuA
#define LoadMenuIndirect LoadMenuIndirectA
#define AppendMenu AppendMenuA
#define InsertMenu InsertMenuA
#define ModifyMenu ModifyMenuA
#define InsertMenuItem InsertMenuItemA
#define GetMenuItemInfo GetMenuItemInfoA
#define SetMenuItemInfo SetMenuItemInfoA
#define GetMenuString GetMenuStringA
#define LoadAccelerators LoadAcceleratorsA
#define CreateAcceleratorTable CreateAcceleratorTableA
#define CopyAcceleratorTable CopyAcceleratorTableA
#define TranslateAccelerator TranslateAcceleratorA
#define WinHelp WinHelpA
#endif

QUIV_EXTERN_C_END
#endif /* RC_INVOKED */
/* ---- end of the menus, accelerators, help, shutdown and system parameters ---- */

/* ---- Painting ---- */
#ifndef RC_INVOKED
#include "wingdi.h"
QUIV_EXTERN_C_BEGIN

typedef struct tagPAINTSTRUCT {
  /* BeginPaint fills this and EndPaint needs the same structure back. The context is valid between
     the two calls and must not be released in another way. */
  HDC hdc;
  /* Non-zero means the background is still to be erased by the painter, because WM_ERASEBKGND did
     not do it. */
  BOOL fErase;
  /* The bounding box of the area to repaint, in client coordinates. Drawing outside it is clipped
     away, so it is useful for skipping work. */
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

/* Adds to the update region and returns without painting; several calls merge into one WM_PAINT. A
   null rectangle means the whole client area. */
WINUSERAPI BOOL WINAPI InvalidateRect(HWND hWnd, const RECT *lpRect, BOOL bErase);
WINUSERAPI BOOL WINAPI ValidateRect(HWND hWnd, const RECT *lpRect);
/* Call it before BeginPaint, which validates the region and leaves nothing to report. */
WINUSERAPI BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
/* Sends WM_PAINT straight to the procedure, ahead of anything queued, but does nothing when the
   update region is empty. */
WINUSERAPI BOOL WINAPI UpdateWindow(HWND hWnd);
/* Belongs in a WM_PAINT handler. It clears the update region; a handler that skips it, and does
   not validate otherwise, receives WM_PAINT again without end. */
WINUSERAPI HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
WINUSERAPI BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT *lpPaint);
/* Each context must go back through ReleaseDC on the same thread, and not through DeleteDC. Update
   regions are untouched, so this does not replace BeginPaint. */
WINUSERAPI HDC WINAPI GetDC(HWND hWnd);
WINUSERAPI HDC WINAPI GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags);
/* The origin is the corner of the window, not of the client area, so client coordinates are off by
   the frame here. */
WINUSERAPI HDC WINAPI GetWindowDC(HWND hWnd);
WINUSERAPI int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
WINUSERAPI HWND WINAPI WindowFromDC(HDC hDC);
/* The brush belongs to the system and must not be deleted. */
WINUSERAPI HBRUSH WINAPI GetSysColorBrush(int nIndex);
/* Right and bottom are left unpainted. The brush may also be a colour index plus 1 cast to HBRUSH,
   as in the class structure. */
WINUSERAPI int WINAPI FillRect(HDC hDC, const RECT *lprc, HBRUSH hbr);
WINUSERAPI int WINAPI FrameRect(HDC hDC, const RECT *lprc, HBRUSH hbr);
/* Inverting the same rectangle a second time restores the pixels. */
WINUSERAPI BOOL WINAPI InvertRect(HDC hDC, const RECT *lprc);

/* Update regions, RedrawWindow and scrolling. */
#define RDW_INVALIDATE 0x0001
/* The flags pair an order with its opposite, such as INVALIDATE and VALIDATE. INVALIDATE | ERASE |
   UPDATENOW is 0x0105: mark the area, erase it and paint before the call returns. */
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

#define DCX_WINDOW 0x00000001
#define DCX_CACHE 0x00000002
#define DCX_NORESETATTRS 0x00000004
#define DCX_CLIPCHILDREN 0x00000008
#define DCX_CLIPSIBLINGS 0x00000010
#define DCX_PARENTCLIP 0x00000020
#define DCX_EXCLUDERGN 0x00000040
#define DCX_INTERSECTRGN 0x00000080
#define DCX_EXCLUDEUPDATE 0x00000100
#define DCX_INTERSECTUPDATE 0x00000200
#define DCX_LOCKWINDOWUPDATE 0x00000400
#define DCX_VALIDATE 0x00200000

/* Flags for ScrollWindowEx, not for ShowWindow. SW_ERASE takes effect together with SW_INVALIDATE,
   since there is nothing to erase unless the exposed strip is invalidated. */
#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004
#define SW_SMOOTHSCROLL 0x0010

WINUSERAPI BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
WINUSERAPI BOOL WINAPI ValidateRgn(HWND hWnd, HRGN hRgn);
/* The region must exist already, as its contents are replaced. The result is a region type, so an
   empty region is a valid answer distinct from an error. */
WINUSERAPI int WINAPI GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
WINUSERAPI BOOL WINAPI RedrawWindow(HWND hWnd, const RECT *lprcUpdate, HRGN hrgnUpdate, UINT flags);
WINUSERAPI int WINAPI ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT *prcScroll, const RECT *prcClip, HRGN hrgnUpdate,
                                     LPRECT prcUpdate, UINT flags);
WINUSERAPI BOOL WINAPI ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT *lpRect, const RECT *lpClipRect);
/* Moves pixels only and does not invalidate what is uncovered; the caller gets that area through
   the last two arguments and has to repaint it. */
WINUSERAPI BOOL WINAPI ScrollDC(HDC hDC, int dx, int dy, const RECT *lprcScroll, const RECT *lprcClip, HRGN hrgnUpdate,
                                LPRECT lprcUpdate);

QUIV_EXTERN_C_END
#endif /* RC_INVOKED */
/* ---- end of painting ---- */

/* ---- Drawing: text, edges, frame controls, icons, cursors, bitmaps, scroll bars ---- */
#ifndef RC_INVOKED
QUIV_EXTERN_C_BEGIN

/* DrawText. */
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

typedef struct tagDRAWTEXTPARAMS {
  /* Must be set to the size, 20 bytes, before DrawTextEx is called. */
  UINT cbSize;
  int iTabLength;
  int iLeftMargin;
  int iRightMargin;
  /* The one output field: how many characters were processed, which lets text be continued in
     another rectangle. */
  UINT uiLengthDrawn;
} DRAWTEXTPARAMS, *LPDRAWTEXTPARAMS;

/* The text's height; with DT_CALCRECT the rectangle grows or shrinks to the text. */
WINUSERAPI int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);
/* A count of -1 means the text is null-terminated. An ampersand underlines the next character
   unless DT_NOPREFIX is given, so text from users or files usually needs that flag. */
WINUSERAPI int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
/* The text is not const: DT_MODIFYSTRING writes the shortened text back (room for 4 more characters). */
WINUSERAPI int WINAPI DrawTextExA(HDC hdc, LPSTR lpchText, int cchText, LPRECT lprc, UINT format, LPDRAWTEXTPARAMS lpdtp);
WINUSERAPI int WINAPI DrawTextExW(HDC hdc, LPWSTR lpchText, int cchText, LPRECT lprc, UINT format, LPDRAWTEXTPARAMS lpdtp);

/* DrawEdge. */
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
/* An edge combines one outer and one inner border. ETCHED is 2 | 4 = 6, sunken outside and raised
   inside, and BUMP is the reverse, 1 | 8 = 9. */
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_DIAGONAL 0x0010
/* The side bits name the corner where the diagonal ends, so this is 0x10 | 0x02 | 0x04 = 0x16 and
   not a request for the top and right sides. */
#define BF_DIAGONAL_ENDTOPRIGHT (BF_DIAGONAL | BF_TOP | BF_RIGHT)
#define BF_DIAGONAL_ENDTOPLEFT (BF_DIAGONAL | BF_TOP | BF_LEFT)
#define BF_DIAGONAL_ENDBOTTOMLEFT (BF_DIAGONAL | BF_BOTTOM | BF_LEFT)
#define BF_DIAGONAL_ENDBOTTOMRIGHT (BF_DIAGONAL | BF_BOTTOM | BF_RIGHT)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

/* The rectangle is not const, because BF_ADJUST shrinks it to the area inside the edge. Pass a
   copy if it is needed afterwards. */
WINUSERAPI BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);
/* XORs a dotted frame: drawing it twice removes it. */
WINUSERAPI BOOL WINAPI DrawFocusRect(HDC hDC, const RECT *lprc);

/* DrawFrameControl. */
#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
#define DFCS_CAPTIONCLOSE 0x0000
/* The low bits are numbered anew for each control type: 0x0001 is minimise for a caption, a check
   mark for a menu and down for a scroll arrow. The bits from DFCS_INACTIVE upwards are states that
   can be added to any type. */
#define DFCS_CAPTIONMIN 0x0001
#define DFCS_CAPTIONMAX 0x0002
#define DFCS_CAPTIONRESTORE 0x0003
#define DFCS_CAPTIONHELP 0x0004
#define DFCS_MENUARROW 0x0000
#define DFCS_MENUCHECK 0x0001
#define DFCS_MENUBULLET 0x0002
#define DFCS_MENUARROWRIGHT 0x0004
#define DFCS_SCROLLUP 0x0000
#define DFCS_SCROLLDOWN 0x0001
#define DFCS_SCROLLLEFT 0x0002
#define DFCS_SCROLLRIGHT 0x0003
#define DFCS_SCROLLCOMBOBOX 0x0005
#define DFCS_SCROLLSIZEGRIP 0x0008
#define DFCS_SCROLLSIZEGRIPRIGHT 0x0010
#define DFCS_BUTTONCHECK 0x0000
#define DFCS_BUTTONRADIOIMAGE 0x0001
#define DFCS_BUTTONRADIOMASK 0x0002
#define DFCS_BUTTONRADIO 0x0004
#define DFCS_BUTTON3STATE 0x0008
#define DFCS_BUTTONPUSH 0x0010
#define DFCS_INACTIVE 0x0100
#define DFCS_PUSHED 0x0200
#define DFCS_CHECKED 0x0400
#define DFCS_TRANSPARENT 0x0800
#define DFCS_HOT 0x1000
#define DFCS_ADJUSTRECT 0x2000
#define DFCS_FLAT 0x4000
#define DFCS_MONO 0x8000

WINUSERAPI BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState);

/* Icons, cursors and bitmaps. */
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
/* These numbers overlap with the cursor ones, 32512 being both IDI_APPLICATION and IDC_ARROW. The
   loading function picks the resource type, so a mix-up compiles. */
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

#define OBM_CLOSE 32754
/* Plain integers, unlike the icon names above, so they need MAKEINTRESOURCE before they can be
   passed as a name. */
#define OBM_UPARROW 32753
#define OBM_DNARROW 32752
#define OBM_RGARROW 32751
#define OBM_LFARROW 32750
#define OBM_REDUCE 32749
#define OBM_ZOOM 32748
#define OBM_RESTORE 32747
#define OBM_REDUCED 32746
#define OBM_ZOOMD 32745
#define OBM_RESTORED 32744
#define OBM_UPARROWD 32743
#define OBM_DNARROWD 32742
#define OBM_RGARROWD 32741
#define OBM_LFARROWD 32740
#define OBM_MNARROW 32739
#define OBM_COMBO 32738
#define OBM_UPARROWI 32737
#define OBM_DNARROWI 32736
#define OBM_RGARROWI 32735
#define OBM_LFARROWI 32734
#define OBM_SIZE 32766
#define OBM_BTSIZE 32761
#define OBM_CHECK 32760
#define OBM_CHECKBOXES 32759
#define OBM_BTNCORNERS 32758

#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_COLOR 0x00000002
#define LR_COPYRETURNORG 0x00000004
#define LR_COPYDELETEORG 0x00000008
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_VGACOLOR 0x00000080
#define LR_LOADMAP3DCOLORS 0x00001000
#define LR_CREATEDIBSECTION 0x00002000
#define LR_COPYFROMRESOURCE 0x00004000
/* The system keeps one copy and returns the same handle again, so the caller must not destroy it.
   Without this flag, each LoadImage result has to be freed. */
#define LR_SHARED 0x00008000

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008

typedef struct _ICONINFO {
  BOOL fIcon;
  /* The hotspot counts for cursors; for an icon, fIcon TRUE, it is ignored and the centre is used. */
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  /* May be null for a monochrome image. The mask bitmap is then twice as high, with the AND part
     above the XOR part, so halve its height to get the image size. */
  HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

/* The handle is shared and stays with the system, so it is not passed to DestroyIcon. A bitmap
   from LoadBitmap, by contrast, must be deleted by the caller. */
WINUSERAPI HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
WINUSERAPI HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
WINUSERAPI HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);
WINUSERAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
/* The type argument decides what the HANDLE is and so how to free it: DeleteObject for a bitmap,
   DestroyIcon for an icon, DestroyCursor for a cursor. */
WINUSERAPI HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);
WINUSERAPI HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);
WINUSERAPI HANDLE WINAPI CopyImage(HANDLE h, UINT type, int cx, int cy, UINT flags);
/* Copies the two bitmaps, so the caller still owns and deletes the originals. */
WINUSERAPI HICON WINAPI CreateIconIndirect(PICONINFO piconinfo);
/* Creates new bitmaps for the mask and the colour. Both must be deleted after use, or each call
   leaks two objects. */
WINUSERAPI BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo);
WINUSERAPI HICON WINAPI CopyIcon(HICON hIcon);
WINUSERAPI BOOL WINAPI DestroyIcon(HICON hIcon);
WINUSERAPI BOOL WINAPI DestroyCursor(HCURSOR hCursor);
WINUSERAPI BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
WINUSERAPI BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                                  HBRUSH hbrFlickerFreeDraw, UINT diFlags);

/* Scroll bars. */
#define SB_HORZ 0
/* Three number sets share the SB_ prefix: which bar, 0 to 3, and then the scroll requests, 0 to 8,
   in which the vertical and horizontal names share values. The function or message tells which set
   applies. */
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
/* The position in the message has 16 bits, so beyond 65535 it wraps. Read nTrackPos with
   GetScrollInfo and SIF_TRACKPOS for the full value while dragging. */
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003
#define ESB_DISABLE_LEFT 0x0001
#define ESB_DISABLE_RIGHT 0x0002
#define ESB_DISABLE_UP 0x0001
#define ESB_DISABLE_DOWN 0x0002
#define ESB_DISABLE_LTUP ESB_DISABLE_LEFT
#define ESB_DISABLE_RTDN ESB_DISABLE_RIGHT
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
/* Adds up to 0x17 and leaves out SIF_DISABLENOSCROLL, 0x08, which is an instruction for setting
   and not a field. */
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_GETRANGE 0x00E3
#define SBM_ENABLE_ARROWS 0x00E4
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA

typedef struct tagSCROLLINFO {
  UINT cbSize;
  /* Names the fields that count. When setting, fields without their bit keep the bar's present
     values, so a position can be updated without repeating the range. */
  UINT fMask;
  int nMin;
  int nMax;
  /* The page reduces the highest reachable position to nMax - nPage + 1: with 0 to 99 and a page
     of 10 that is 90. If the page covers the whole range, the bar has nothing to scroll and is
     hidden or disabled. */
  UINT nPage;
  int nPos;
  int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO *LPCSCROLLINFO;

/* Returns the position after it was forced into range, so scroll the content by this value and not
   by the one requested. */
WINUSERAPI int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
WINUSERAPI BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
WINUSERAPI int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
WINUSERAPI int WINAPI GetScrollPos(HWND hWnd, int nBar);
/* Equal minimum and maximum hide a window's standard scroll bar. */
WINUSERAPI BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
WINUSERAPI BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
WINUSERAPI BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
WINUSERAPI BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);

/* Hit-test codes (WM_NCHITTEST). */
#define HTERROR (-2)
/* Passes the hit on to the window below, provided that it belongs to the same thread. */
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
/* Returning this for a point in the client area lets the user drag the window by it, at the cost
   of normal client clicks there. */
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
/* The codes 10 to 17 are the sizing borders and corners; returning one of them starts a resize in
   that direction. */
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTREDUCE HTMINBUTTON
#define HTZOOM HTMAXBUTTON
#define HTCLOSE 20
#define HTHELP 21

#ifdef UNICODE
/* The icon, bitmap and text calls follow UNICODE, but DrawEdge, DrawIconEx and the scroll
   functions take no text and need no entry here. */
#define DrawText DrawTextW
#define DrawTextEx DrawTextExW
#define LoadIcon LoadIconW
#define LoadBitmap LoadBitmapW
#define LoadImage LoadImageW
#else
#define DrawText DrawTextA
#define DrawTextEx DrawTextExA
#define LoadIcon LoadIconA
#define LoadBitmap LoadBitmapA
#define LoadImage LoadImageA
#endif

QUIV_EXTERN_C_END
#endif /* RC_INVOKED */
/* ---- end of drawing ---- */

#endif
