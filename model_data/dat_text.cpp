#include "dat_text.h"

#include <cstdint>

#include "model_data.h"

namespace {

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool IsAscii(std::u16string_view text) {
  for (char16_t c : text)
    if (c >= 0x80) return false;
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::u16string DatWideFromAnsi(std::string_view text) {
  if (IsAscii(text)) return std::u16string(text.begin(), text.end());
  int count = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (count <= 0) return std::u16string();
  std::u16string out(static_cast<size_t>(count), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), count);
  return out;
}

std::string DatAnsiFromWide(std::u16string_view text) {
  if (IsAscii(text)) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) out += static_cast<char>(c);
    return out;
  }
  int count = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (count <= 0) return std::string();
  std::string out(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), count, nullptr, nullptr);
  return out;
}

std::u16string DatWideArg(LPCWSTR text) {
  if (!text) return std::u16string();
  size_t n = 0;
  while (text[n]) ++n;
  return std::u16string(text, n);
}

std::u16string DatWideArg(LPCSTR text) { return text ? DatWideFromAnsi(text) : std::u16string(); }

void DatCopyOut(std::u16string_view text, LPWSTR out) {
  size_t n = text.size() < DAT_TEXT_SIZE - 1 ? text.size() : DAT_TEXT_SIZE - 1;
  text.copy(out, n);
  out[n] = u'\0';
}

void DatCopyOut(std::string_view text, LPSTR out) {
  size_t n = text.size() < DAT_TEXT_SIZE - 1 ? text.size() : DAT_TEXT_SIZE - 1;
  text.copy(out, n);
  out[n] = '\0';
}

namespace {

// Skips blanks and reads the sign; returns the position of the first digit.
size_t ReadSign(std::string_view text, bool *negative) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  *negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    *negative = text[i] == '-';
    ++i;
  }
  return i;
}

bool Fits(int64_t magnitude, bool negative, LONG *value) {
  if (magnitude > (negative ? INT64_C(2147483648) : INT64_C(2147483647))) return false;
  *value = static_cast<LONG>(negative ? -magnitude : magnitude);
  return true;
}

constexpr int64_t kTooLarge = INT64_C(1) << 40;

}  // namespace

bool DatParseInteger(std::string_view text, LONG *value) {
  bool negative;
  size_t i = ReadSign(text, &negative);
  int64_t magnitude = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > kTooLarge) return false;
  }
  return Fits(magnitude, negative, value);
}

bool DatParseFixed(std::string_view text, LONG *value) {
  bool negative;
  size_t i = ReadSign(text, &negative);
  int64_t magnitude = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > kTooLarge) return false;
  }
  magnitude *= 10000;
  if (i < text.size() && text[i] == '.') {
    int64_t scale = 1000;
    for (++i; i < text.size() && IsDigit(text[i]); ++i) {
      magnitude += (text[i] - '0') * scale;
      scale /= 10;
    }
  }
  return Fits(magnitude, negative, value);
}

BOOL DatParseBoolean(std::string_view text) {
  if (text.empty()) return FALSE;
  char c = text[0];
  if (IsDigit(c)) return c != '0';
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}
