// CreateFont, CreateFontIndirect, the stock fonts, GetObject on a font, and
// the realisation of a DC's font at the DC's mapping.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "quiv/gdi/font_object.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/unicode.h"

using quiv::Fail;

namespace quiv::gdi {

namespace {

LOGFONTA NarrowLogFont(const LOGFONTW &wide) {
  LOGFONTA narrow;
  std::memcpy(&narrow, &wide, offsetof(LOGFONTW, lfFaceName));
  std::memset(narrow.lfFaceName, 0, sizeof narrow.lfFaceName);
  size_t length = 0;
  while (length < LF_FACESIZE && wide.lfFaceName[length]) ++length;
  std::string face = AnsiFromUtf16(std::u16string_view(wide.lfFaceName, length));
  std::memcpy(narrow.lfFaceName, face.data(), std::min<size_t>(face.size(), LF_FACESIZE - 1));
  return narrow;
}

LOGFONTW WideLogFont(const LOGFONTA &narrow) {
  LOGFONTW wide;
  std::memcpy(&wide, &narrow, offsetof(LOGFONTA, lfFaceName));
  std::memset(wide.lfFaceName, 0, sizeof wide.lfFaceName);
  size_t length = 0;
  while (length < LF_FACESIZE && narrow.lfFaceName[length]) ++length;
  std::u16string face = Utf16FromAnsi(std::string_view(narrow.lfFaceName, length));
  std::memcpy(wide.lfFaceName, face.data(), std::min<size_t>(face.size(), LF_FACESIZE - 1) * sizeof(WCHAR));
  return wide;
}

HFONT InsertFont(const LOGFONTW &logFont) {
  LOGFONTW copy = logFont;
  copy.lfFaceName[LF_FACESIZE - 1] = 0;  // a face name without its end is cut
  return static_cast<HFONT>(InsertObject(std::make_shared<FontObject>(copy)));
}

LOGFONTW StockLogFont(LONG height, LONG width, LONG weight, BYTE charSet, BYTE pitchAndFamily, std::u16string_view face) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfWeight = weight;
  lf.lfCharSet = charSet;
  lf.lfPitchAndFamily = pitchAndFamily;
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return lf;
}

// The stock fonts, as their LOGFONTs read on Windows.
const struct StockFonts {
  StockFonts() {
    auto add = [](int index, LOGFONTW lf) { RegisterStockFactory(index, [lf] { return std::make_shared<FontObject>(lf); }); };
    constexpr BYTE kFixedModern = FIXED_PITCH | FF_MODERN, kVariableSwiss = VARIABLE_PITCH | FF_SWISS;
    add(OEM_FIXED_FONT, StockLogFont(12, 8, FW_NORMAL, OEM_CHARSET, kFixedModern, u"Terminal"));
    add(ANSI_FIXED_FONT, StockLogFont(12, 9, FW_NORMAL, ANSI_CHARSET, kFixedModern, u"Courier"));
    add(ANSI_VAR_FONT, StockLogFont(12, 9, FW_NORMAL, ANSI_CHARSET, kVariableSwiss, u"MS Sans Serif"));
    add(SYSTEM_FONT, StockLogFont(16, 7, FW_BOLD, ANSI_CHARSET, kVariableSwiss, u"System"));
    add(DEVICE_DEFAULT_FONT, StockLogFont(16, 0, FW_BOLD, ANSI_CHARSET, kVariableSwiss, u"System"));
    add(SYSTEM_FIXED_FONT, StockLogFont(16, 8, FW_NORMAL, ANSI_CHARSET, kFixedModern, u"Fixedsys"));
    add(DEFAULT_GUI_FONT, StockLogFont(-11, 0, FW_NORMAL, DEFAULT_CHARSET, kVariableSwiss, u"MS Shell Dlg"));
  }
} g_stockFonts;

}  // namespace

int FontObject::GetObjectData(int size, void *buffer, bool wide) const {
  if (wide) return CopyObjectAnswer(&logFont_, sizeof logFont_, size, buffer);
  LOGFONTA narrow = NarrowLogFont(logFont_);
  return CopyObjectAnswer(&narrow, sizeof narrow, size, buffer);
}

HGDIOBJ FontObject::SelectInto(DeviceContext &dc, HGDIOBJ self) {
  DcState &state = dc.State();
  HGDIOBJ previous = state.font.Handle();
  state.font = Selected(self, ReferenceObject(self));
  return previous;
}

UINT CodePageOfCharSet(BYTE charSet) {
  switch (charSet) {
    case ANSI_CHARSET:
      return 1252;
    case EASTEUROPE_CHARSET:
      return 1250;
    case RUSSIAN_CHARSET:
      return 1251;
    case GREEK_CHARSET:
      return 1253;
    case TURKISH_CHARSET:
      return 1254;
    case HEBREW_CHARSET:
      return 1255;
    case ARABIC_CHARSET:
      return 1256;
    case BALTIC_CHARSET:
      return 1257;
    case VIETNAMESE_CHARSET:
      return 1258;
    case THAI_CHARSET:
      return 874;
    case SHIFTJIS_CHARSET:
      return 932;
    case GB2312_CHARSET:
      return 936;
    case HANGEUL_CHARSET:
      return 949;
    case CHINESEBIG5_CHARSET:
      return 950;
    case OEM_CHARSET:
      return CP_OEMCP;
    default:
      return CP_ACP;
  }
}

BYTE MachineCharSet() {
  switch (GetACP()) {
    case 1250:
      return EASTEUROPE_CHARSET;
    case 1251:
      return RUSSIAN_CHARSET;
    default:
      return ANSI_CHARSET;
  }
}

std::u16string WidenText(const DcFont &font, const char *text, int count) {
  std::u16string wide;
  if (!text || count <= 0) return wide;
  BYTE charSet = font.instance ? font.instance->Metrics().charSet : ANSI_CHARSET;
  if (charSet == SYMBOL_CHARSET) {
    // A symbol font's bytes are its character codes.
    for (int i = 0; i < count; ++i) wide.push_back(static_cast<unsigned char>(text[i]));
    return wide;
  }
  UINT codePage = CodePageOfCharSet(charSet);
  int length = MultiByteToWideChar(codePage, 0, text, count, nullptr, 0);
  if (length <= 0) codePage = CP_ACP, length = MultiByteToWideChar(codePage, 0, text, count, nullptr, 0);
  if (length <= 0) return wide;
  wide.resize(static_cast<size_t>(length));
  MultiByteToWideChar(codePage, 0, text, count, reinterpret_cast<LPWSTR>(wide.data()), length);
  return wide;
}

TextMapping TextMappingOf(DeviceContext &dc, const LOGFONTW &logFont) {
  const Transform &t = dc.LogicalToDevice();
  TextMapping mapping;
  auto turn = [](LONG tenths) {
    tenths %= 3600;
    return tenths < 0 ? tenths + 3600 : tenths;
  };
  LONG escapement = turn(logFont.lfEscapement), orientation = turn(logFont.lfOrientation);
  bool plain = t.m12 == 0 && t.m21 == 0 && t.m11 > 0 && t.m22 > 0;
  if (dc.State().graphicsMode != GM_ADVANCED || (plain && escapement == orientation)) {
    // The escapement is an angle on the device and turns the glyphs too;
    // the mapping only sizes them.
    mapping.scaleX = std::hypot(t.m11, t.m12);
    mapping.scaleY = std::hypot(t.m21, t.m22);
    if (mapping.scaleX <= 0) mapping.scaleX = 1;
    if (mapping.scaleY <= 0) mapping.scaleY = 1;
    mapping.escapement = escapement;
    return mapping;
  }
  // The advanced mode draws the glyphs through the whole transform: a
  // glyph's up is the logical -y, so a mapping with y upwards turns it
  // over. The font is sized by the transform's scale along the baseline
  // (so that advances in logical units keep their size), the rest of the
  // transform goes with the glyphs; they turn by the orientation, the
  // baseline by the escapement.
  double e = escapement * M_PI / 1800.0, ce = std::cos(e), se = std::sin(e);
  double scale = std::hypot(t.m11 * ce - t.m21 * se, t.m12 * ce - t.m22 * se);
  if (!(scale > 1e-9)) scale = 1;
  mapping.scaleX = mapping.scaleY = scale;
  mapping.transformed = true;
  // Logical to device, per font pixel: x' = a x + c y, y' = b x + d y.
  double a = t.m11 / scale, b = t.m12 / scale, c = t.m21 / scale, d = t.m22 / scale;
  double o = orientation * M_PI / 1800.0, co = std::cos(o), so = std::sin(o);
  // A glyph point (x, y upwards) turned by the orientation is the logical
  // point (x co - y so, -(x so + y co)); on the device with y upwards:
  double g11 = a * co - c * so, g12 = -(b * co - d * so), g21 = -(a * so + c * co), g22 = b * so + d * co;
  const double m[4] = {g11, g12, g21, g22};
  for (int i = 0; i < 4; ++i) mapping.glyphMatrix[i] = static_cast<LONG>(std::lround(m[i] * 65536));
  mapping.along[0] = a * ce - c * se, mapping.along[1] = b * ce - d * se;
  mapping.down[0] = a * se + c * ce, mapping.down[1] = b * se + d * ce;
  return mapping;
}

std::shared_ptr<FontInstance> FontObject::Realize(DeviceContext &dc) {
  TextMapping mapping = TextMappingOf(dc, logFont_);
  std::lock_guard<std::mutex> hold(lock_);
  std::array<LONG, 4> glyphMatrix = {mapping.glyphMatrix[0], mapping.glyphMatrix[1], mapping.glyphMatrix[2],
                                     mapping.glyphMatrix[3]};
  if (last_.instance && last_.scaleX == mapping.scaleX && last_.scaleY == mapping.scaleY &&
      last_.escapement == mapping.escapement && last_.glyphMatrix == glyphMatrix)
    return last_.instance;
  FontRequest request;
  size_t length = 0;
  while (length < LF_FACESIZE && logFont_.lfFaceName[length]) ++length;
  request.face.assign(logFont_.lfFaceName, logFont_.lfFaceName + length);
  auto toDevice = [](LONG logical, double scale) -> LONG {
    if (logical == 0) return 0;
    LONG pixels = static_cast<LONG>(std::lround(logical * scale));
    return pixels ? pixels : (logical < 0 ? -1 : 1);
  };
  request.height = toDevice(logFont_.lfHeight, mapping.scaleY);
  request.width = logFont_.lfWidth > 0 ? toDevice(logFont_.lfWidth, mapping.scaleX) : 0;
  request.weight = logFont_.lfWeight;
  request.italic = logFont_.lfItalic != 0;
  request.charSet = logFont_.lfCharSet == DEFAULT_CHARSET ? MachineCharSet() : logFont_.lfCharSet;
  request.pitchAndFamily = logFont_.lfPitchAndFamily;
  request.escapement = mapping.escapement;
  std::copy(glyphMatrix.begin(), glyphMatrix.end(), request.glyphMatrix);
  auto instance = FontEngine::Get().Realize(request);
  // Unequal scales along x and y (an anisotropic mapping) stretch the glyphs
  // as they stretch everything else.
  if (instance && request.width == 0 && std::fabs(mapping.scaleX - mapping.scaleY) > 1e-9 * mapping.scaleY) {
    request.width = std::max<LONG>(1, std::lround(instance->Metrics().aveCharWidth * mapping.scaleX / mapping.scaleY));
    instance = FontEngine::Get().Realize(request);
  }
  last_ = {mapping.scaleX, mapping.scaleY, mapping.escapement, glyphMatrix, instance};
  return instance;
}

bool CurrentFont(DeviceContext &dc, DcFont *font) {
  font->object = dc.State().font.As<FontObject>();
  if (!font->object) {
    HGDIOBJ stock = StockObject(SYSTEM_FONT);
    dc.State().font = Selected(stock, ReferenceObject(stock));
    font->object = dc.State().font.As<FontObject>();
    if (!font->object) return false;
  }
  font->mapping = TextMappingOf(dc, font->object->LogFont());
  font->instance = font->object->Realize(dc);
  return font->instance != nullptr;
}

}  // namespace quiv::gdi

using namespace quiv::gdi;

extern "C" {

WINGDIAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW *lplf) {
  if (!lplf) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  return InsertFont(*lplf);
}

WINGDIAPI HFONT WINAPI CreateFontIndirectA(const LOGFONTA *lplf) {
  if (!lplf) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  LOGFONTA copy = *lplf;
  copy.lfFaceName[LF_FACESIZE - 1] = 0;
  return InsertFont(WideLogFont(copy));
}

WINGDIAPI HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                                   DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                                   DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName) {
  LOGFONTW lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = static_cast<BYTE>(bItalic);
  lf.lfUnderline = static_cast<BYTE>(bUnderline);
  lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut);
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  if (pszFaceName)
    for (int i = 0; i < LF_FACESIZE - 1 && pszFaceName[i]; ++i) lf.lfFaceName[i] = pszFaceName[i];
  return InsertFont(lf);
}

WINGDIAPI HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                                   DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                                   DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName) {
  std::u16string face = quiv::WideFromAnsiArg(pszFaceName);
  return CreateFontW(cHeight, cWidth, cEscapement, cOrientation, cWeight, bItalic, bUnderline, bStrikeOut, iCharSet,
                     iOutPrecision, iClipPrecision, iQuality, iPitchAndFamily, pszFaceName ? face.c_str() : nullptr);
}

}  // extern "C"
