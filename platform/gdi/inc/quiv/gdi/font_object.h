// Font objects (CreateFont, CreateFontIndirect, the stock fonts) and the
// font a DC draws with: the object's LOGFONT realised at the DC's mapping.
#pragma once

#include <windows.h>

#include <array>
#include <cmath>
#include <memory>
#include <mutex>

#include "quiv/gdi/device_context.h"
#include "quiv/gdi/font_engine.h"
#include "quiv/gdi/objects.h"

namespace quiv::gdi {

class QUIV_INTERNAL FontObject : public GdiObject {
 public:
  explicit FontObject(const LOGFONTW &logFont) : GdiObject(OBJ_FONT), logFont_(logFont) {}

  const LOGFONTW &LogFont() const { return logFont_; }

  int GetObjectData(int size, void *buffer, bool wide) const override;
  HGDIOBJ SelectInto(DeviceContext &dc, HGDIOBJ self) override;

  // The face at the size the DC's mapping gives the LOGFONT; kept for the
  // next call at the same scale.
  std::shared_ptr<FontInstance> Realize(DeviceContext &dc);

 private:
  LOGFONTW logFont_;
  std::mutex lock_;
  struct Realized {
    double scaleX = 0, scaleY = 0;
    LONG escapement = 0;
    std::array<LONG, 4> glyphMatrix{};
    std::shared_ptr<FontInstance> instance;
  } last_;
};

// How the font of a DC maps between its logical units and the device's
// pixels: lengths along the text and across it, and the angle of the
// baseline on the device (tenths of a degree, counter-clockwise). In the
// advanced graphics mode the world transform may also shear, mirror or
// turn the text, and the glyphs may turn apart from the baseline: then the
// glyphs have a matrix of their own (FontRequest::glyphMatrix), and `along`
// and `down` are the device steps of one font pixel along the baseline and
// down across it.
struct TextMapping {
  double scaleX = 1, scaleY = 1;
  LONG escapement = 0;
  bool transformed = false;
  LONG glyphMatrix[4] = {65536, 0, 0, 65536};
  double along[2] = {1, 0}, down[2] = {0, 1};
  LONG ToLogicalX(double pixels) const { return static_cast<LONG>(std::lround(pixels / scaleX)); }
  LONG ToLogicalY(double pixels) const { return static_cast<LONG>(std::lround(pixels / scaleY)); }
};
QUIV_INTERNAL TextMapping TextMappingOf(DeviceContext &dc, const LOGFONTW &logFont);

// The font selected into a DC, realised; null when none can be (no font
// file on the machine at all).
struct DcFont {
  FontObject *object = nullptr;
  std::shared_ptr<FontInstance> instance;
  TextMapping mapping;
};
QUIV_INTERNAL bool CurrentFont(DeviceContext &dc, DcFont *font);

// The code page that ANSI text in a font of this character set is written
// in (the machine's for DEFAULT_CHARSET).
QUIV_INTERNAL UINT CodePageOfCharSet(BYTE charSet);
// The character set a font asking for DEFAULT_CHARSET gets on this machine.
QUIV_INTERNAL BYTE MachineCharSet();
// ANSI text of a DC's font as UTF-16.
QUIV_INTERNAL std::u16string WidenText(const DcFont &font, const char *text, int count);

}  // namespace quiv::gdi
