// GetPrivateProfileString and the other profile calls, A and W forms, and
// their WIN.INI forms.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "ini_document.h"
#include "ini_file.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"

namespace {

using quiv::BoolFromError;
using quiv::Fail;
using quiv::Guarded;
using quiv::ini::Document;

// What a read call hands back before it is copied to the caller's buffer.
struct Answer {
  enum class Shape {
    kValue,        // one string
    kList,         // NUL-terminated strings and a final NUL
    kDefaultList,  // the default where a list was asked for
  };
  Shape shape = Shape::kValue;
  std::vector<std::u16string> items;
  DWORD error = ERROR_SUCCESS;  // set as the last error when not success
};

using OptionalText = std::optional<std::u16string>;

OptionalText FromAnsi(LPCSTR text) {
  if (!text) return std::nullopt;
  return quiv::Utf16FromAnsi(text);
}

OptionalText FromWide(LPCWSTR text) {
  if (!text) return std::nullopt;
  return std::u16string(quiv::WideArg(text));
}

const char16_t *Ptr(const OptionalText &text) { return text ? text->c_str() : nullptr; }

bool HasLineBreak(const OptionalText &text) { return text && text->find_first_of(u"\r\n") != std::u16string::npos; }

// The default as Windows hands it back: trailing blanks dropped, and one pair
// of matching quotes.
std::u16string CleanDefault(const OptionalText &def) {
  std::u16string text = def ? *def : std::u16string();
  while (!text.empty() && text.back() == u' ') text.pop_back();
  if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front())
    text = text.substr(1, text.size() - 2);
  return text;
}

Answer QueryString(const OptionalText &section, const OptionalText &key, const OptionalText &def, const std::u16string &path) {
  Document doc;
  Answer answer;
  answer.error = quiv::ini::ReadIniFile(path, &doc);
  if (!section) {
    answer.shape = Answer::Shape::kList;
    answer.items = doc.SectionNames();
    return answer;
  }
  if (!key) {
    answer.items = doc.Keys(*section);
    if (!answer.items.empty()) {
      answer.shape = Answer::Shape::kList;
      return answer;
    }
    answer.shape = Answer::Shape::kDefaultList;
    answer.items = {CleanDefault(def)};
    return answer;
  }
  std::u16string value;
  answer.items = {doc.FindValue(*section, *key, &value) ? value : CleanDefault(def)};
  return answer;
}

template <class Char>
DWORD CopyValue(const std::basic_string<Char> &text, Char *buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  DWORD length = text.size() < size ? DWORD(text.size()) : size - 1;
  text.copy(buffer, length);
  buffer[length] = 0;
  return length;
}

// A list that does not fit is cut, ends with two NULs, and gives size - 2.
template <class Char>
DWORD CopyList(const std::vector<std::basic_string<Char>> &items, Char *buffer, DWORD size, bool *cut) {
  std::basic_string<Char> all;
  for (const auto &item : items) {
    all += item;
    all += Char(0);
  }
  *cut = false;
  if (!buffer || size == 0) {
    *cut = true;
    return 0;
  }
  if (all.size() < size) {
    all.copy(buffer, all.size());
    buffer[all.size()] = 0;
    if (all.empty() && size >= 2) buffer[1] = 0;
    return DWORD(all.size());
  }
  *cut = true;
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  all.copy(buffer, size - 2);
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  return size - 2;
}

template <class Char>
DWORD Deliver(const Answer &answer, const std::vector<std::basic_string<Char>> &items, Char *buffer, DWORD size, bool *cut) {
  *cut = false;
  switch (answer.shape) {
    case Answer::Shape::kList:
      return CopyList(items, buffer, size, cut);
    case Answer::Shape::kDefaultList: {
      // Ends with a second NUL where it fits, so that it reads as a list.
      DWORD length = CopyValue(items[0], buffer, size);
      if (buffer && length + 2 <= size) buffer[length + 1] = 0;
      return length;
    }
    case Answer::Shape::kValue:
      break;
  }
  return CopyValue(items[0], buffer, size);
}

DWORD DeliverA(const Answer &answer, LPSTR buffer, DWORD size, bool *cut) {
  std::vector<std::string> items;
  for (const auto &item : answer.items) items.push_back(quiv::AnsiFromUtf16(item));
  DWORD result = Deliver(answer, items, buffer, size, cut);
  if (answer.error != ERROR_SUCCESS) SetLastError(answer.error);
  return result;
}

DWORD DeliverW(const Answer &answer, LPWSTR buffer, DWORD size, bool *cut) {
  DWORD result = Deliver(answer, answer.items, buffer, size, cut);
  if (answer.error != ERROR_SUCCESS) SetLastError(answer.error);
  return result;
}

Answer QuerySection(const OptionalText &section, const std::u16string &path) {
  Document doc;
  Answer answer;
  answer.shape = Answer::Shape::kList;
  answer.error = quiv::ini::ReadIniFile(path, &doc);
  if (section) answer.items = doc.SectionLines(*section);
  return answer;
}

Answer QuerySectionNames(const std::u16string &path) { return QueryString(std::nullopt, std::nullopt, std::nullopt, path); }

// Leading sign, then decimal digits or a 0x, 0o or 0b prefix and digits of
// that base, up to the first other character; wraps at 32 bits.
UINT ParseProfileInt(std::u16string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  unsigned base = 10;
  if (i + 1 < text.size() && text[i] == u'0') {
    if (text[i + 1] == u'x')
      base = 16;
    else if (text[i + 1] == u'o')
      base = 8;
    else if (text[i + 1] == u'b')
      base = 2;
    if (base != 10) i += 2;
  }
  UINT value = 0;
  for (; i < text.size(); ++i) {
    char16_t c = text[i];
    unsigned digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      break;
    if (digit >= base) break;
    value = value * base + digit;
  }
  return negative ? 0u - value : value;
}

UINT QueryInt(const OptionalText &section, const OptionalText &key, INT def, const std::u16string &path) {
  Document doc;
  std::u16string value;
  DWORD error = quiv::ini::ReadIniFile(path, &doc);
  if (error != ERROR_SUCCESS) SetLastError(error);
  if (!section || !key || !doc.FindValue(*section, *key, &value) || value.empty()) return UINT(def);
  return ParseProfileInt(value);
}

BOOL WriteString(const OptionalText &section, const OptionalText &key, const OptionalText &value, const std::u16string &path) {
  if (!section && !key && !value) return FALSE;  // flushes the cache, which we do not keep
  if (!section) return Fail(ERROR_FILE_NOT_FOUND);
  // A line break would end the line and start another: a forged key or section.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return Fail(ERROR_INVALID_PARAMETER);
  DWORD error;
  if (!key) {
    error = quiv::ini::UpdateIniFile(path, false, [&](Document &doc) { doc.DeleteSection(*section); });
  } else if (!value) {
    error = quiv::ini::UpdateIniFile(path, false, [&](Document &doc) { doc.DeleteKey(*section, *key); });
  } else {
    error = quiv::ini::UpdateIniFile(path, true, [&](Document &doc) { doc.SetValue(*section, *key, *value); });
  }
  // Deleting from a file that is not there leaves nothing to do.
  if (error == ERROR_FILE_NOT_FOUND && (!key || !value)) error = ERROR_SUCCESS;
  return BoolFromError(error);
}

// Strings of a "a\0b\0\0" block.
template <class Char>
std::vector<std::basic_string<Char>> SplitBlock(const Char *block) {
  std::vector<std::basic_string<Char>> out;
  while (*block) {
    std::basic_string<Char> line(block);
    block += line.size() + 1;
    out.push_back(std::move(line));
  }
  return out;
}

BOOL WriteSection(const OptionalText &section, const std::optional<std::vector<std::u16string>> &lines,
                  const std::u16string &path) {
  if (!section) return Fail(ERROR_INVALID_PARAMETER);
  if (HasLineBreak(section)) return Fail(ERROR_INVALID_PARAMETER);
  if (!lines) {
    DWORD error = quiv::ini::UpdateIniFile(path, false, [&](Document &doc) { doc.DeleteSection(*section); });
    return BoolFromError(error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error);
  }
  for (const auto &line : *lines)
    if (line.find_first_of(u"\r\n") != std::u16string::npos) return Fail(ERROR_INVALID_PARAMETER);
  return BoolFromError(quiv::ini::UpdateIniFile(path, true, [&](Document &doc) { doc.ReplaceSection(*section, *lines); }));
}

std::optional<std::vector<std::u16string>> LinesFromAnsi(LPCSTR block) {
  if (!block) return std::nullopt;
  std::vector<std::u16string> out;
  for (const auto &line : SplitBlock(block)) out.push_back(quiv::Utf16FromAnsi(line));
  return out;
}

std::optional<std::vector<std::u16string>> LinesFromWide(LPCWSTR block) {
  if (!block) return std::nullopt;
  return SplitBlock<char16_t>(block);
}

std::u16string AnsiPath(LPCSTR fileName) {
  OptionalText name = FromAnsi(fileName);
  return quiv::ini::ProfilePath(Ptr(name));
}

std::u16string WidePath(LPCWSTR fileName) { return quiv::ini::ProfilePath(fileName); }

std::u16string WinIni() { return quiv::ini::ProfilePath(nullptr); }

}  // namespace

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize,
                                      LPCSTR lpFileName) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    bool cut;
    return DeliverA(QueryString(FromAnsi(lpAppName), FromAnsi(lpKeyName), FromAnsi(lpDefault), AnsiPath(lpFileName)),
                    lpReturnedString, nSize, &cut);
  });
}

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                                      DWORD nSize, LPCWSTR lpFileName) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    bool cut;
    return DeliverW(QueryString(FromWide(lpAppName), FromWide(lpKeyName), FromWide(lpDefault), WidePath(lpFileName)),
                    lpReturnedString, nSize, &cut);
  });
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  return Guarded<UINT>(static_cast<UINT>(nDefault), [&]() -> UINT {
    return QueryInt(FromAnsi(lpAppName), FromAnsi(lpKeyName), nDefault, AnsiPath(lpFileName));
  });
}

UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  return Guarded<UINT>(static_cast<UINT>(nDefault), [&]() -> UINT {
    return QueryInt(FromWide(lpAppName), FromWide(lpKeyName), nDefault, WidePath(lpFileName));
  });
}

DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    bool cut;
    DWORD result = DeliverA(QuerySection(FromAnsi(lpAppName), AnsiPath(lpFileName)), lpReturnedString, nSize, &cut);
    if (cut) SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return result;
  });
}

DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    bool cut;
    DWORD result = DeliverW(QuerySection(FromWide(lpAppName), WidePath(lpFileName)), lpReturnedString, nSize, &cut);
    if (cut) SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return result;
  });
}

DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    bool cut;
    return DeliverA(QuerySectionNames(AnsiPath(lpFileName)), lpszReturnBuffer, nSize, &cut);
  });
}

DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    bool cut;
    return DeliverW(QuerySectionNames(WidePath(lpFileName)), lpszReturnBuffer, nSize, &cut);
  });
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  return Guarded(FALSE,
                 [&] { return WriteString(FromAnsi(lpAppName), FromAnsi(lpKeyName), FromAnsi(lpString), AnsiPath(lpFileName)); });
}

BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
  return Guarded(FALSE,
                 [&] { return WriteString(FromWide(lpAppName), FromWide(lpKeyName), FromWide(lpString), WidePath(lpFileName)); });
}

BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
  return Guarded(FALSE, [&] { return WriteSection(FromAnsi(lpAppName), LinesFromAnsi(lpString), AnsiPath(lpFileName)); });
}

BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName) {
  return Guarded(FALSE, [&] { return WriteSection(FromWide(lpAppName), LinesFromWide(lpString), WidePath(lpFileName)); });
}

DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    bool cut;
    return DeliverA(QueryString(FromAnsi(lpAppName), FromAnsi(lpKeyName), FromAnsi(lpDefault), WinIni()), lpReturnedString, nSize,
                    &cut);
  });
}

DWORD WINAPI GetProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString, DWORD nSize) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    bool cut;
    return DeliverW(QueryString(FromWide(lpAppName), FromWide(lpKeyName), FromWide(lpDefault), WinIni()), lpReturnedString, nSize,
                    &cut);
  });
}

UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault) {
  return Guarded<UINT>(static_cast<UINT>(nDefault),
                       [&]() -> UINT { return QueryInt(FromAnsi(lpAppName), FromAnsi(lpKeyName), nDefault, WinIni()); });
}

UINT WINAPI GetProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault) {
  return Guarded<UINT>(static_cast<UINT>(nDefault),
                       [&]() -> UINT { return QueryInt(FromWide(lpAppName), FromWide(lpKeyName), nDefault, WinIni()); });
}

DWORD WINAPI GetProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    bool cut;
    DWORD result = DeliverA(QuerySection(FromAnsi(lpAppName), WinIni()), lpReturnedString, nSize, &cut);
    if (cut) SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return result;
  });
}

DWORD WINAPI GetProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    bool cut;
    DWORD result = DeliverW(QuerySection(FromWide(lpAppName), WinIni()), lpReturnedString, nSize, &cut);
    if (cut) SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return result;
  });
}

BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
  return Guarded(FALSE, [&] { return WriteString(FromAnsi(lpAppName), FromAnsi(lpKeyName), FromAnsi(lpString), WinIni()); });
}

BOOL WINAPI WriteProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString) {
  return Guarded(FALSE, [&] { return WriteString(FromWide(lpAppName), FromWide(lpKeyName), FromWide(lpString), WinIni()); });
}

BOOL WINAPI WriteProfileSectionA(LPCSTR lpAppName, LPCSTR lpString) {
  return Guarded(FALSE, [&] { return WriteSection(FromAnsi(lpAppName), LinesFromAnsi(lpString), WinIni()); });
}

BOOL WINAPI WriteProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString) {
  return Guarded(FALSE, [&] { return WriteSection(FromWide(lpAppName), LinesFromWide(lpString), WinIni()); });
}
