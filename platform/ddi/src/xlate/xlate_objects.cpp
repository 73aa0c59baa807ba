// XLATEOBJ: XLATEOBJ_iXlate and XLATEOBJ_cGetPalette. A translation from
// an indexed source carries its table (pulXlate, XO_TABLE); any other is
// computed colour by colour through the two palettes.
#include <windows.h>
#include <winddi.h>

#include <algorithm>
#include <atomic>

#include "quiv/ddi/engine_objects.h"

namespace quiv::ddi {
namespace {

std::atomic<ULONG> g_xlateUniq{1};

// What XLATEOBJ_cGetPalette hands out: indexed colours as they are, the
// others' palettes as masks.
std::vector<ULONG> Entries(const EnginePalette &palette) {
  switch (palette.mode) {
    case PAL_INDEXED:
      return palette.colours;
    case PAL_BITFIELDS:
      return {palette.masks[0], palette.masks[1], palette.masks[2]};
    case PAL_RGB:
      return {0x0000FF, 0x00FF00, 0xFF0000};
    default:
      return {0xFF0000, 0x00FF00, 0x0000FF};
  }
}

}  // namespace

std::unique_ptr<EngineXlate> EngineXlate::Trivial() {
  auto x = std::make_unique<EngineXlate>();
  x->xo.iUniq = g_xlateUniq++;
  x->xo.flXlate = XO_TRIVIAL;
  x->xo.iSrcType = PAL_BGR;
  x->xo.iDstType = PAL_BGR;
  return x;
}

std::unique_ptr<EngineXlate> EngineXlate::Between(const EnginePalette &source, const EnginePalette &destination) {
  auto x = std::make_unique<EngineXlate>();
  x->source = source;
  x->destination = destination;
  x->xo.iUniq = g_xlateUniq++;
  x->xo.iSrcType = USHORT(source.mode);
  x->xo.iDstType = USHORT(destination.mode);
  if (source.mode == PAL_INDEXED) {
    for (ULONG c : source.colours) x->table.push_back(destination.FromColour(c & 0xFFFFFF));
    x->xo.flXlate = XO_TABLE;
    x->xo.cEntries = ULONG(x->table.size());
    x->xo.pulXlate = x->table.data();
  } else if (source.mode == destination.mode &&
             (source.mode != PAL_BITFIELDS || std::equal(source.masks, source.masks + 3, destination.masks))) {
    x->xo.flXlate = XO_TRIVIAL;
  }
  if (destination.mode == PAL_INDEXED && destination.colours.size() == 2) x->xo.flXlate |= XO_TO_MONO;
  return x;
}

ULONG EngineXlate::Translate(ULONG colour) const {
  if (xo.flXlate & XO_TABLE) return colour < table.size() ? table[colour] : 0;
  if (xo.flXlate & XO_TRIVIAL) return colour;
  return destination.FromColour(source.ToColour(colour));
}

}  // namespace quiv::ddi

using namespace quiv::ddi;

ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ *pxlo, ULONG iColor) {
  if (!pxlo) return iColor;
  return EngineXlate::From(pxlo)->Translate(iColor);
}

// The entries of the source or destination palette; with pPal null, how
// many there are.
ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ *pxlo, ULONG iPal, ULONG cPal, ULONG *pPal) {
  if (!pxlo || (iPal != XO_SRCPALETTE && iPal != XO_DESTPALETTE && iPal != XO_DESTDCPALETTE)) return 0;
  EngineXlate *x = EngineXlate::From(pxlo);
  std::vector<ULONG> entries = Entries(iPal == XO_SRCPALETTE ? x->source : x->destination);
  if (!pPal) return ULONG(entries.size());
  ULONG count = std::min<ULONG>(cPal, ULONG(entries.size()));
  std::copy(entries.begin(), entries.begin() + count, pPal);
  return count;
}
