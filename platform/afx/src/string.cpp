// CString: a TCHAR string in a buffer of its own, never NULL.
#include <afx.h>

#include <algorithm>
#include <limits>
#include <new>
#include <string>

namespace {

// Gives each string a private buffer with its length and capacity, neither counting the
// terminator. A string without a buffer points at this shared zero, which must never be deleted or
// overwritten; hence the many tests against it. Reserve makes room, the characters are written,
// and SetLength ends them. Text of the build's width comes in through Assign and AppendChars,
// while AssignOther converts the other width and loads resource ids. Operations that rebuild the
// text, such as Replace, Insert and FormatV, fill a second string and move it in, so their
// arguments may point into this one.
TCHAR g_chNil = 0;

int Length(LPCTSTR lpsz) { return lpsz ? lstrlen(lpsz) : 0; }

bool IsWhiteSpace(TCHAR ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f'; }

// A null set holds no characters, so the answer is then false.
bool InSet(TCHAR ch, LPCTSTR lpszSet) {
  for (; lpszSet && *lpszSet; ++lpszSet)
    if (*lpszSet == ch) return true;
  return false;
}

// A string resource id passed where a string goes: MAKEINTRESOURCE(id).
bool IsResourceId(const void *lpsz) { return lpsz != nullptr && reinterpret_cast<ULONG_PTR>(lpsz) <= 0xFFFF; }

}  // namespace

inline namespace QUIV_AFX_BUILD {

CString::CString() : m_pchData(&g_chNil), m_nLength(0), m_nAllocLength(0) {}

CString::CString(const CString &stringSrc) : CString() { Assign(stringSrc.m_pchData, stringSrc.m_nLength); }

// Takes the buffer without copying and leaves the source empty but usable; without that both
// destructors would free it.
CString::CString(CString &&stringSrc) noexcept
    : m_pchData(stringSrc.m_pchData), m_nLength(stringSrc.m_nLength), m_nAllocLength(stringSrc.m_nAllocLength) {
  stringSrc.m_pchData = &g_chNil;
  stringSrc.m_nLength = stringSrc.m_nAllocLength = 0;
}

CString::CString(TCHAR ch, int nRepeat) : CString() {
  if (nRepeat <= 0) return;
  Reserve(nRepeat);
  std::fill(m_pchData, m_pchData + nRepeat, ch);
  SetLength(nRepeat);
}

// The flag tells AssignOther the width of the text, since it receives an untyped pointer.
CString::CString(LPCSTR lpsz) : CString() { AssignOther(lpsz, false); }

CString::CString(LPCWSTR lpsz) : CString() { AssignOther(lpsz, true); }

CString::CString(LPCTSTR lpch, int nLength) : CString() {
  if (lpch && nLength > 0) Assign(lpch, nLength);
}

CString::~CString() {
  if (m_pchData != &g_chNil) delete[] m_pchData;
}

// Frees the buffer, unlike SetLength(0), which keeps the capacity for later text.
void CString::Empty() {
  if (m_pchData != &g_chNil) delete[] m_pchData;
  m_pchData = &g_chNil;
  m_nLength = m_nAllocLength = 0;
}

TCHAR CString::GetAt(int nIndex) const {
  ASSERT(nIndex >= 0 && nIndex < m_nLength);
  // Outside debug builds an index out of range reads as 0; the terminator's own index counts as
  // out of range.
  return nIndex >= 0 && nIndex < m_nLength ? m_pchData[nIndex] : 0;
}

void CString::SetAt(int nIndex, TCHAR ch) {
  ASSERT(nIndex >= 0 && nIndex < m_nLength);
  if (nIndex >= 0 && nIndex < m_nLength) m_pchData[nIndex] = ch;
}

// The buffer holds at least nLength characters and a terminator; the
// characters there are kept.
void CString::Reserve(int nLength) {
  if (nLength <= m_nAllocLength) return;
  if (nLength < 0 || nLength >= std::numeric_limits<int>::max() - 1) AfxThrowMemoryException();
  TCHAR *pchNew = new (std::nothrow) TCHAR[static_cast<size_t>(nLength) + 1];
  if (pchNew == nullptr) AfxThrowMemoryException();
  // The + 1 takes the terminator along, which also works from the shared zero. The old buffer is
  // freed only after this, so an exception above leaves the string as it was.
  std::copy(m_pchData, m_pchData + m_nLength + 1, pchNew);
  if (m_pchData != &g_chNil) delete[] m_pchData;
  m_pchData = pchNew;
  m_nAllocLength = nLength;
}

// The caller must have reserved nLength characters. For a string still on the shared zero the only
// valid length is 0, and nothing is written.
void CString::SetLength(int nLength) {
  m_nLength = nLength;
  if (m_pchData != &g_chNil) m_pchData[nLength] = 0;
}

void CString::Assign(LPCTSTR lpch, int nLength) {
  if (nLength <= 0) {
    SetLength(0);
    return;
  }
  // The source may be this string's own buffer (s = s.Mid(...) goes
  // through a copy, but a pointer into it may come straight in).
  if (lpch >= m_pchData && lpch <= m_pchData + m_nLength) {
    CString copy(lpch, nLength);
    *this = std::move(copy);
    return;
  }
  Reserve(nLength);
  std::copy(lpch, lpch + nLength, m_pchData);
  SetLength(nLength);
}

// Tries in turn null, which empties the string, a resource id, text of the build's own width, and
// last a conversion through the ANSI code page.
void CString::AssignOther(const void *lpsz, bool bWide) {
  if (lpsz == nullptr) {
    SetLength(0);
    return;
  }
  // Values up to 0xFFFF are ids and not addresses, so this must come before anything reads through
  // the pointer.
  if (IsResourceId(lpsz)) {
    LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpsz)));
    return;
  }
#ifdef _UNICODE
  const bool bSameWidth = bWide;
#else
  const bool bSameWidth = !bWide;
#endif
  if (bSameWidth) {
    LPCTSTR lpszSame = static_cast<LPCTSTR>(lpsz);
    Assign(lpszSame, lstrlen(lpszSame));
    return;
  }
#ifdef _UNICODE
  LPCSTR lpszOther = static_cast<LPCSTR>(lpsz);
  int nLength = MultiByteToWideChar(CP_ACP, 0, lpszOther, -1, nullptr, 0);
  // With -1 the count includes the terminator: "abc" gives 4, so 3 is reserved and set as the
  // length. 0 is a failed conversion and 1 an empty text; both leave an empty string.
  if (nLength <= 1) {
    SetLength(0);
    return;
  }
  Reserve(nLength - 1);
  MultiByteToWideChar(CP_ACP, 0, lpszOther, -1, m_pchData, nLength);
#else
  LPCWSTR lpszOther = static_cast<LPCWSTR>(lpsz);
  int nLength = WideCharToMultiByte(CP_ACP, 0, lpszOther, -1, nullptr, 0, nullptr, nullptr);
  if (nLength <= 1) {
    SetLength(0);
    return;
  }
  Reserve(nLength - 1);
  WideCharToMultiByte(CP_ACP, 0, lpszOther, -1, m_pchData, nLength, nullptr, nullptr);
#endif
  SetLength(nLength - 1);
}

void CString::AppendChars(LPCTSTR lpch, int nLength) {
  // Also covers a null pointer from operator+=, for which Length gives 0.
  if (nLength <= 0) return;
  // Appending a string to itself comes here: growing would free the source, so it is copied out
  // first.
  if (lpch >= m_pchData && lpch <= m_pchData + m_nLength) {
    CString copy(lpch, nLength);
    AppendChars(copy.m_pchData, copy.m_nLength);
    return;
  }
  // Subtracts on the limit's side, since adding the two lengths first could overflow.
  if (nLength > std::numeric_limits<int>::max() - 2 - m_nLength) AfxThrowMemoryException();
  int nNewLength = m_nLength + nLength;
  // Grows by half at least, so that many small appends do not each copy the text: at a full 100,
  // one more character reserves 150. The first append to an empty string reserves just what it
  // needs.
  if (nNewLength > m_nAllocLength) Reserve(std::max(nNewLength, m_nAllocLength + m_nAllocLength / 2));
  std::copy(lpch, lpch + nLength, m_pchData + m_nLength);
  SetLength(nNewLength);
}

const CString &CString::operator=(const CString &stringSrc) {
  if (this != &stringSrc) Assign(stringSrc.m_pchData, stringSrc.m_nLength);
  return *this;
}

const CString &CString::operator=(CString &&stringSrc) noexcept {
  // Moving a string into itself would otherwise free the very buffer it is about to take.
  if (this == &stringSrc) return *this;
  if (m_pchData != &g_chNil) delete[] m_pchData;
  m_pchData = stringSrc.m_pchData;
  m_nLength = stringSrc.m_nLength;
  m_nAllocLength = stringSrc.m_nAllocLength;
  stringSrc.m_pchData = &g_chNil;
  stringSrc.m_nLength = stringSrc.m_nAllocLength = 0;
  return *this;
}

const CString &CString::operator=(TCHAR ch) {
  Assign(&ch, 1);
  return *this;
}

const CString &CString::operator=(LPCSTR lpsz) {
  AssignOther(lpsz, false);
  return *this;
}

const CString &CString::operator=(LPCWSTR lpsz) {
  AssignOther(lpsz, true);
  return *this;
}

const CString &CString::operator+=(const CString &string) {
  AppendChars(string.m_pchData, string.m_nLength);
  return *this;
}

const CString &CString::operator+=(TCHAR ch) {
  AppendChars(&ch, 1);
  return *this;
}

const CString &CString::operator+=(LPCTSTR lpsz) {
  AppendChars(lpsz, Length(lpsz));
  return *this;
}

CString AFXAPI operator+(const CString &string1, const CString &string2) {
  CString result(string1);
  result += string2;
  return result;
}

CString AFXAPI operator+(const CString &string, TCHAR ch) {
  CString result(string);
  result += ch;
  return result;
}

CString AFXAPI operator+(TCHAR ch, const CString &string) {
  CString result(ch);
  result += string;
  return result;
}

CString AFXAPI operator+(const CString &string, LPCTSTR lpsz) {
  CString result(string);
  result += lpsz;
  return result;
}

CString AFXAPI operator+(LPCTSTR lpsz, const CString &string) {
  CString result(lpsz, Length(lpsz));
  result += string;
  return result;
}

// Null compares as an empty string. The comparison stops at the first zero character, even if
// m_nLength counts more behind it.
int CString::Compare(LPCTSTR lpsz) const { return _tcscmp(m_pchData, lpsz ? lpsz : _T("")); }

int CString::CompareNoCase(LPCTSTR lpsz) const { return _tcsicmp(m_pchData, lpsz ? lpsz : _T("")); }

// Plain character order, the same as Compare; no locale is consulted.
int CString::Collate(LPCTSTR lpsz) const { return Compare(lpsz); }

bool AFXAPI operator==(const CString &s1, const CString &s2) { return s1.Compare(s2) == 0; }
bool AFXAPI operator==(const CString &s1, LPCTSTR s2) { return s1.Compare(s2) == 0; }
bool AFXAPI operator==(LPCTSTR s1, const CString &s2) { return s2.Compare(s1) == 0; }
bool AFXAPI operator!=(const CString &s1, const CString &s2) { return s1.Compare(s2) != 0; }
bool AFXAPI operator!=(const CString &s1, LPCTSTR s2) { return s1.Compare(s2) != 0; }
bool AFXAPI operator!=(LPCTSTR s1, const CString &s2) { return s2.Compare(s1) != 0; }
bool AFXAPI operator<(const CString &s1, const CString &s2) { return s1.Compare(s2) < 0; }
bool AFXAPI operator<(const CString &s1, LPCTSTR s2) { return s1.Compare(s2) < 0; }
// With the CString on the right the operands are swapped, so the test turns round: s1 < s2 exactly
// when s2 compares greater than s1.
bool AFXAPI operator<(LPCTSTR s1, const CString &s2) { return s2.Compare(s1) > 0; }
bool AFXAPI operator>(const CString &s1, const CString &s2) { return s1.Compare(s2) > 0; }
bool AFXAPI operator>(const CString &s1, LPCTSTR s2) { return s1.Compare(s2) > 0; }
bool AFXAPI operator>(LPCTSTR s1, const CString &s2) { return s2.Compare(s1) < 0; }
bool AFXAPI operator<=(const CString &s1, const CString &s2) { return s1.Compare(s2) <= 0; }
bool AFXAPI operator<=(const CString &s1, LPCTSTR s2) { return s1.Compare(s2) <= 0; }
bool AFXAPI operator<=(LPCTSTR s1, const CString &s2) { return s2.Compare(s1) >= 0; }
bool AFXAPI operator>=(const CString &s1, const CString &s2) { return s1.Compare(s2) >= 0; }
bool AFXAPI operator>=(const CString &s1, LPCTSTR s2) { return s1.Compare(s2) >= 0; }
bool AFXAPI operator>=(LPCTSTR s1, const CString &s2) { return s2.Compare(s1) <= 0; }

CString CString::Mid(int nFirst) const { return Mid(nFirst, m_nLength - std::max(nFirst, 0)); }

// Out-of-range arguments are pulled in and do not fail. The start is clamped first, since the
// count's limit depends on it: for "hello", Mid(3, 10) becomes 3 and 2 and gives "lo", and Mid(-2,
// 3) gives "hel".
CString CString::Mid(int nFirst, int nCount) const {
  nFirst = std::clamp(nFirst, 0, m_nLength);
  nCount = std::clamp(nCount, 0, m_nLength - nFirst);
  return CString(m_pchData + nFirst, nCount);
}

CString CString::Left(int nCount) const { return CString(m_pchData, std::clamp(nCount, 0, m_nLength)); }

CString CString::Right(int nCount) const {
  nCount = std::clamp(nCount, 0, m_nLength);
  return CString(m_pchData + m_nLength - nCount, nCount);
}

CString CString::SpanIncluding(LPCTSTR lpszCharSet) const {
  int n = 0;
  while (n < m_nLength && InSet(m_pchData[n], lpszCharSet)) ++n;
  return Left(n);
}

// Takes the leading run up to the first character of the set; a null or empty set gives the whole
// string.
CString CString::SpanExcluding(LPCTSTR lpszCharSet) const {
  int n = 0;
  while (n < m_nLength && !InSet(m_pchData[n], lpszCharSet)) ++n;
  return Left(n);
}

void CString::MakeUpper() {
  if (m_nLength) CharUpperBuff(m_pchData, static_cast<DWORD>(m_nLength));
}

void CString::MakeLower() {
  if (m_nLength) CharLowerBuff(m_pchData, static_cast<DWORD>(m_nLength));
}

void CString::MakeReverse() { std::reverse(m_pchData, m_pchData + m_nLength); }

int CString::Replace(TCHAR chOld, TCHAR chNew) {
  int nCount = 0;
  // Equal characters report 0 even where the character occurs.
  if (chOld == chNew) return 0;
  for (int i = 0; i < m_nLength; ++i) {
    if (m_pchData[i] != chOld) continue;
    m_pchData[i] = chNew;
    ++nCount;
  }
  return nCount;
}

// Returns the number of replacements. A null or empty lpszNew removes the matches, and an empty
// lpszOld changes nothing.
int CString::Replace(LPCTSTR lpszOld, LPCTSTR lpszNew) {
  int nOldLength = Length(lpszOld);
  if (nOldLength == 0) return 0;
  int nNewLength = Length(lpszNew);
  CString result;
  int nCount = 0;
  int nFrom = 0;
  // Copies the stretch before each match and then the new text. In "a-b-c" the matches are at 1
  // and 3, and nFrom ends at 4, leaving "c" for the last append. The search goes on in the old
  // text, so a replacement containing lpszOld is not replaced again.
  for (int nAt; (nAt = Find(lpszOld, nFrom)) >= 0; nFrom = nAt + nOldLength, ++nCount) {
    result.AppendChars(m_pchData + nFrom, nAt - nFrom);
    result.AppendChars(lpszNew, nNewLength);
  }
  if (nCount == 0) return 0;
  result.AppendChars(m_pchData + nFrom, m_nLength - nFrom);
  *this = std::move(result);
  return nCount;
}

int CString::Remove(TCHAR chRemove) {
  // Moves the kept characters together without shortening the string; SetLength then cuts the
  // leftover tail.
  TCHAR *pEnd = std::remove(m_pchData, m_pchData + m_nLength, chRemove);
  int nCount = static_cast<int>(m_pchData + m_nLength - pEnd);
  if (nCount) SetLength(m_nLength - nCount);
  return nCount;
}

int CString::Insert(int nIndex, TCHAR ch) { return Insert(nIndex, CString(ch)); }

int CString::Insert(int nIndex, LPCTSTR pstr) {
  int nInsert = Length(pstr);
  if (nInsert == 0) return m_nLength;
  // An index outside the string inserts at the nearer end.
  nIndex = std::clamp(nIndex, 0, m_nLength);
  CString result(m_pchData, nIndex);
  result.AppendChars(pstr, nInsert);
  result.AppendChars(m_pchData + nIndex, m_nLength - nIndex);
  *this = std::move(result);
  return m_nLength;
}

int CString::Delete(int nIndex, int nCount) {
  nIndex = std::max(nIndex, 0);
  if (nCount <= 0 || nIndex >= m_nLength) return m_nLength;
  nCount = std::min(nCount, m_nLength - nIndex);
  // Closes the gap from left to right, which suits overlapping ranges whose target lies before the
  // source. Delete(1, 2) on "abcdef" moves "def" to index 1 and leaves "adef". A negative index
  // counts as 0 without shortening nCount.
  std::copy(m_pchData + nIndex + nCount, m_pchData + m_nLength, m_pchData + nIndex);
  SetLength(m_nLength - nCount);
  return m_nLength;
}

void CString::TrimLeft() {
  int n = 0;
  while (n < m_nLength && IsWhiteSpace(m_pchData[n])) ++n;
  Delete(0, n);
}

void CString::TrimLeft(TCHAR chTarget) {
  int n = 0;
  while (n < m_nLength && m_pchData[n] == chTarget) ++n;
  Delete(0, n);
}

void CString::TrimLeft(LPCTSTR lpszTargets) {
  int n = 0;
  while (n < m_nLength && InSet(m_pchData[n], lpszTargets)) ++n;
  Delete(0, n);
}

void CString::TrimRight() {
  int n = m_nLength;
  while (n > 0 && IsWhiteSpace(m_pchData[n - 1])) --n;
  // Skipped when nothing was trimmed, so an unchanged string is not written to.
  if (n != m_nLength) SetLength(n);
}

void CString::TrimRight(TCHAR chTarget) {
  int n = m_nLength;
  while (n > 0 && m_pchData[n - 1] == chTarget) --n;
  if (n != m_nLength) SetLength(n);
}

void CString::TrimRight(LPCTSTR lpszTargets) {
  int n = m_nLength;
  while (n > 0 && InSet(m_pchData[n - 1], lpszTargets)) --n;
  if (n != m_nLength) SetLength(n);
}

int CString::Find(TCHAR ch, int nStart) const {
  if (nStart < 0) nStart = 0;
  for (int i = nStart; i < m_nLength; ++i)
    if (m_pchData[i] == ch) return i;
  return -1;
}

int CString::Find(LPCTSTR lpszSub, int nStart) const {
  if (nStart < 0) nStart = 0;
  int nSub = Length(lpszSub);
  // Must come before the pointers are formed, since a start past the end would put pBegin beyond
  // pEnd.
  if (nStart > m_nLength || nSub > m_nLength - nStart) return -1;
  const TCHAR *pBegin = m_pchData + nStart;
  const TCHAR *pEnd = m_pchData + m_nLength;
  const TCHAR *pAt = std::search(pBegin, pEnd, lpszSub, lpszSub + nSub);
  // std::search gives pEnd when nothing is found, but for an empty lpszSub it gives pBegin, so
  // that case returns nStart, even at the very end.
  return pAt == pEnd && nSub > 0 ? -1 : static_cast<int>(pAt - m_pchData);
}

int CString::ReverseFind(TCHAR ch) const {
  for (int i = m_nLength - 1; i >= 0; --i)
    if (m_pchData[i] == ch) return i;
  return -1;
}

int CString::FindOneOf(LPCTSTR lpszCharSet) const {
  for (int i = 0; i < m_nLength; ++i)
    if (InSet(m_pchData[i], lpszCharSet)) return i;
  return -1;
}

void CString::FormatV(LPCTSTR lpszFormat, va_list argList) {
  va_list measure;
  // Measuring uses up an argument list, so it runs on a copy and leaves argList for the real pass.
  va_copy(measure, argList);
  int nLength = _vsntprintf(nullptr, 0, lpszFormat, measure);
  va_end(measure);
  if (nLength < 0) {
    Empty();
    return;
  }
  // Built apart because an argument may be this string's own text, as when it is formatted into
  // itself.
  CString result;
  result.Reserve(nLength);
  _vsntprintf(result.m_pchData, static_cast<size_t>(nLength) + 1, lpszFormat, argList);
  result.SetLength(nLength);
  *this = std::move(result);
}

void AFX_CDECL CString::Format(LPCTSTR lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  FormatV(lpszFormat, args);
  va_end(args);
}

void AFX_CDECL CString::Format(UINT nFormatID, ...) {
  CString strFormat;
  // VERIFY evaluates its argument in release builds too, so the string is still loaded there.
  VERIFY(strFormat.LoadString(nFormatID));
  va_list args;
  va_start(args, nFormatID);
  FormatV(strFormat, args);
  va_end(args);
}

// The system allocates the message, which is copied and then given back with LocalFree. A count of
// 0 throws.
void CString::FormatMessageV(LPCTSTR lpszFormat, va_list *pArgList) {
  LPTSTR lpszBuffer = nullptr;
  DWORD cch = ::FormatMessage(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, lpszFormat, 0, 0,
                              reinterpret_cast<LPTSTR>(&lpszBuffer), 0, pArgList);
  if (cch == 0 || lpszBuffer == nullptr) {
    if (lpszBuffer) LocalFree(lpszBuffer);
    AfxThrowMemoryException();
  }
  Assign(lpszBuffer, static_cast<int>(cch));
  LocalFree(lpszBuffer);
}

void AFX_CDECL CString::FormatMessage(LPCTSTR lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  FormatMessageV(lpszFormat, &args);
  va_end(args);
}

void AFX_CDECL CString::FormatMessage(UINT nFormatID, ...) {
  CString strFormat;
  VERIFY(strFormat.LoadString(nFormatID));
  va_list args;
  va_start(args, nFormatID);
  FormatMessageV(strFormat, &args);
  va_end(args);
}

BOOL CString::LoadString(UINT nID) {
  // The resource's length is asked first, so any length loads whole.
  LPCWSTR lpszResource = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource itself and returns its
  // length. That text is read-only and need not end in a zero, so the length must be used.
  int nLength = ::LoadStringW(AfxGetResourceHandle(), nID, reinterpret_cast<LPWSTR>(&lpszResource), 0);
  if (nLength <= 0 || lpszResource == nullptr) {
    Empty();
    return FALSE;
  }
  CString strWide;
#ifdef _UNICODE
  strWide.Assign(lpszResource, nLength);
#else
  // Copied to gain the terminator that AssignOther's conversion relies on.
  std::u16string wide(lpszResource, static_cast<size_t>(nLength));
  strWide.AssignOther(wide.c_str(), true);
#endif
  *this = std::move(strWide);
  return TRUE;
}

LPTSTR CString::GetBuffer(int nMinBufLength) {
  Reserve(std::max(nMinBufLength, m_nLength));
  // An empty string asked for 0 characters would still be on the shared zero, which the caller
  // must not write to.
  if (m_pchData == &g_chNil) Reserve(1);
  return m_pchData;
}

// Must follow any change of length made through GetBuffer. A negative length means up to the first
// zero: after GetBuffer(10) and writing "abc" the length becomes 3. If no zero turns up, the whole
// capacity counts.
void CString::ReleaseBuffer(int nNewLength) {
  if (m_pchData == &g_chNil) return;
  if (nNewLength < 0) nNewLength = static_cast<int>(std::find(m_pchData, m_pchData + m_nAllocLength, 0) - m_pchData);
  SetLength(std::min(nNewLength, m_nAllocLength));
}

// The length is set at once, so the caller has to fill any characters beyond the old text itself.
LPTSTR CString::GetBufferSetLength(int nNewLength) {
  GetBuffer(nNewLength);
  SetLength(std::max(nNewLength, 0));
  return m_pchData;
}

void CString::FreeExtra() {
  if (m_nLength == m_nAllocLength) return;
  // A fresh copy reserves exactly its length, so 4 characters in a buffer for 10 end up in one for
  // 4. Pointers from GetBuffer are invalid afterwards.
  CString copy(m_pchData, m_nLength);
  *this = std::move(copy);
}

// Buffers are never shared between strings, so locking needs no more than a writable buffer, and
// unlocking has nothing to undo.
LPTSTR CString::LockBuffer() { return GetBuffer(0); }

void CString::UnlockBuffer() {}

}  // namespace QUIV_AFX_BUILD
