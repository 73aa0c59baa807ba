/* The class library's core: CObject and run-time class information,
   exceptions with the TRY/CATCH macros, CString, diagnostics and the
   module's instance and resource handles.

   The library comes in two builds, as the class library always did: one
   for programs built with _UNICODE (CString holds WCHAR) and one for the
   others (CString holds char). Each build's classes live in an inline
   namespace of their own, so a program linked with the other build fails
   to link instead of running on the wrong string layout. */
#ifndef QUIV_AFX_H
#define QUIV_AFX_H

#include <windows.h>
#include <tchar.h>

#include <stdarg.h>
#include <stddef.h>

#if defined(UNICODE) != defined(_UNICODE)
#error "UNICODE and _UNICODE go together"
#endif

#ifdef _UNICODE
#define QUIV_AFX_BUILD AfxUnicodeBuild
#else
#define QUIV_AFX_BUILD AfxAnsiBuild
#endif

#ifndef PASCAL
#define PASCAL
#endif
#define AFXAPI
#define AFX_CDECL

/* ---- Diagnostics ----
   A failed ASSERT in a debug build writes "Assertion failed: FILE(LINE)"
   to the debugger and goes on, as answering "Ignore" does; release builds
   do not evaluate the expression. VERIFY always evaluates it. */
void AFXAPI AfxAssertFailedLine(LPCSTR lpszFileName, int nLine);
void AFX_CDECL AfxTrace(LPCTSTR lpszFormat, ...);

#ifdef _DEBUG
#define ASSERT(f) ((f) ? (void)0 : AfxAssertFailedLine(__FILE__, __LINE__))
#define VERIFY(f) ASSERT(f)
#define TRACE AfxTrace
#else
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define TRACE 1 ? (void)0 : AfxTrace
#endif
#define TRACE0(sz) TRACE(_T("%s"), _T(sz))
#define TRACE1(sz, p1) TRACE(_T(sz), p1)
#define TRACE2(sz, p1, p2) TRACE(_T(sz), p1, p2)
#define TRACE3(sz, p1, p2, p3) TRACE(_T(sz), p1, p2, p3)
#define ASSERT_VALID(pOb) ASSERT((pOb) != NULL)
#define ASSERT_KINDOF(class_name, object) ASSERT((object)->IsKindOf(RUNTIME_CLASS(class_name)))
#define DEBUG_NEW new

inline namespace QUIV_AFX_BUILD {

class CObject;

/* ---- Run-time class information ---- */
struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;                         /* 0xFFFF: not serialisable */
  CObject *(PASCAL *m_pfnCreateObject)(); /* NULL: not dynamically creatable */
  CRuntimeClass *m_pBaseClass;

  /* A new object of the class, or NULL when it is not DYNCREATE. */
  CObject *CreateObject();
  BOOL IsDerivedFrom(const CRuntimeClass *pBaseClass) const;
};

#define RUNTIME_CLASS(class_name) ((CRuntimeClass *)(&class_name::class##class_name))

#define DECLARE_DYNAMIC(class_name)             \
 public:                                        \
  static const CRuntimeClass class##class_name; \
  virtual CRuntimeClass *GetRuntimeClass() const;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject *PASCAL CreateObject();

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                                   \
  const CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class class_name), wSchema, pfnNew, \
                                                       RUNTIME_CLASS(base_class_name)};                        \
  CRuntimeClass *class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, NULL)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                \
  CObject *PASCAL class_name::CreateObject() { return new class_name; } \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

/* ---- CObject ---- */
class CObject {
 public:
  static const CRuntimeClass classCObject;
  virtual CRuntimeClass *GetRuntimeClass() const;
  virtual ~CObject() = default;

  BOOL IsKindOf(const CRuntimeClass *pClass) const;
  virtual void AssertValid() const {}

 protected:
  CObject() = default;

 private:
  /* Objects of the library are not copied unless a class says so. */
  CObject(const CObject &) = delete;
  CObject &operator=(const CObject &) = delete;
};

/* ---- CString ----
   A string of TCHAR that is never NULL: an empty string is "". */
class CString {
 public:
  CString();
  CString(const CString &stringSrc);
  CString(CString &&stringSrc) noexcept;
  CString(TCHAR ch, int nRepeat = 1);
  CString(LPCSTR lpsz);
  CString(LPCWSTR lpsz);
  CString(LPCTSTR lpch, int nLength);
  ~CString();

  int GetLength() const { return m_nLength; }
  BOOL IsEmpty() const { return m_nLength == 0; }
  void Empty();
  TCHAR GetAt(int nIndex) const;
  TCHAR operator[](int nIndex) const { return GetAt(nIndex); }
  void SetAt(int nIndex, TCHAR ch);
  operator LPCTSTR() const { return m_pchData; }

  const CString &operator=(const CString &stringSrc);
  const CString &operator=(CString &&stringSrc) noexcept;
  const CString &operator=(TCHAR ch);
  const CString &operator=(LPCSTR lpsz);
  const CString &operator=(LPCWSTR lpsz);
  const CString &operator+=(const CString &string);
  const CString &operator+=(TCHAR ch);
  const CString &operator+=(LPCTSTR lpsz);

  friend CString AFXAPI operator+(const CString &string1, const CString &string2);
  friend CString AFXAPI operator+(const CString &string, TCHAR ch);
  friend CString AFXAPI operator+(TCHAR ch, const CString &string);
  friend CString AFXAPI operator+(const CString &string, LPCTSTR lpsz);
  friend CString AFXAPI operator+(LPCTSTR lpsz, const CString &string);

  /* Ordinal comparison, character by character (_tcscmp), the same
     without case (_tcsicmp), and the C locale's collation, which is the
     ordinal one. */
  int Compare(LPCTSTR lpsz) const;
  int CompareNoCase(LPCTSTR lpsz) const;
  int Collate(LPCTSTR lpsz) const;

  /* Positions and counts past either end are held to the string. */
  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;
  CString SpanIncluding(LPCTSTR lpszCharSet) const;
  CString SpanExcluding(LPCTSTR lpszCharSet) const;

  void MakeUpper();
  void MakeLower();
  void MakeReverse();
  /* The number of replacements or removals made. */
  int Replace(TCHAR chOld, TCHAR chNew);
  int Replace(LPCTSTR lpszOld, LPCTSTR lpszNew);
  int Remove(TCHAR chRemove);
  /* The new length. */
  int Insert(int nIndex, TCHAR ch);
  int Insert(int nIndex, LPCTSTR pstr);
  int Delete(int nIndex, int nCount = 1);

  /* Without an argument: white space (space, tab, CR, LF, VT, FF). */
  void TrimLeft();
  void TrimLeft(TCHAR chTarget);
  void TrimLeft(LPCTSTR lpszTargets);
  void TrimRight();
  void TrimRight(TCHAR chTarget);
  void TrimRight(LPCTSTR lpszTargets);

  /* Zero-based positions, -1 when not found. */
  int Find(TCHAR ch) const { return Find(ch, 0); }
  int Find(TCHAR ch, int nStart) const;
  int Find(LPCTSTR lpszSub) const { return Find(lpszSub, 0); }
  int Find(LPCTSTR lpszSub, int nStart) const;
  int ReverseFind(TCHAR ch) const;
  int FindOneOf(LPCTSTR lpszCharSet) const;

  /* printf formatting with the runtime's rules; the arguments must be
     what the format says (a CString goes as (LPCTSTR)). */
  void AFX_CDECL Format(LPCTSTR lpszFormat, ...);
  void AFX_CDECL Format(UINT nFormatID, ...);
  void FormatV(LPCTSTR lpszFormat, va_list argList);
  /* FormatMessage's %1 .. %99 inserts. */
  void AFX_CDECL FormatMessage(LPCTSTR lpszFormat, ...);
  void AFX_CDECL FormatMessage(UINT nFormatID, ...);

  /* The string resource nID of the module AfxGetResourceHandle names;
     FALSE, and the string empty, when there is none. */
  BOOL LoadString(UINT nID);

  /* A buffer of at least nMinBufLength characters (plus a terminator)
     holding the string; ReleaseBuffer(-1) takes the length up to the
     first NUL, ReleaseBuffer(n) sets it to n. */
  LPTSTR GetBuffer(int nMinBufLength);
  void ReleaseBuffer(int nNewLength = -1);
  LPTSTR GetBufferSetLength(int nNewLength);
  void FreeExtra();
  LPTSTR LockBuffer();
  void UnlockBuffer();

 private:
  void Assign(LPCTSTR lpch, int nLength);
  void AssignOther(const void *lpsz, bool bWide);
  void Reserve(int nLength);
  void SetLength(int nLength);
  void AppendChars(LPCTSTR lpch, int nLength);
  void FormatMessageV(LPCTSTR lpszFormat, va_list *pArgList);

  TCHAR *m_pchData;   /* always NUL-terminated */
  int m_nLength;      /* characters before the terminator */
  int m_nAllocLength; /* characters the buffer holds besides the terminator */
};

bool AFXAPI operator==(const CString &s1, const CString &s2);
bool AFXAPI operator==(const CString &s1, LPCTSTR s2);
bool AFXAPI operator==(LPCTSTR s1, const CString &s2);
bool AFXAPI operator!=(const CString &s1, const CString &s2);
bool AFXAPI operator!=(const CString &s1, LPCTSTR s2);
bool AFXAPI operator!=(LPCTSTR s1, const CString &s2);
bool AFXAPI operator<(const CString &s1, const CString &s2);
bool AFXAPI operator<(const CString &s1, LPCTSTR s2);
bool AFXAPI operator<(LPCTSTR s1, const CString &s2);
bool AFXAPI operator>(const CString &s1, const CString &s2);
bool AFXAPI operator>(const CString &s1, LPCTSTR s2);
bool AFXAPI operator>(LPCTSTR s1, const CString &s2);
bool AFXAPI operator<=(const CString &s1, const CString &s2);
bool AFXAPI operator<=(const CString &s1, LPCTSTR s2);
bool AFXAPI operator<=(LPCTSTR s1, const CString &s2);
bool AFXAPI operator>=(const CString &s1, const CString &s2);
bool AFXAPI operator>=(const CString &s1, LPCTSTR s2);
bool AFXAPI operator>=(LPCTSTR s1, const CString &s2);

/* ---- Exceptions ----
   Exceptions are thrown as pointers to objects made with new. The handler
   that catches one in CATCH deletes it when its END_CATCH is reached,
   unless it passed it on with THROW_LAST. */
class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
  /* Deletes the exception if it was made with new (m_bAutoDelete). */
  void Delete();
  /* The message for the exception; FALSE when it has none. */
  virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL);
  /* Shows the message in a message box; nMessage is a string resource
     used when the exception has no message of its own. */
  virtual int ReportError(UINT nType = MB_OK, UINT nMessage = 0);

  BOOL m_bAutoDelete;
};

class CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  CMemoryException() = default;
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) override;
};

class CNotSupportedException : public CException {
  DECLARE_DYNAMIC(CNotSupportedException)
 public:
  CNotSupportedException() = default;
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) override;
};

class CResourceException : public CException {
  DECLARE_DYNAMIC(CResourceException)
 public:
  CResourceException() = default;
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) override;
};

/* Thrown to stop an operation after the user has been told why. */
class CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
 public:
  CUserException() = default;
};

[[noreturn]] void AFXAPI AfxThrowMemoryException();
[[noreturn]] void AFXAPI AfxThrowNotSupportedException();
[[noreturn]] void AFXAPI AfxThrowResourceException();
[[noreturn]] void AFXAPI AfxThrowUserException();

/* What a TRY block holds: the exception its handler caught, deleted when
   the handler ends unless THROW_LAST passed it on. */
struct AFX_EXCEPTION_LINK {
  CException *m_pException = nullptr;
  AFX_EXCEPTION_LINK() = default;
  AFX_EXCEPTION_LINK(const AFX_EXCEPTION_LINK &) = delete;
  AFX_EXCEPTION_LINK &operator=(const AFX_EXCEPTION_LINK &) = delete;
  ~AFX_EXCEPTION_LINK() {
    if (m_pException) m_pException->Delete();
  }
};

}  // namespace QUIV_AFX_BUILD

#define TRY                               \
  {                                       \
    AFX_EXCEPTION_LINK _afxExceptionLink; \
    try {
#define CATCH(class_name, e) \
  }                          \
  catch (class_name * e) {   \
    _afxExceptionLink.m_pException = e;
#define AND_CATCH(class_name, e) CATCH(class_name, e)
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) CATCH(CException, e)
#define END_CATCH \
  }               \
  }
#define END_CATCH_ALL END_CATCH
#define THROW(e) throw e
#define THROW_LAST()                          \
  do {                                        \
    _afxExceptionLink.m_pException = nullptr; \
    throw;                                    \
  } while (0)

/* ---- The module ----
   The instance is the program's module unless AfxSetInstanceHandle was
   told otherwise (a DLL of the library does in its DllMain); resources
   come from the instance unless AfxSetResourceHandle names another
   module (a resource-only language DLL). */
HINSTANCE AFXAPI AfxGetInstanceHandle();
void AFXAPI AfxSetInstanceHandle(HINSTANCE hInstance);
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);

#endif
