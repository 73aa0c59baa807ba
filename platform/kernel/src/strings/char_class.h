// Character classes of IsCharAlpha, IsCharUpper and the like.
#pragma once

namespace quiv::strings {

bool IsAlphaChar(char16_t c);
bool IsDigitChar(char16_t c);  // decimal digits of every script
bool IsUpperChar(char16_t c);
bool IsLowerChar(char16_t c);

}  // namespace quiv::strings
