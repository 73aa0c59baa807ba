// Shared by the class library's tests, which build once for each width.
#pragma once

#include <afx.h>

#include <ostream>
#include <string>

// Test suites carry the build's width, so the two runs of a test have
// names of their own.
#ifdef _UNICODE
#define AFX_SUITE(name) name##Unicode
#else
#define AFX_SUITE(name) name##Ansi
#endif

inline namespace QUIV_AFX_BUILD {

// CString in test failure messages, as UTF-8.
inline void PrintTo(const CString &string, std::ostream *os) {
  std::string text;
  for (int i = 0; i < string.GetLength(); ++i) {
    unsigned ch = static_cast<unsigned>(string[i]) & (sizeof(TCHAR) == 1 ? 0xFFu : 0xFFFFu);
    if (ch < 0x80) {
      text += static_cast<char>(ch);
    } else {
      char escaped[12];
      snprintf(escaped, sizeof escaped, "\\u%04X", ch);
      text += escaped;
    }
  }
  *os << '"' << text << '"';
}

}  // namespace QUIV_AFX_BUILD
