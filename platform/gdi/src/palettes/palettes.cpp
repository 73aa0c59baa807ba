// Palettes: CreatePalette, CreateHalftonePalette, SelectPalette,
// RealizePalette, the palette entries, GetNearestPaletteIndex,
// UpdateColors and the system palette. The screen is a true-colour device:
// a palette only matters for PALETTEINDEX colours and DIB_PAL_COLORS.

#include "quiv/gdi/brush_object.h"
#include "quiv/gdi/device_context.h"
#include "quiv/gdi/dib.h"

#include "quiv/kernel/errors.h"

using quiv::Fail;
namespace quiv::gdi {

UINT PaletteObject::Nearest(COLORREF colour) const {
  int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  UINT best = 0;
  int bestDistance = 0x7FFFFFFF;
  for (size_t i = 0; i < entries_.size(); ++i) {
    int dr = entries_[i].peRed - r, dg = entries_[i].peGreen - g, db = entries_[i].peBlue - b;
    int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = UINT(i);
      if (!distance) break;
    }
  }
  return best;
}

// GetObject of a palette: its number of entries, as a WORD.
int PaletteObject::GetObjectData(int size, void *buffer, bool) const {
  WORD count = WORD(entries_.size());
  return CopyObjectAnswer(&count, sizeof count, size, buffer);
}

}  // namespace quiv::gdi

using namespace quiv::gdi;

extern "C" {

WINGDIAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE *plpal) {
  if (!plpal || plpal->palVersion != 0x300 || plpal->palNumEntries == 0) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  std::vector<PALETTEENTRY> entries(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
  return static_cast<HPALETTE>(InsertObject(std::make_shared<PaletteObject>(std::move(entries))));
}

// 256 colours: the ten first and ten last static colours of the system
// palette around a 6x6x6 colour cube and 20 greys between its own.
// The halftone palette: the ten static colours at each end, and between
// them a cube of eight reds, eight greens and four blues, red varying
// fastest (index i is red (i & 7) * 32, green (i >> 3 & 7) * 32, blue
// (i >> 6) * 64; the static colours take the cube's first and last ten).
WINGDIAPI HPALETTE WINAPI CreateHalftonePalette(HDC) {
  const std::vector<PALETTEENTRY> system = PaletteOf(nullptr);
  std::vector<PALETTEENTRY> entries(256);
  for (size_t i = 0; i < entries.size(); ++i)
    entries[i] = PALETTEENTRY{BYTE((i & 7) * 32), BYTE((i >> 3 & 7) * 32), BYTE((i >> 6) * 64), 0};
  for (size_t i = 0; i < 10; ++i) {
    entries[i] = system[i];
    entries[entries.size() - 10 + i] = system[system.size() - 10 + i];
  }
  return static_cast<HPALETTE>(InsertObject(std::make_shared<PaletteObject>(std::move(entries))));
}

WINGDIAPI HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return nullptr;
  auto palette = ReferenceObjectAs<PaletteObject>(hPal);
  if (!palette) return Fail(ERROR_INVALID_HANDLE, nullptr);
  DcState &state = dc->State();
  HGDIOBJ previous = state.palette.Handle();
  state.palette = Selected(hPal, palette);
  return static_cast<HPALETTE>(previous);
}

// A true-colour device shows every colour as it is: realising maps no
// entries into a system palette.
WINGDIAPI UINT WINAPI RealizePalette(HDC hdc) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc) return GDI_ERROR;
  return 0;
}

WINGDIAPI UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  auto palette = ReferenceObjectAs<PaletteObject>(hpal);
  if (!palette) return 0;
  const std::vector<PALETTEENTRY> &entries = palette->Entries();
  if (!pPalEntries) return UINT(entries.size());
  UINT n = 0;
  for (; n < cEntries && iStart + n < entries.size(); ++n) pPalEntries[n] = entries[iStart + n];
  return n;
}

WINGDIAPI UINT WINAPI SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY *pPalEntries) {
  auto palette = ReferenceObjectAs<PaletteObject>(hpal);
  if (!palette || !pPalEntries || palette->IsStock()) return 0;
  std::vector<PALETTEENTRY> &entries = palette->Entries();
  UINT n = 0;
  for (; n < cEntries && iStart + n < entries.size(); ++n) entries[iStart + n] = pPalEntries[n];
  return n;
}

WINGDIAPI UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF color) {
  auto palette = ReferenceObjectAs<PaletteObject>(h);
  if (!palette) return CLR_INVALID;
  return palette->Nearest(color);
}

WINGDIAPI BOOL WINAPI UpdateColors(HDC hdc) { return FindDC(hdc) != nullptr; }

// Only a palette device has a system palette.
WINGDIAPI UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT, UINT, LPPALETTEENTRY) {
  DeviceContextRef dc = FindDC(hdc);
  if (!dc || !(dc->GetCap(RASTERCAPS) & RC_PALETTE)) return 0;
  return 0;
}

WINGDIAPI UINT WINAPI GetSystemPaletteUse(HDC hdc) { return FindDC(hdc) ? SYSPAL_STATIC : SYSPAL_ERROR; }

}  // extern "C"
