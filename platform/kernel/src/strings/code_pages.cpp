// MultiByteToWideChar, WideCharToMultiByte and the code page queries.

#include "code_pages.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "locale_data.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/unicode.h"

using quiv::Fail;

namespace quiv::strings {

namespace {

struct ReverseEntry {
  char16_t wide;
  unsigned char byte;
  bool exact;
};

// Character-to-byte entries of each single-byte table, sorted by character.
const std::vector<ReverseEntry> &ReverseTable(size_t index) {
  static const std::vector<std::vector<ReverseEntry>> tables = [] {
    std::vector<std::vector<ReverseEntry>> all(kSingleByteTableCount);
    for (size_t t = 0; t < kSingleByteTableCount; ++t) {
      const SingleByteTable &table = kSingleByteTables[t];
      std::vector<ReverseEntry> &entries = all[t];
      for (int b = 0x80; b < 0x100; ++b) entries.push_back({table.high[b - 0x80], static_cast<unsigned char>(b), true});
      for (size_t i = 0; i < table.bestFitCount; ++i) entries.push_back({table.bestFit[i].wide, table.bestFit[i].byte, false});
      // An exact entry wins over a best fit of the same character.
      std::stable_sort(entries.begin(), entries.end(),
                       [](const ReverseEntry &a, const ReverseEntry &b) { return a.wide < b.wide; });
    }
    return all;
  }();
  return tables[index];
}

const CodePage *FindExact(UINT id) {
  static const std::vector<CodePage> pages = [] {
    std::vector<CodePage> all;
    for (size_t t = 0; t < kSingleByteTableCount; ++t) all.emplace_back(kSingleByteTables[t].id, &kSingleByteTables[t]);
    all.emplace_back(CP_UTF8, nullptr);
    return all;
  }();
  for (const CodePage &page : pages)
    if (page.Id() == id) return &page;
  return nullptr;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes UTF-8. A malformed sequence becomes one U+FFFD: a lead byte with
// the continuation bytes that still fit a valid prefix of it.
template <class Put>
bool DecodeUtf8(const unsigned char *p, size_t n, Put put) {
  bool valid = true;
  size_t i = 0;
  while (i < n) {
    unsigned char b = p[i];
    if (b < 0x80) {
      put(static_cast<char16_t>(b));
      ++i;
      continue;
    }
    size_t need;
    char32_t c;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      c = b & 0x0F;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      c = b & 0x07;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      put(u'\xFFFD');
      valid = false;
      ++i;
      continue;
    }
    size_t used = 1;
    bool ok = true;
    for (size_t k = 0; k < need; ++k) {
      if (i + used >= n || !IsContinuation(p[i + used])) {
        ok = false;
        break;
      }
      unsigned char next = p[i + used];
      ++used;
      if (k == 0 && (next < low || next > high)) {
        ok = false;
        break;
      }
      c = (c << 6) | (next & 0x3F);
    }
    i += used;
    if (!ok) {
      put(u'\xFFFD');
      valid = false;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      put(static_cast<char16_t>(0xD800 + (c >> 10)));
      put(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      put(static_cast<char16_t>(c));
    }
  }
  return valid;
}

// Encodes UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
template <class Put>
bool EncodeUtf8(const char16_t *p, size_t n, Put put) {
  bool valid = true;
  for (size_t i = 0; i < n; ++i) {
    char32_t c = p[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
      valid = false;
    }
    if (c < 0x80) {
      put(static_cast<char>(c));
    } else if (c < 0x800) {
      put(static_cast<char>(0xC0 | (c >> 6)));
      put(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      put(static_cast<char>(0xE0 | (c >> 12)));
      put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      put(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      put(static_cast<char>(0xF0 | (c >> 18)));
      put(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      put(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return valid;
}

// Collects output up to a capacity and counts all of it; capacity 0 only
// counts.
template <class Char>
struct Writer {
  Char *out;
  size_t capacity;
  size_t count = 0;
  bool overflow = false;
  void operator()(Char c) {
    if (capacity) {
      if (count < capacity)
        out[count] = c;
      else
        overflow = true;
    }
    ++count;
  }
};

}  // namespace

bool CodePage::Encode(char16_t c, bool bestFit, unsigned char *byte) const {
  if (c < 0x80) {
    *byte = static_cast<unsigned char>(c);
    return true;
  }
  size_t index = static_cast<size_t>(table_ - kSingleByteTables);
  const std::vector<ReverseEntry> &entries = ReverseTable(index);
  auto it = std::lower_bound(entries.begin(), entries.end(), c, [](const ReverseEntry &e, char16_t w) { return e.wide < w; });
  if (it == entries.end() || it->wide != c || (!it->exact && !bestFit)) return false;
  *byte = it->byte;
  return true;
}

UINT MachineAnsiCodePage() {
  UINT cp = CurrentMachine().settings.codePage;
  return cp == 1251 || cp == 1252 ? cp : 1252;
}

UINT MachineOemCodePage() { return MachineAnsiCodePage() == 1251 ? 866 : 437; }

const CodePage *CodePage::Find(UINT id) {
  switch (id) {
    case CP_ACP:
      return FindExact(MachineAnsiCodePage());
    case CP_OEMCP:
      return FindExact(MachineOemCodePage());
    case CP_THREAD_ACP: {
      UINT cp = LocaleAnsiCodePage(ResolveLocale(LOCALE_USER_DEFAULT));
      return FindExact(cp ? cp : MachineAnsiCodePage());
    }
    default:
      return FindExact(id);
  }
}

std::u16string DecodeText(UINT codePage, std::string_view text) {
  const CodePage *page = CodePage::Find(codePage);
  if (!page) page = CodePage::Find(CP_ACP);
  std::u16string out;
  out.reserve(text.size());
  if (page->IsUtf8()) {
    DecodeUtf8(reinterpret_cast<const unsigned char *>(text.data()), text.size(), [&](char16_t c) { out += c; });
  } else {
    for (char b : text) out += page->Decode(static_cast<unsigned char>(b));
  }
  return out;
}

std::string EncodeText(UINT codePage, std::u16string_view text) {
  const CodePage *page = CodePage::Find(codePage);
  if (!page) page = CodePage::Find(CP_ACP);
  std::string out;
  out.reserve(text.size());
  if (page->IsUtf8()) {
    EncodeUtf8(text.data(), text.size(), [&](char b) { out += b; });
  } else {
    for (char16_t c : text) {
      unsigned char b;
      out += page->Encode(c, true, &b) ? static_cast<char>(b) : '?';
    }
  }
  return out;
}

}  // namespace quiv::strings

using quiv::strings::CodePage;

int WINAPI MultiByteToWideChar(UINT codePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                               int cchWideChar) {
  if (!lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr) ||
      static_cast<const void *>(lpMultiByteStr) == static_cast<const void *>(lpWideCharStr)) {
    return Fail(ERROR_INVALID_PARAMETER, 0);
  }
  const CodePage *page = CodePage::Find(codePage);
  if (!page) return Fail(ERROR_INVALID_PARAMETER, 0);
  const DWORD known = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
  bool badFlags = page->IsUtf8()
                      ? (dwFlags & ~MB_ERR_INVALID_CHARS) != 0
                      : (dwFlags & ~known) != 0 || (dwFlags & (MB_PRECOMPOSED | MB_COMPOSITE)) == (MB_PRECOMPOSED | MB_COMPOSITE);
  if (badFlags) return Fail(ERROR_INVALID_FLAGS, 0);
  size_t length = cbMultiByte < 0 ? strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  quiv::strings::Writer<char16_t> out{lpWideCharStr, static_cast<size_t>(cchWideChar)};
  if (page->IsUtf8()) {
    bool valid =
        quiv::strings::DecodeUtf8(reinterpret_cast<const unsigned char *>(lpMultiByteStr), length, [&](char16_t c) { out(c); });
    if (!valid && (dwFlags & MB_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION, 0);
  } else {
    for (size_t i = 0; i < length; ++i) out(page->Decode(static_cast<unsigned char>(lpMultiByteStr[i])));
  }
  if (out.overflow) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
  return static_cast<int>(out.count);
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                               int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (!lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 || (cbMultiByte > 0 && !lpMultiByteStr) ||
      static_cast<const void *>(lpWideCharStr) == static_cast<const void *>(lpMultiByteStr)) {
    return Fail(ERROR_INVALID_PARAMETER, 0);
  }
  const CodePage *page = CodePage::Find(codePage);
  if (!page) return Fail(ERROR_INVALID_PARAMETER, 0);
  size_t length = cchWideChar < 0 ? quiv::WideLength(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
  quiv::strings::Writer<char> out{lpMultiByteStr, static_cast<size_t>(cbMultiByte)};
  if (page->IsUtf8()) {
    if (dwFlags & ~WC_ERR_INVALID_CHARS) return Fail(ERROR_INVALID_FLAGS, 0);
    if (lpDefaultChar || lpUsedDefaultChar) return Fail(ERROR_INVALID_PARAMETER, 0);
    bool valid = quiv::strings::EncodeUtf8(lpWideCharStr, length, [&](char b) { out(b); });
    if (!valid && (dwFlags & WC_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION, 0);
  } else {
    const DWORD known =
        WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS | WC_ERR_INVALID_CHARS;
    if (dwFlags & ~known) return Fail(ERROR_INVALID_FLAGS, 0);
    char fallback = lpDefaultChar ? lpDefaultChar[0] : '?';
    bool bestFit = !(dwFlags & WC_NO_BEST_FIT_CHARS);
    bool usedDefault = false;
    for (size_t i = 0; i < length; ++i) {
      unsigned char b;
      if (page->Encode(lpWideCharStr[i], bestFit, &b)) {
        out(static_cast<char>(b));
      } else {
        out(fallback);
        usedDefault = true;
      }
    }
    if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault;
  }
  if (out.overflow) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
  return static_cast<int>(out.count);
}

UINT WINAPI GetACP(void) { return quiv::strings::MachineAnsiCodePage(); }

UINT WINAPI GetOEMCP(void) { return quiv::strings::MachineOemCodePage(); }

BOOL WINAPI IsValidCodePage(UINT codePage) {
  // The pseudo code pages (CP_ACP ...) are not code pages of their own.
  if (codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_MACCP || codePage == CP_THREAD_ACP) return FALSE;
  return CodePage::Find(codePage) != nullptr;
}

BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO lpCPInfo) {
  const CodePage *page = CodePage::Find(codePage);
  if (!page || !lpCPInfo) return Fail(ERROR_INVALID_PARAMETER);
  memset(lpCPInfo, 0, sizeof *lpCPInfo);
  lpCPInfo->MaxCharSize = page->IsUtf8() ? 4 : 1;
  lpCPInfo->DefaultChar[0] = '?';
  return TRUE;
}
