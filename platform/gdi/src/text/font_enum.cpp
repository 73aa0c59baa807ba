// EnumFonts, EnumFontFamilies and EnumFontFamiliesEx: a DC's device fonts,
// then the installed families (the Windows faces of the face map) and the
// fonts added by AddFontResource, each in the styles its files hold and the
// character sets its glyphs cover.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "quiv/gdi/device_fonts.h"
#include "quiv/gdi/font_object.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"

using quiv::Fail;

namespace quiv::gdi {

namespace {

// Builds a complete list of font entries for a DC and then passes them one by one to the caller's
// callback. The exported functions reduce their arguments to a UTF-16 face name, a character set
// and a flag, and EnumerateFor resolves the DC. Enumerate then gathers the DC's device fonts
// followed by the engine's families, and Run delivers the entries in wide or narrow form until a
// callback returns zero. The one state kept here is the map of device font listers by DC kind,
// which is touched only while the mutex below is held.
std::mutex &ListerLock() {
  static std::mutex lock;
  return lock;
}

std::map<DcKind, DeviceFontLister> &Listers() {
  // The map is allocated once and never deleted, so it stays usable while other static objects are
  // being destroyed. Callers must hold ListerLock() for as long as they use the returned reference
  // or an iterator into it.
  static auto *listers = new std::map<DcKind, DeviceFontLister>();
  return *listers;
}

// A character set, its script name and a character that tells whether a
// face covers it.
struct CharSetInfo {
  BYTE charSet;
  const char16_t *script;
  char32_t probe;
  DWORD codePageBit;  // in FONTSIGNATURE's fsCsb[0]
};

// The order matters: when only the first covered set is wanted, the earliest match in this table
// wins, so Western comes before the rest. The bits are not consecutive; Baltic is bit 7.
constexpr CharSetInfo kCharSets[] = {
    {ANSI_CHARSET, u"Western", U'A', 1u << 0},          {EASTEUROPE_CHARSET, u"Central European", U'\u0150', 1u << 1},
    {RUSSIAN_CHARSET, u"Cyrillic", U'\u0416', 1u << 2}, {GREEK_CHARSET, u"Greek", U'\u03A9', 1u << 3},
    {TURKISH_CHARSET, u"Turkish", U'\u011E', 1u << 4},  {BALTIC_CHARSET, u"Baltic", U'\u0100', 1u << 7},
};

// One face of the enumeration, as the callbacks receive it.
struct Entry {
  ENUMLOGFONTEXW logFont;
  NEWTEXTMETRICEXW metrics;
  DWORD fontType;
};

// Cuts the name to capacity - 1 characters and always terminates it, so a 40-character name in a
// 32-character field keeps 31. The capacity must be at least 1, or the subtraction wraps round.
void CopyName(WCHAR *to, size_t capacity, std::u16string_view name) {
  size_t n = std::min(name.size(), capacity - 1);
  std::copy(name.begin(), name.begin() + static_cast<ptrdiff_t>(n), to);
  to[n] = 0;
}

// The styles of a family that a file of their own serves.
std::vector<std::pair<LONG, bool>> StylesOf(const std::u16string &family) {
  // Asks the matcher for the four weight and slant combinations and keeps those it serves without
  // simulation. A family with only a regular file yields just {FW_NORMAL, false}.
  std::vector<std::pair<LONG, bool>> styles;
  for (auto [weight, italic] : {std::pair<LONG, bool>{FW_NORMAL, false}, {FW_BOLD, false}, {FW_NORMAL, true}, {FW_BOLD, true}}) {
    FontRequest request;
    request.face = family;
    request.weight = weight;
    request.italic = italic;
    FontMatch match = FontEngine::Get().MatchFace(request);
    if (match.face.file.empty() || match.simulateBold || match.simulateItalic) continue;
    // System is bold by design: its one style is its bold face.
    if (!match.face.bold && weight == FW_BOLD) continue;
    // A bold face that answers a normal-weight request counts only if no style has been found yet.
    // It is recorded as FW_BOLD, and the later bold request adds the same pair again, which is why
    // duplicates are removed below.
    if (match.face.bold && weight == FW_NORMAL && !styles.empty()) continue;
    styles.push_back({match.face.bold ? FW_BOLD : FW_NORMAL, italic});
  }
  // Sorting puts normal weight before bold and upright before italic. Enumerate relies on this
  // when it keeps only the first style, and std::unique needs equal pairs to be adjacent.
  std::sort(styles.begin(), styles.end());
  styles.erase(std::unique(styles.begin(), styles.end()), styles.end());
  return styles;
}

// Which character sets of a face are listed: each, one asked for, or the
// face's first (the enumerations without character sets).
enum class CharSets { kEach, kOne, kFirst };

// The entries of one family in one style.
void AddFamilyEntries(const std::u16string &family, LONG weight, bool italic, CharSets which, BYTE wanted,
                      std::vector<Entry> *entries) {
  FontRequest request;
  request.face = family;
  request.height = 16;
  request.weight = weight;
  request.italic = italic;
  // The size-dependent metrics reported below come from this realization at height 16, not from
  // the font selected in the DC. If it fails, the style adds no entries.
  auto instance = FontEngine::Get().Realize(request);
  if (!instance) return;
  const FontMetrics &m = instance->Metrics();
  const FontDesignMetrics &d = instance->Design();
  bool symbol = EqualsNoCase(family, u"Symbol");
  DWORD codePages = symbol ? 0x80000000u : 0;
  // Coverage is judged by one probe character per set. A face with glyphs for U+0041 and U+0416
  // but none of the other probes gets bits 0 and 2, so codePages is 5.
  if (!symbol)
    for (const CharSetInfo &info : kCharSets)
      if (instance->HasGlyph(info.probe)) codePages |= info.codePageBit;
  std::u16string style = weight >= FW_BOLD ? (italic ? u"Bold Italic" : u"Bold") : (italic ? u"Italic" : u"Regular");
  // Only the full name carries the style, as in "Foo Bold Italic"; lfFaceName keeps the bare
  // family name, and a regular face has the same text in both.
  std::u16string fullName = style == u"Regular" ? family : family + u" " + style;
  auto add = [&](BYTE charSet, const char16_t *script) {
    Entry e{};
    LOGFONTW &lf = e.logFont.elfLogFont;
    lf.lfHeight = m.height;
    lf.lfWidth = m.aveCharWidth;
    lf.lfWeight = m.weight;
    lf.lfItalic = m.italic;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = OUT_STROKE_PRECIS;
    lf.lfClipPrecision = CLIP_STROKE_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    // TMPF_FIXED_PITCH has the reverse of its apparent meaning: the bit is set for variable-pitch
    // fonts. The family in the high four bits is kept, so 0x21 becomes 0x20 | VARIABLE_PITCH,
    // which is 0x22.
    lf.lfPitchAndFamily =
        static_cast<BYTE>((m.pitchAndFamily & 0xF0) | ((m.pitchAndFamily & TMPF_FIXED_PITCH) ? VARIABLE_PITCH : FIXED_PITCH));
    CopyName(lf.lfFaceName, LF_FACESIZE, family);
    CopyName(e.logFont.elfFullName, LF_FULLFACESIZE, fullName);
    CopyName(e.logFont.elfStyle, LF_FACESIZE, style);
    CopyName(e.logFont.elfScript, LF_FACESIZE, script);
    NEWTEXTMETRICW &tm = e.metrics.ntmTm;
    tm.tmHeight = m.height, tm.tmAscent = m.ascent, tm.tmDescent = m.descent;
    tm.tmInternalLeading = m.internalLeading, tm.tmExternalLeading = m.externalLeading;
    tm.tmAveCharWidth = m.aveCharWidth, tm.tmMaxCharWidth = m.maxCharWidth, tm.tmWeight = m.weight;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = m.firstChar, tm.tmLastChar = m.lastChar, tm.tmDefaultChar = m.defaultChar, tm.tmBreakChar = m.breakChar;
    tm.tmItalic = m.italic, tm.tmPitchAndFamily = m.pitchAndFamily, tm.tmCharSet = charSet;
    tm.ntmFlags =
        (italic ? NTM_ITALIC : 0) | (weight >= FW_BOLD ? NTM_BOLD : 0) | (!italic && weight < FW_BOLD ? NTM_REGULAR : 0);
    // The size, cell height and average width here are in the font's design units, unlike the tm
    // fields above, which describe the realized height.
    tm.ntmSizeEM = d.unitsPerEm;
    tm.ntmCellHeight = static_cast<UINT>(d.winAscent + d.winDescent);
    tm.ntmAvgWidth = static_cast<UINT>(d.xAvgCharWidth);
    // Each entry carries the face's whole coverage, not just its own character set, so the Western
    // and Cyrillic entries of one face hold the same mask.
    e.metrics.ntmFontSig.fsCsb[0] = codePages;
    e.fontType = TRUETYPE_FONTTYPE;
    entries->push_back(e);
  };
  // A symbol family has a single entry and never reaches the table loop. Asking for one particular
  // other set yields nothing.
  if (symbol) {
    if (which != CharSets::kOne || wanted == SYMBOL_CHARSET) add(SYMBOL_CHARSET, u"Symbol");
    return;
  }
  // With codePages 5, kEach adds Western and Cyrillic, kFirst adds Western alone, and kOne with
  // GREEK_CHARSET adds nothing. A face that covers none of the probes is left out entirely.
  for (const CharSetInfo &info : kCharSets) {
    if (!(codePages & info.codePageBit)) continue;
    if (which == CharSets::kOne && wanted != info.charSet) continue;
    add(info.charSet, info.script);
    if (which != CharSets::kEach) break;
  }
}

Entry DeviceEntry(const DeviceFont &font) {
  // Zero initialization leaves the style, the script and whatever the metrics copy below does not
  // reach as zero.
  Entry e{};
  e.logFont.elfLogFont = font.logFont;
  // The scan is bounded because a face name may fill all LF_FACESIZE characters without a
  // terminator.
  size_t n = 0;
  while (n < LF_FACESIZE && font.logFont.lfFaceName[n]) ++n;
  CopyName(e.logFont.elfFullName, LF_FULLFACESIZE, std::u16string_view(font.logFont.lfFaceName, n));
  std::memcpy(&e.metrics.ntmTm, &font.metrics, sizeof font.metrics);
  e.fontType = DEVICE_FONTTYPE;
  return e;
}

// The enumeration: `face` null or empty for every family (once each, or once
// per character set with perCharSet), else the styles of that family.
std::vector<Entry> Enumerate(DeviceContext &dc, const std::u16string *face, BYTE charSet, bool perCharSet) {
  std::vector<Entry> entries;
  bool everyFamily = !face || face->empty();
  for (const DeviceFont &font : DeviceFontsOf(dc)) {
    size_t n = 0;
    while (n < LF_FACESIZE && font.logFont.lfFaceName[n]) ++n;
    if (everyFamily || EqualsNoCase(std::u16string_view(font.logFont.lfFaceName, n), *face)) entries.push_back(DeviceEntry(font));
  }
  // DEFAULT_CHARSET acts as a wildcard here, but only when perCharSet is set; otherwise charSet
  // has no effect on the choice.
  CharSets which = !perCharSet ? CharSets::kFirst : charSet == DEFAULT_CHARSET ? CharSets::kEach : CharSets::kOne;
  for (const auto &family : FontEngine::Get().Families()) {
    if (!everyFamily && !EqualsNoCase(family.name, *face)) continue;
    // A family without an unsimulated style gives an empty list and is therefore not enumerated,
    // even when asked for by name.
    auto styles = StylesOf(family.name);
    // Every family is listed in its first style; one family in each.
    if (everyFamily) styles.resize(std::min<size_t>(styles.size(), 1));
    for (auto [weight, italic] : styles) AddFamilyEntries(family.name, weight, italic, which, charSet, &entries);
  }
  return entries;
}

template <bool kWide, class Proc>
int Run(const std::vector<Entry> &entries, Proc proc, LPARAM lParam) {
  // With no entries the callback never runs and the result is 1; otherwise it is the value of the
  // last callback made, so zero means that the callback stopped the enumeration.
  int result = 1;
  for (const Entry &e : entries) {
    if constexpr (kWide) {
      result = proc(reinterpret_cast<const LOGFONTW *>(&e.logFont), reinterpret_cast<const TEXTMETRICW *>(&e.metrics), e.fontType,
                    lParam);
    } else {
      // The narrow forms: the names in the machine's code page.
      ENUMLOGFONTEXA lf{};
      // The wide and narrow structures have the same layout up to the face name, so that part is
      // copied as bytes. From there on the character width shifts the offsets and each field is
      // set by itself.
      std::memcpy(&lf.elfLogFont, &e.logFont.elfLogFont, offsetof(LOGFONTW, lfFaceName));
      auto narrow = [](BYTE *to, size_t capacity, const WCHAR *from) {
        size_t n = 0;
        while (from[n]) ++n;
        std::string text = AnsiFromUtf16(std::u16string_view(from, n));
        size_t k = std::min(text.size(), capacity - 1);
        std::memcpy(to, text.data(), k);
        to[k] = 0;
      };
      narrow(reinterpret_cast<BYTE *>(lf.elfLogFont.lfFaceName), LF_FACESIZE, e.logFont.elfLogFont.lfFaceName);
      narrow(lf.elfFullName, LF_FULLFACESIZE, e.logFont.elfFullName);
      narrow(lf.elfStyle, LF_FACESIZE, e.logFont.elfStyle);
      narrow(lf.elfScript, LF_FACESIZE, e.logFont.elfScript);
      NEWTEXTMETRICEXA tm{};
      const NEWTEXTMETRICW &w = e.metrics.ntmTm;
      std::memcpy(&tm.ntmTm, &w, offsetof(NEWTEXTMETRICW, tmFirstChar));
      // Narrow metrics hold characters in one byte, so larger values are clamped rather than
      // truncated: 0x2122 becomes 0xFF, not 0x22.
      auto byte = [](WCHAR c) { return static_cast<BYTE>(std::min<UINT>(c, 0xFF)); };
      tm.ntmTm.tmFirstChar = byte(w.tmFirstChar), tm.ntmTm.tmLastChar = byte(w.tmLastChar);
      tm.ntmTm.tmDefaultChar = byte(w.tmDefaultChar), tm.ntmTm.tmBreakChar = byte(w.tmBreakChar);
      tm.ntmTm.tmItalic = w.tmItalic, tm.ntmTm.tmUnderlined = w.tmUnderlined, tm.ntmTm.tmStruckOut = w.tmStruckOut;
      tm.ntmTm.tmPitchAndFamily = w.tmPitchAndFamily, tm.ntmTm.tmCharSet = w.tmCharSet;
      tm.ntmTm.ntmFlags = w.ntmFlags, tm.ntmTm.ntmSizeEM = w.ntmSizeEM;
      tm.ntmTm.ntmCellHeight = w.ntmCellHeight, tm.ntmTm.ntmAvgWidth = w.ntmAvgWidth;
      tm.ntmFontSig = e.metrics.ntmFontSig;
      result = proc(reinterpret_cast<const LOGFONTA *>(&lf), reinterpret_cast<const TEXTMETRICA *>(&tm), e.fontType, lParam);
    }
    if (!result) break;
  }
  return result;
}

template <bool kWide, class Proc>
int EnumerateFor(HDC hdc, const std::u16string *face, BYTE charSet, bool perCharSet, Proc proc, LPARAM lParam) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return 0;
  if (!proc) return Fail(ERROR_INVALID_PARAMETER, 0);
  // The list is finished before the first callback runs, and the temporary vector lives until Run
  // returns. The pointers a callback receives are into that list or into Run's locals, so a
  // callback must copy what it wants to keep.
  return Run<kWide>(Enumerate(*dc, face, charSet, perCharSet), proc, lParam);
}

}  // namespace

// Installs or replaces the lister for one DC kind; an empty lister removes the entry, so the map
// never holds one that cannot be called.
void SetDeviceFontLister(DcKind kind, DeviceFontLister lister) {
  std::lock_guard<std::mutex> hold(ListerLock());
  if (lister)
    Listers()[kind] = std::move(lister);
  else
    Listers().erase(kind);
}

std::vector<DeviceFont> DeviceFontsOf(DeviceContext &dc) {
  DeviceFontLister lister;
  {
    std::lock_guard<std::mutex> hold(ListerLock());
    auto found = Listers().find(dc.Kind());
    if (found == Listers().end()) return {};
    // The lister is copied so that it can run after the lock is released. The mutex is not
    // recursive, and a lister that called SetDeviceFontLister under it would deadlock. A lister
    // replaced meanwhile may still finish a call already begun.
    lister = found->second;
  }
  return lister(dc);
}

}  // namespace quiv::gdi

using namespace quiv::gdi;

extern "C" {

// An empty lfFaceName selects every family and lfCharSet filters the families' character sets. The
// final flags argument is ignored.
WINGDIAPI int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD) {
  if (!lpLogfont) return Fail(ERROR_INVALID_PARAMETER, 0);
  size_t n = 0;
  while (n < LF_FACESIZE && lpLogfont->lfFaceName[n]) ++n;
  std::u16string face(lpLogfont->lfFaceName, lpLogfont->lfFaceName + n);
  return EnumerateFor<true>(hdc, &face, lpLogfont->lfCharSet, true, lpProc, lParam);
}

WINGDIAPI int WINAPI EnumFontFamiliesExA(HDC hdc, LPLOGFONTA lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam, DWORD) {
  if (!lpLogfont) return Fail(ERROR_INVALID_PARAMETER, 0);
  size_t n = 0;
  while (n < LF_FACESIZE && lpLogfont->lfFaceName[n]) ++n;
  // The name is converted to UTF-16 first, so both forms share the same matching and differ only
  // in how Run presents the entries.
  std::u16string face = quiv::Utf16FromAnsi(std::string_view(lpLogfont->lfFaceName, n));
  return EnumerateFor<false>(hdc, &face, lpLogfont->lfCharSet, true, lpProc, lParam);
}

WINGDIAPI int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
  std::u16string face(quiv::WideArg(lpLogfont));
  // Passing false for perCharSet gives one entry per listed style, in the first set the face
  // covers; DEFAULT_CHARSET is only a filler here.
  return EnumerateFor<true>(hdc, &face, DEFAULT_CHARSET, false, lpProc, lParam);
}

WINGDIAPI int WINAPI EnumFontFamiliesA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam) {
  std::u16string face = quiv::WideFromAnsiArg(lpLogfont);
  return EnumerateFor<false>(hdc, &face, DEFAULT_CHARSET, false, lpProc, lParam);
}

WINGDIAPI int WINAPI EnumFontsW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
  return EnumFontFamiliesW(hdc, lpLogfont, lpProc, lParam);
}

WINGDIAPI int WINAPI EnumFontsA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam) {
  return EnumFontFamiliesA(hdc, lpLogfont, lpProc, lParam);
}

}  // extern "C"
