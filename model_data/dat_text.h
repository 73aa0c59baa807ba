// Text helpers of the model data reader: ANSI <-> UTF-16 through the
// machine's code page, output copies cut to DAT_TEXT_SIZE - 1 characters,
// and the number readers of the typed look-ups.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

std::u16string DatWideFromAnsi(std::string_view text);
std::string DatAnsiFromWide(std::u16string_view text);

// A NUL-terminated argument as a string; null gives an empty one.
std::u16string DatWideArg(LPCWSTR text);
std::u16string DatWideArg(LPCSTR text);

// Copy into a caller's buffer of DAT_TEXT_SIZE characters.
void DatCopyOut(std::u16string_view text, LPWSTR out);
void DatCopyOut(std::string_view text, LPSTR out);

// Signed decimal: white space, an optional sign, digits; reading stops at
// the first other character. No digits reads 0. False when the value does
// not fit 32 bits.
bool DatParseInteger(std::string_view text, LONG *value);
// Fixed point times 10000; digits after the fourth fraction digit are
// ignored. False when the value does not fit 32 bits.
bool DatParseFixed(std::string_view text, LONG *value);
// 1 for a leading digit other than 0 or a leading T, t, Y or y; else 0.
BOOL DatParseBoolean(std::string_view text);
