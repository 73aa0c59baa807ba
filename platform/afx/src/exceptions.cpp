// The exception classes and the AfxThrow functions.
#include <afx.h>

// Throws the framework's exceptions as heap objects and gives them their texts. Whoever catches
// one and does not throw it on must call Delete, which respects m_bAutoDelete. ReportError asks
// GetErrorMessage for the text and falls back on a string resource or a general sentence.
inline namespace QUIV_AFX_BUILD {

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)

namespace {

// The help context is zeroed before the buffer is checked, so it is set even when FALSE comes
// back. A long text is cut and still terminated: "Out of memory." in a buffer of 4 gives "Out".
BOOL CopyMessage(LPCTSTR lpszMessage, LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError == nullptr || nMaxError == 0) return FALSE;
  lstrcpyn(lpszError, lpszMessage, static_cast<int>(nMaxError));
  return TRUE;
}

}  // namespace

void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

// The base class has no text; it empties the buffer and returns FALSE, which sends ReportError to
// its fallback.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError && nMaxError) *lpszError = 0;
  return FALSE;
}

int CException::ReportError(UINT nType, UINT nMessage) {
  TCHAR szMessage[512];
  if (!GetErrorMessage(szMessage, sizeof szMessage / sizeof szMessage[0])) {
    CString strMessage;
    // An nMessage of 0 and a string that cannot be loaded both end in the general sentence.
    if (nMessage == 0 || !strMessage.LoadString(nMessage)) strMessage = _T("An unsupported operation was attempted.");
    lstrcpyn(szMessage, strMessage, sizeof szMessage / sizeof szMessage[0]);
  }
  return MessageBox(nullptr, szMessage, nullptr, nType);
}

BOOL CMemoryException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  return CopyMessage(_T("Out of memory."), lpszError, nMaxError, pnHelpContext);
}

BOOL CNotSupportedException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  return CopyMessage(_T("An unsupported operation was attempted."), lpszError, nMaxError, pnHelpContext);
}

BOOL CResourceException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  return CopyMessage(_T("A required resource was unavailable."), lpszError, nMaxError, pnHelpContext);
}

void AFXAPI AfxThrowMemoryException() { throw new CMemoryException; }

void AFXAPI AfxThrowNotSupportedException() { throw new CNotSupportedException; }

void AFXAPI AfxThrowResourceException() { throw new CResourceException; }

void AFXAPI AfxThrowUserException() { throw new CUserException; }

}  // namespace QUIV_AFX_BUILD
