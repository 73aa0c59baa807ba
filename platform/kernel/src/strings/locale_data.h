// Locales the layer knows, for the code page and comparison functions.
#pragma once

#include <windows.h>

namespace quiv::strings {

// The locale an LCID names, with the user and system defaults and neutral
// sublanguages resolved; 0 when the layer does not know it.
LCID ResolveLocale(LCID lcid);

// LOCALE_IDEFAULTANSICODEPAGE of a resolved locale, 0 for an unknown one.
UINT LocaleAnsiCodePage(LCID lcid);

// The locale of the machine (machine.ini "locale").
LCID MachineLocale();

}  // namespace quiv::strings
