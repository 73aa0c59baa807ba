// Locales: GetLocaleInfo, the default and thread locales, IsValidLocale.

#include <windows.h>

#include <algorithm>
#include <string>

#include "code_pages.h"
#include "locale_data.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/unicode.h"

using quiv::Fail;

namespace quiv::strings {

namespace {

// One answer of GetLocaleInfo. Numeric settings are held as text too, since that is the form in
// which they are returned.
struct LocaleValue {
  LCTYPE type;
  const char16_t *text;
};

// A locale's full set of answers. ansiCodePage repeats LOCALE_IDEFAULTANSICODEPAGE as a number, so
// the two must be changed together.
struct LocaleInfo {
  LCID lcid;
  UINT ansiCodePage;
  // Every row fills all 19 entries. A shorter row would leave entries with type 0 and null text,
  // which LookUp would match for a type of 0; a new type needs a larger count and a value in each
  // row.
  LocaleValue values[19];
};

// Names as an English Windows 2000 gives them.
const LocaleInfo kLocales[] = {
    {1049,
     1251,
     {{LOCALE_ILANGUAGE, u"0419"},
      {LOCALE_SLANGUAGE, u"Russian"},
      {LOCALE_SENGLANGUAGE, u"Russian"},
      {LOCALE_SABBREVLANGNAME, u"RUS"},
      {LOCALE_SNATIVELANGNAME, u"\u0440\u0443\u0441\u0441\u043A\u0438\u0439"},
      {LOCALE_ICOUNTRY, u"7"},
      {LOCALE_SCOUNTRY, u"Russia"},
      {LOCALE_SENGCOUNTRY, u"Russia"},
      {LOCALE_SABBREVCTRYNAME, u"RUS"},
      {LOCALE_SNATIVECTRYNAME, u"\u0420\u043E\u0441\u0441\u0438\u044F"},
      {LOCALE_IDEFAULTCOUNTRY, u"7"},
      {LOCALE_IDEFAULTCODEPAGE, u"866"},
      {LOCALE_IDEFAULTANSICODEPAGE, u"1251"},
      {LOCALE_SLIST, u";"},
      {LOCALE_IMEASURE, u"0"},
      {LOCALE_SDECIMAL, u","},
      {LOCALE_STHOUSAND, u"\u00A0"},
      {LOCALE_SSHORTDATE, u"dd.MM.yyyy"},
      {LOCALE_STIMEFORMAT, u"H:mm:ss"}}},
    {1033,
     1252,
     {{LOCALE_ILANGUAGE, u"0409"},
      {LOCALE_SLANGUAGE, u"English (United States)"},
      {LOCALE_SENGLANGUAGE, u"English"},
      {LOCALE_SABBREVLANGNAME, u"ENU"},
      {LOCALE_SNATIVELANGNAME, u"English"},
      {LOCALE_ICOUNTRY, u"1"},
      {LOCALE_SCOUNTRY, u"United States"},
      {LOCALE_SENGCOUNTRY, u"United States"},
      {LOCALE_SABBREVCTRYNAME, u"USA"},
      {LOCALE_SNATIVECTRYNAME, u"United States"},
      {LOCALE_IDEFAULTCOUNTRY, u"1"},
      {LOCALE_IDEFAULTCODEPAGE, u"437"},
      {LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
      {LOCALE_SLIST, u","},
      {LOCALE_IMEASURE, u"1"},
      {LOCALE_SDECIMAL, u"."},
      {LOCALE_STHOUSAND, u","},
      {LOCALE_SSHORTDATE, u"M/d/yyyy"},
      {LOCALE_STIMEFORMAT, u"h:mm:ss tt"}}},
    {1031,
     1252,
     {{LOCALE_ILANGUAGE, u"0407"},
      {LOCALE_SLANGUAGE, u"German (Standard)"},
      {LOCALE_SENGLANGUAGE, u"German"},
      {LOCALE_SABBREVLANGNAME, u"DEU"},
      {LOCALE_SNATIVELANGNAME, u"Deutsch"},
      {LOCALE_ICOUNTRY, u"49"},
      {LOCALE_SCOUNTRY, u"Germany"},
      {LOCALE_SENGCOUNTRY, u"Germany"},
      {LOCALE_SABBREVCTRYNAME, u"DEU"},
      {LOCALE_SNATIVECTRYNAME, u"Deutschland"},
      {LOCALE_IDEFAULTCOUNTRY, u"49"},
      {LOCALE_IDEFAULTCODEPAGE, u"850"},
      {LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
      {LOCALE_SLIST, u";"},
      {LOCALE_IMEASURE, u"0"},
      {LOCALE_SDECIMAL, u","},
      {LOCALE_STHOUSAND, u"."},
      {LOCALE_SSHORTDATE, u"dd.MM.yyyy"},
      {LOCALE_STIMEFORMAT, u"HH:mm:ss"}}},
    {1036,
     1252,
     {{LOCALE_ILANGUAGE, u"040c"},
      {LOCALE_SLANGUAGE, u"French (Standard)"},
      {LOCALE_SENGLANGUAGE, u"French"},
      {LOCALE_SABBREVLANGNAME, u"FRA"},
      {LOCALE_SNATIVELANGNAME, u"fran\u00E7ais"},
      {LOCALE_ICOUNTRY, u"33"},
      {LOCALE_SCOUNTRY, u"France"},
      {LOCALE_SENGCOUNTRY, u"France"},
      {LOCALE_SABBREVCTRYNAME, u"FRA"},
      {LOCALE_SNATIVECTRYNAME, u"France"},
      {LOCALE_IDEFAULTCOUNTRY, u"33"},
      {LOCALE_IDEFAULTCODEPAGE, u"850"},
      {LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
      {LOCALE_SLIST, u";"},
      {LOCALE_IMEASURE, u"0"},
      {LOCALE_SDECIMAL, u","},
      {LOCALE_STHOUSAND, u"\u00A0"},
      {LOCALE_SSHORTDATE, u"dd/MM/yyyy"},
      {LOCALE_STIMEFORMAT, u"HH:mm:ss"}}},
};

// Matches the exact identifier only; defaults and neutral languages have to go through
// ResolveLocale first.
const LocaleInfo *FindLocale(LCID lcid) {
  for (const LocaleInfo &info : kLocales)
    if (info.lcid == lcid) return &info;
  return nullptr;
}

bool IsDefaultLocale(LCID lcid) { return lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_NEUTRAL; }

// The value of an information type, with the user's setting for the
// country of the machine's own locale.
bool LookUp(LCID lcid, LCTYPE type, std::u16string *value) {
  // Expects an identifier already resolved, both for this search and for the comparison with
  // MachineLocale() below.
  const LocaleInfo *info = FindLocale(lcid);
  if (!info) return false;
  // These two flags modify a request without being part of the type. Other flag bits stay in base,
  // match no entry and make the lookup fail.
  LCTYPE base = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP);
  for (const LocaleValue &entry : info->values)
    if (entry.type == base) {
      *value = entry.text;
      // The flag is tested in type because base has lost it. On a Russian machine with country
      // 380, LOCALE_ICOUNTRY gives "380", and "7" with LOCALE_NOUSEROVERRIDE.
      // LOCALE_IDEFAULTCOUNTRY keeps the table's value.
      if (base == LOCALE_ICOUNTRY && !(type & LOCALE_NOUSEROVERRIDE) && lcid == MachineLocale())
        *value = Utf16FromUtf8(std::to_string(CurrentMachine().settings.country));
      return true;
    }
  return false;
}

template <class Char>
int CopyInfo(const std::basic_string<Char> &value, Char *buffer, int size) {
  // Sizes count characters of the output type with the terminator: "Russia" needs 7.
  int needed = static_cast<int>(value.size() + 1);
  // A size of 0 only asks for the length, so the buffer is not touched and may be null.
  if (size == 0) return needed;
  if (size < needed) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
  std::copy(value.begin(), value.end(), buffer);
  buffer[value.size()] = 0;
  return needed;
}

// Common checks of GetLocaleInfoA/W; false with the last error set.
bool GetInfo(LCID locale, LCTYPE type, const void *buffer, int size, LCID *resolved, std::u16string *value) {
  // A null buffer is accepted only together with size 0, the length query.
  if (size < 0 || (size > 0 && !buffer)) return Fail(ERROR_INVALID_PARAMETER, false);
  *resolved = ResolveLocale(locale);
  if (!*resolved) return Fail(ERROR_INVALID_PARAMETER, false);
  // The locale is known to exist by now, so a failed lookup means the type is not in its table.
  if (!LookUp(*resolved, type, value)) return Fail(ERROR_INVALID_FLAGS, false);
  return true;
}

}  // namespace

LCID MachineLocale() { return CurrentMachine().settings.locale; }

// Maps any accepted identifier to one in kLocales, or gives 0 when there is none. The machine's
// own locale passes through the same checks, so it too yields 0 if the table lacks it.
LCID ResolveLocale(LCID lcid) {
  if (IsDefaultLocale(lcid)) lcid = MachineLocale();
  // The sort order sits above the 16-bit language identifier, so 0x10407 is refused although
  // 0x0407 is known.
  if (lcid >> 16) return 0;  // sort orders other than the default
  // A language without a country takes its default one: 0x0019 becomes 0x0419, which is 1049,
  // Russian.
  if (SUBLANGID(lcid) == SUBLANG_NEUTRAL) lcid = MAKELANGID(PRIMARYLANGID(lcid), SUBLANG_DEFAULT);
  return FindLocale(lcid) ? lcid : 0;
}

// Does not resolve its argument: a default or neutral identifier gives 0, as an unknown one does.
UINT LocaleAnsiCodePage(LCID lcid) {
  const LocaleInfo *info = FindLocale(lcid);
  return info ? info->ansiCodePage : 0;
}

}  // namespace quiv::strings

using namespace quiv::strings;

int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
  LCID lcid;
  std::u16string value;
  if (!GetInfo(Locale, LCType, lpLCData, cchData, &lcid, &value)) return 0;
  return CopyInfo(value, lpLCData, cchData);
}

int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
  LCID lcid;
  std::u16string value;
  if (!GetInfo(Locale, LCType, lpLCData, cchData, &lcid, &value)) return 0;
  // Text is encoded in the code page of the requested locale, not the machine's, unless
  // LOCALE_USE_CP_ACP asks for that. Russian names therefore come out in 1251 even on a 1252
  // machine.
  UINT cp = (LCType & LOCALE_USE_CP_ACP) ? MachineAnsiCodePage() : LocaleAnsiCodePage(lcid);
  // Encoding comes before the size check, so a length query reports bytes of the encoded text.
  return CopyInfo(EncodeText(cp, value), lpLCData, cchData);
}

// The system, user and thread locales are all the one machine setting, so these five functions
// cannot disagree.
LCID WINAPI GetSystemDefaultLCID(void) { return MachineLocale(); }

LCID WINAPI GetUserDefaultLCID(void) { return MachineLocale(); }

LANGID WINAPI GetSystemDefaultLangID(void) { return LANGIDFROMLCID(MachineLocale()); }

LANGID WINAPI GetUserDefaultLangID(void) { return LANGIDFROMLCID(MachineLocale()); }

LCID WINAPI GetThreadLocale(void) { return MachineLocale(); }

BOOL WINAPI IsValidLocale(LCID Locale, DWORD) {
  // The default-locale values are not locales of their own.
  if (IsDefaultLocale(Locale)) return FALSE;
  // Language-only identifiers count as valid because ResolveLocale completes them: 0x0009 passes
  // as 0x0409. The flags argument has no effect.
  return ResolveLocale(Locale) != 0;
}
