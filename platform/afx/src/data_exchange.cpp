// Dialog data exchange: members to controls and back, with the checks
// that tell the user what is wrong and keep the dialog open.
#include <afxwin.h>

#include <errno.h>
#include <float.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "thread_state.h"

// Moves values between a dialog's members and its controls, in the direction m_bSaveAndValidate
// gives, and ends the whole exchange at the first bad value. UpdateData makes a CDataExchange and
// calls DoDataExchange, where the DDX functions copy and the DDV functions check. PrepareCtrl and
// PrepareEditCtrl remember the control last used so that Fail can give it the focus; a DDV call
// therefore belongs right after the DDX call for its control. Fail throws a CUserException, which
// UpdateData turns into FALSE, and members already saved by then keep their new values.
inline namespace QUIV_AFX_BUILD {

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  // Controls changed by the exchange notify nobody.
  AfxThreadState &state = AfxGetThreadState();
  // The old value is kept so that an UpdateData run inside another one puts the outer lockout
  // back.
  HWND hWndOldLockout = state.hLockoutNotifyWindow;
  state.hLockoutNotifyWindow = m_hWnd;
  // Becomes TRUE only once DoDataExchange has returned, so a user exception leaves it FALSE.
  BOOL bOK = FALSE;
  try {
    DoDataExchange(&dx);
    bOK = TRUE;
  } catch (CUserException *e) {
    e->Delete();  // the user has been told
  }
  state.hLockoutNotifyWindow = hWndOldLockout;
  return bOK;
}

CDataExchange::CDataExchange(CWnd *pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_hWndLastControl(NULL), m_bEditLastControl(FALSE) {}

// An ID without a control throws CNotSupportedException, which the catch in UpdateData does not
// take: the code and the dialog template disagree, and no input can mend that.
HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND hWndCtrl = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  if (hWndCtrl == NULL) {
    TRACE(_T("Error: no data exchange control with ID 0x%04X.\n"), nIDC);
    AfxThrowNotSupportedException();
  }
  m_hWndLastControl = hWndCtrl;
  // Cleared for each control, or one that follows an edit would be treated as an edit by Fail and
  // DDV_MaxChars.
  m_bEditLastControl = FALSE;
  return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND hWndCtrl = PrepareCtrl(nIDC);
  // Must come after PrepareCtrl, which clears the flag.
  m_bEditLastControl = TRUE;
  return hWndCtrl;
}

// Throws in both directions and so never returns. The callers rely on this: the assignments after
// their Fail calls are not reached with a bad value.
void CDataExchange::Fail() {
  if (!m_bSaveAndValidate) {
    // Members out of range when filling the controls: the program's
    // mistake, nothing the user can mend.
    TRACE(_T("Warning: CDataExchange::Fail called when not validating.\n"));
  } else if (m_hWndLastControl != NULL) {
    // An edit also gets its whole text selected, so that typing replaces the wrong entry.
    if (m_bEditLastControl) {
      ::SetFocus(m_hWndLastControl);
      ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
    } else {
      ::SetFocus(m_hWndLastControl);
    }
  }
  AfxThrowUserException();
}

namespace {

CString WindowText(HWND hWnd) {
  CString text;
  // The length leaves out the terminator: for five characters the buffer is asked for 5 and
  // GetWindowText is told 6.
  int nLength = ::GetWindowTextLength(hWnd);
  ::GetWindowText(hWnd, text.GetBuffer(nLength), nLength + 1);
  text.ReleaseBuffer();
  return text;
}

// Sets a control's text only when it differs, so that an unchanged edit
// keeps its selection and sends no EN_CHANGE.
void SetWindowTextIfChanged(HWND hWnd, LPCTSTR lpszNew) {
  if (WindowText(hWnd) != lpszNew) ::SetWindowText(hWnd, lpszNew);
}

// Brings the text to plain ASCII for the C parsing functions. A character outside ASCII becomes
// one at which the number stops, so the parsers turn the text down instead of skipping the
// character.
std::string Narrow(const CString &text) {
  std::string narrow;
  for (int i = 0; i < text.GetLength(); ++i) {
    // The mask undoes sign extension: a signed char 0xE9 widens to 0xFFFFFFE9 and comes back to
    // 0xE9.
    unsigned ch = (unsigned)text[i] & (sizeof(TCHAR) == 1 ? 0xFFu : 0xFFFFu);
    narrow += ch < 0x80 ? (char)ch : '\x7F';  // never a digit
  }
  return narrow;
}

// The number the text holds, blanks around it allowed; false for
// anything else, a number past the type's range included.
bool ParseSigned(const CString &text, long long minVal, long long maxVal, long long *pValue) {
  std::string narrow = Narrow(text);
  const char *start = narrow.c_str();
  char *end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make a
  // good number fail.
  errno = 0;
  long long value = strtoll(start, &end, 10);
  // No digits at all, as in an empty or blank text, leaves end at start.
  if (end == start || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Only the end of the text may follow the number and its blanks: "42 " gives 42, "42x" fails,
  // and "40000" fails for a short, whose maximum is 32767. *pValue is not written on failure.
  if (*end != 0 || value < minVal || value > maxVal) return false;
  *pValue = value;
  return true;
}

bool ParseUnsigned(const CString &text, unsigned long long maxVal, unsigned long long *pValue) {
  std::string narrow = Narrow(text);
  const char *start = narrow.c_str();
  while (*start == ' ' || *start == '\t') ++start;
  // strtoull accepts a minus and wraps the result, so "-18446744073709551615" would come out as 1
  // and pass the range check.
  if (*start == '-') return false;
  char *end = nullptr;
  errno = 0;
  unsigned long long value = strtoull(start, &end, 10);
  if (end == start || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // For a BYTE maxVal is 255, so "255" passes and "256" does not.
  if (*end != 0 || value > maxVal) return false;
  *pValue = value;
  return true;
}

template <class Integer>
void ExchangeSigned(CDataExchange *pDX, int nIDC, Integer &value, long long minVal, long long maxVal) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    long long parsed = 0;
    if (!ParseSigned(WindowText(hWndCtrl), minVal, maxVal, &parsed)) {
      AfxMessageBox(_T("Please enter an integer."), MB_OK | MB_ICONEXCLAMATION);
      pDX->Fail();
    }
    // The cast loses nothing, since ParseSigned has held the number to the limits of the type that
    // DDX_Text passes in.
    value = (Integer)parsed;
  } else {
    CString text;
    // Widening to long long lets one format serve int, long and short.
    text.Format(_T("%lld"), (long long)value);
    SetWindowTextIfChanged(hWndCtrl, text);
  }
}

template <class Integer>
void ExchangeUnsigned(CDataExchange *pDX, int nIDC, Integer &value, unsigned long long maxVal) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    unsigned long long parsed = 0;
    if (!ParseUnsigned(WindowText(hWndCtrl), maxVal, &parsed)) {
      AfxMessageBox(_T("Please enter a positive integer."), MB_OK | MB_ICONEXCLAMATION);
      pDX->Fail();
    }
    value = (Integer)parsed;
  } else {
    CString text;
    // Widened so that a BYTE is written as a number, not as a character.
    text.Format(_T("%llu"), (unsigned long long)value);
    SetWindowTextIfChanged(hWndCtrl, text);
  }
}

void FailRange(CDataExchange *pDX, LPCTSTR lpszMin, LPCTSTR lpszMax) {
  // When filling the controls this throws at once, so the message below is shown only for what the
  // user typed.
  if (!pDX->m_bSaveAndValidate) pDX->Fail();
  CString prompt;
  // The inserts %1 and %2 take strings, which is why CheckRange formats the bounds beforehand.
  prompt.FormatMessage(_T("Please enter an integer between %1 and %2."), lpszMin, lpszMax);
  AfxMessageBox(prompt, MB_OK | MB_ICONEXCLAMATION);
  pDX->Fail();
}

// Both bounds are allowed values: with 1 and 10, 10 passes and 11 brings up "between 1 and 10".
// lpszFormat must fit Number exactly, because the bounds go through variable arguments unchecked.
template <class Number>
void CheckRange(CDataExchange *pDX, Number value, Number minVal, Number maxVal, LPCTSTR lpszFormat) {
  if (value >= minVal && value <= maxVal) return;
  CString strMin, strMax;
  strMin.Format(lpszFormat, minVal);
  strMax.Format(lpszFormat, maxVal);
  FailRange(pDX, strMin, strMax);
}

}  // namespace

void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, int &value) { ExchangeSigned(pDX, nIDC, value, INT_MIN, INT_MAX); }
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, long &value) { ExchangeSigned(pDX, nIDC, value, LONG_MIN, LONG_MAX); }
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, short &value) { ExchangeSigned(pDX, nIDC, value, SHRT_MIN, SHRT_MAX); }
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, UINT &value) { ExchangeUnsigned(pDX, nIDC, value, UINT_MAX); }
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, BYTE &value) { ExchangeUnsigned(pDX, nIDC, value, 255); }

void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, double &value) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    std::string narrow = Narrow(WindowText(hWndCtrl));
    const char *start = narrow.c_str();
    char *end = nullptr;
    double parsed = strtod(start, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (end == start || *end != 0) {
      AfxMessageBox(_T("Please enter a number."), MB_OK | MB_ICONEXCLAMATION);
      pDX->Fail();
    }
    value = parsed;
  } else {
    CString text;
    // DBL_DIG is 15 significant digits, so 0.1 shows as 0.1 and not with a tail of rounding
    // digits. A value that needs more digits comes back rounded when the text is saved.
    text.Format(_T("%.*g"), DBL_DIG, value);
    SetWindowTextIfChanged(hWndCtrl, text);
  }
}

void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, CString &value) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = WindowText(hWndCtrl);
  else
    SetWindowTextIfChanged(hWndCtrl, value);
}

// nMaxLen counts the terminator: with 10, at most nine characters are saved and a longer text is
// cut.
void AFXAPI DDX_Text(CDataExchange *pDX, int nIDC, LPTSTR value, int nMaxLen) {
  HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    ::GetWindowText(hWndCtrl, value, nMaxLen);
  else
    SetWindowTextIfChanged(hWndCtrl, value);
}

// The member takes the button's state as a number: 0 unchecked, 1 checked, and 2 for the third
// state of a three-state button.
void AFXAPI DDX_Check(CDataExchange *pDX, int nIDC, int &value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = (int)::SendMessage(hWndCtrl, BM_GETCHECK, 0, 0);
  else
    ::SendMessage(hWndCtrl, BM_SETCHECK, (WPARAM)value, 0);
}

// The member is the checked button's place in its group, counted from 0, or -1 when none is
// checked. Filling with -1 clears every button of the group, as no place equals it.
void AFXAPI DDX_Radio(CDataExchange *pDX, int nIDC, int &value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  // The group runs from nIDC's button to the next WS_GROUP.
  if (pDX->m_bSaveAndValidate) value = -1;
  int iButton = 0;
  // The test comes last because the group's first button normally has WS_GROUP itself and would
  // end the loop before it began.
  do {
    if (::SendMessage(hWndCtrl, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
      if (pDX->m_bSaveAndValidate) {
        if (::SendMessage(hWndCtrl, BM_GETCHECK, 0, 0) != 0) value = iButton;
      } else {
        ::SendMessage(hWndCtrl, BM_SETCHECK, iButton == value, 0);
      }
      // Only radio buttons count; a label standing between them takes no number.
      iButton++;
    }
    hWndCtrl = ::GetWindow(hWndCtrl, GW_HWNDNEXT);
  } while (hWndCtrl != NULL && !(::GetWindowLong(hWndCtrl, GWL_STYLE) & WS_GROUP));
}

// With nothing selected the index is saved as -1, and filling with -1 clears the selection.
void AFXAPI DDX_CBIndex(CDataExchange *pDX, int nIDC, int &index) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = (int)::SendMessage(hWndCtrl, CB_GETCURSEL, 0, 0);
  else
    ::SendMessage(hWndCtrl, CB_SETCURSEL, (WPARAM)index, 0);
}

namespace {

// Serves both string exchanges, which differ in nFind. CB_SELECTSTRING matches the start of an
// item, so "Re" can pick "Red"; CB_FINDSTRINGEXACT wants the whole text. Both ignore case.
void ExchangeComboString(CDataExchange *pDX, int nIDC, CString &value, UINT nFind) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  DWORD dwStyle = (DWORD)::GetWindowLong(hWndCtrl, GWL_STYLE);
  // The low two bits hold the combo box's kind; a drop-down list is the one without an edit, so
  // its text can only be one of its items.
  bool bList = (dwStyle & 0x3) == CBS_DROPDOWNLIST;
  if (pDX->m_bSaveAndValidate) {
    // A list's choice is its selected item; an edit's is its text.
    int nIndex = bList ? (int)::SendMessage(hWndCtrl, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (nIndex != CB_ERR) {
      int nLength = (int)::SendMessage(hWndCtrl, CB_GETLBTEXTLEN, nIndex, 0);
      ::SendMessage(hWndCtrl, CB_GETLBTEXT, nIndex, (LPARAM)value.GetBuffer(nLength));
      value.ReleaseBuffer();
    } else if (bList) {
      value.Empty();
    } else {
      value = WindowText(hWndCtrl);
    }
  } else {
    // Starting from -1 searches the list from its first item.
    int nIndex = (int)::SendMessage(hWndCtrl, nFind, (WPARAM)-1, (LPARAM)(LPCTSTR)value);
    // CB_FINDSTRINGEXACT finds without selecting, so the selection is made here. Without a match
    // an edit shows the text as it is, while a drop-down list keeps its present selection.
    if (nIndex != CB_ERR)
      ::SendMessage(hWndCtrl, CB_SETCURSEL, nIndex, 0);
    else if (!bList)
      ::SetWindowText(hWndCtrl, value);
  }
}

}  // namespace

void AFXAPI DDX_CBString(CDataExchange *pDX, int nIDC, CString &value) { ExchangeComboString(pDX, nIDC, value, CB_SELECTSTRING); }

void AFXAPI DDX_CBStringExact(CDataExchange *pDX, int nIDC, CString &value) {
  ExchangeComboString(pDX, nIDC, value, CB_FINDSTRINGEXACT);
}

void AFXAPI DDX_LBIndex(CDataExchange *pDX, int nIDC, int &index) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = (int)::SendMessage(hWndCtrl, LB_GETCURSEL, 0, 0);
  else
    ::SendMessage(hWndCtrl, LB_SETCURSEL, (WPARAM)index, 0);
}

void AFXAPI DDX_LBString(CDataExchange *pDX, int nIDC, CString &value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    int nIndex = (int)::SendMessage(hWndCtrl, LB_GETCURSEL, 0, 0);
    // No selection saves an empty string.
    if (nIndex == LB_ERR) {
      value.Empty();
      return;
    }
    int nLength = (int)::SendMessage(hWndCtrl, LB_GETTEXTLEN, nIndex, 0);
    ::SendMessage(hWndCtrl, LB_GETTEXT, nIndex, (LPARAM)value.GetBuffer(nLength));
    value.ReleaseBuffer();
  } else {
    ::SendMessage(hWndCtrl, LB_SELECTSTRING, (WPARAM)-1, (LPARAM)(LPCTSTR)value);
  }
}

void AFXAPI DDX_Scroll(CDataExchange *pDX, int nIDC, int &value) {
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = ::GetScrollPos(hWndCtrl, SB_CTL);
  else
    ::SetScrollPos(hWndCtrl, SB_CTL, value, TRUE);
}

// Does its work at the first exchange in either direction. Once the object has a window it returns
// before PrepareCtrl, so the last control stays the one set earlier.
void AFXAPI DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl) {
  if (rControl.m_hWnd != NULL) return;  // subclassed the first time
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(hWndCtrl)) AfxThrowNotSupportedException();
}

void AFXAPI DDV_MinMaxInt(CDataExchange *pDX, int value, int minVal, int maxVal) {
  CheckRange(pDX, value, minVal, maxVal, _T("%d"));
}
void AFXAPI DDV_MinMaxUInt(CDataExchange *pDX, UINT value, UINT minVal, UINT maxVal) {
  CheckRange(pDX, value, minVal, maxVal, _T("%u"));
}
void AFXAPI DDV_MinMaxLong(CDataExchange *pDX, long value, long minVal, long maxVal) {
  CheckRange(pDX, value, minVal, maxVal, _T("%ld"));
}
void AFXAPI DDV_MinMaxDWord(CDataExchange *pDX, DWORD value, DWORD minVal, DWORD maxVal) {
  CheckRange(pDX, (unsigned long)value, (unsigned long)minVal, (unsigned long)maxVal, _T("%lu"));
}
void AFXAPI DDV_MinMaxByte(CDataExchange *pDX, BYTE value, BYTE minVal, BYTE maxVal) {
  // Widened to UINT so that the type fits %u.
  CheckRange(pDX, (UINT)value, (UINT)minVal, (UINT)maxVal, _T("%u"));
}
void AFXAPI DDV_MinMaxDouble(CDataExchange *pDX, double const &value, double minVal, double maxVal) {
  // A NaN fails both comparisons and so counts as out of range.
  if (value >= minVal && value <= maxVal) return;
  CString strMin, strMax;
  strMin.Format(_T("%.*g"), DBL_DIG, minVal);
  strMax.Format(_T("%.*g"), DBL_DIG, maxVal);
  if (!pDX->m_bSaveAndValidate) pDX->Fail();
  CString prompt;
  prompt.FormatMessage(_T("Please enter a number between %1 and %2."), (LPCTSTR)strMin, (LPCTSTR)strMax);
  AfxMessageBox(prompt, MB_OK | MB_ICONEXCLAMATION);
  pDX->Fail();
}

// Filling limits what can be typed, provided the call before was for an edit; saving checks the
// length itself, because EM_LIMITTEXT does not hold back text set by the program.
void AFXAPI DDV_MaxChars(CDataExchange *pDX, CString const &value, int nChars) {
  if (!pDX->m_bSaveAndValidate) {
    // The edit holds no more than the member may.
    if (pDX->m_hWndLastControl != NULL && pDX->m_bEditLastControl) ::SendMessage(pDX->m_hWndLastControl, EM_LIMITTEXT, nChars, 0);
    return;
  }
  // Exactly nChars characters still pass.
  if (value.GetLength() > nChars) {
    CString count, prompt;
    count.Format(_T("%d"), nChars);
    prompt.FormatMessage(_T("Please enter no more than %1 characters."), (LPCTSTR)count);
    AfxMessageBox(prompt, MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
  }
}

}  // namespace QUIV_AFX_BUILD
