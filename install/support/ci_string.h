// The installers' string: a standard string of char whose comparisons and
// searches ignore the case of the ASCII letters, as Windows does for
// switches, value names, driver names and paths.
#pragma once

#include <cstddef>
#include <string>

struct CiCharTraits : public std::char_traits<char> {
  static char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

  static bool eq(char c1, char c2) { return Fold(c1) == Fold(c2); }
  static bool lt(char c1, char c2) { return static_cast<unsigned char>(Fold(c1)) < static_cast<unsigned char>(Fold(c2)); }

  static int compare(const char *s1, const char *s2, std::size_t n) {
    if (s1 == nullptr || s2 == nullptr) return 0;
    for (std::size_t i = 0; i < n; ++i) {
      unsigned char u1 = static_cast<unsigned char>(Fold(s1[i]));
      unsigned char u2 = static_cast<unsigned char>(Fold(s2[i]));
      if (u1 != u2) return u1 < u2 ? -1 : 1;
    }
    return 0;
  }

  static const char *find(const char *s, std::size_t n, char c) {
    char folded = Fold(c);
    for (std::size_t i = 0; i < n; ++i)
      if (Fold(s[i]) == folded) return s + i;
    return nullptr;
  }
};

typedef std::basic_string<char, CiCharTraits> CKvCiString;
