// EngCreatePalette and EngDeletePalette, and the colour conversions of an
// engine palette.
#include <windows.h>
#include <winddi.h>

#include <bit>
#include <memory>

#include "quiv/ddi/engine_handles.h"
#include "quiv/ddi/engine_objects.h"

namespace quiv::ddi {
namespace {

// A channel of a bit-field value widened or narrowed to 8 bits.
BYTE ChannelOf(ULONG value, FLONG mask) {
  if (!mask) return 0;
  // Shift and width describe a mask whose set bits are adjacent: 0x07E0 gives shift 5 and width 6.
  int shift = std::countr_zero(mask);
  int width = std::popcount(mask);
  ULONG v = (value & mask) >> shift;
  // A wide channel keeps its top 8 bits: a 10-bit 1023 becomes 1023 >> 2 = 255.
  if (width >= 8) return BYTE(v >> (width - 8));
  // A narrower channel spreads over 0..255 (a 5-bit 31 is 255).
  ULONG top = (1u << width) - 1;
  // Adding top / 2 rounds to the nearest: a 5-bit 16 gives (4080 + 15) / 31 = 132, where plain
  // division would give 131.
  return BYTE((v * 255 + top / 2) / top);
}

// Goes the other way from ChannelOf but cuts low bits instead of rounding: 132 in a 5-bit mask is
// 132 >> 3 = 16 again. A channel wider than 8 bits gets zeros below, so 255 in 10 bits is 1020.
ULONG ValueOf(BYTE channel, FLONG mask) {
  if (!mask) return 0;
  int shift = std::countr_zero(mask);
  int width = std::popcount(mask);
  ULONG v = width >= 8 ? ULONG(channel) << (width - 8) : ULONG(channel) >> (8 - width);
  return (v << shift) & mask;
}

}  // namespace

COLORREF EnginePalette::ToColour(ULONG value) const {
  switch (mode) {
    case PAL_INDEXED:
      // An index past the table reads as black, and the mask drops the entry's top byte, which is
      // no part of the colour.
      return value < colours.size() ? colours[value] & 0xFFFFFF : 0;
    case PAL_RGB:
      return value & 0xFFFFFF;
    case PAL_BITFIELDS:
      return RGB(ChannelOf(value, masks[0]), ChannelOf(value, masks[1]), ChannelOf(value, masks[2]));
    default:  // PAL_BGR: blue in the low byte
      return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  }
}

ULONG EnginePalette::FromColour(COLORREF colour) const {
  BYTE r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  switch (mode) {
    case PAL_INDEXED: {
      ULONG best = 0;
      // -1 means no entry has been measured yet. The strict comparison below keeps the lowest
      // index among equally near colours, and an empty table yields index 0.
      long bestDistance = -1;
      for (size_t i = 0; i < colours.size(); ++i) {
        long dr = long(colours[i] & 0xFF) - r, dg = long((colours[i] >> 8) & 0xFF) - g, db = long((colours[i] >> 16) & 0xFF) - b;
        long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
          bestDistance = distance;
          best = ULONG(i);
        }
      }
      return best;
    }
    case PAL_RGB:
      return colour & 0xFFFFFF;
    case PAL_BITFIELDS:
      return ValueOf(r, masks[0]) | ValueOf(g, masks[1]) | ValueOf(b, masks[2]);
    default:
      // Red goes to bits 16 to 23 and blue to the low byte, mirroring the default case of
      // ToColour.
      return ULONG(r) << 16 | ULONG(g) << 8 | b;
  }
}

// The result is a plain pointer that owns nothing: it is good only while the table or another
// holder keeps the palette alive.
EnginePalette *FindPalette(HPALETTE palette) { return FindHandle<EnginePalette>(HandleKind::kPalette, palette).get(); }

}  // namespace quiv::ddi

using namespace quiv::ddi;

HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG *pulColors, FLONG flRed, FLONG flGreen, FLONG flBlue) {
  auto palette = std::make_shared<EnginePalette>();
  palette->mode = iMode;
  switch (iMode) {
    case PAL_INDEXED:
      if (cColors == 0 || cColors > 65536 || !pulColors) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      // The colours are copied, so the caller's array need not outlive this call.
      palette->colours.assign(pulColors, pulColors + cColors);
      break;
    case PAL_BITFIELDS:
      if (!flRed || !flGreen || !flBlue) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      palette->masks[0] = flRed;
      palette->masks[1] = flGreen;
      palette->masks[2] = flBlue;
      break;
    case PAL_RGB:
    case PAL_BGR:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  return reinterpret_cast<HPALETTE>(EngineHandles::Get().Insert(HandleKind::kPalette, palette));
}

BOOL APIENTRY EngDeletePalette(HPALETTE hpal) {
  // Remove checks the kind too, so a handle of another kind of object fails here and stays in the
  // table.
  if (!EngineHandles::Get().Remove(HandleKind::kPalette, reinterpret_cast<uintptr_t>(hpal))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
