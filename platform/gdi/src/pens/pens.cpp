// Pens as objects: CreatePen, CreatePenIndirect, ExtCreatePen; GetObject
// (LOGPEN, EXTLOGPEN) and selection.

#include <cstring>

#include "quiv/gdi/brush_object.h"
#include "quiv/gdi/device_context.h"

#include "quiv/kernel/errors.h"

using quiv::Fail;
namespace quiv::gdi {

// The width is kept without its sign, so -5 is stored as 5. The colour becomes a solid brush,
// which lets both kinds of pen share the same fields.
PenObject::PenObject(const LOGPEN &logPen)
    : GdiObject(OBJ_PEN),
      style_(logPen.lopnStyle),
      width_(DWORD(logPen.lopnWidth.x < 0 ? -logPen.lopnWidth.x : logPen.lopnWidth.x)),
      brush_{BS_SOLID, logPen.lopnColor, 0} {}

PenObject::PenObject(DWORD style, DWORD width, const LOGBRUSH &brush, std::vector<DWORD> styleEntries)
    : GdiObject(OBJ_EXTPEN), style_(style), width_(width), brush_(brush), styleEntries_(std::move(styleEntries)) {}

// A pen of CreatePen answers a LOGPEN; an extended pen an EXTLOGPEN with
// its style entries, and nothing to a buffer of any other size.
int PenObject::GetObjectData(int size, void *buffer, bool) const {
  if (!IsExtended()) {
    // Only a real buffer is held to the size of a LOGPEN; a null one goes on to CopyObjectAnswer.
    if (buffer && size < int(sizeof(LOGPEN))) return 0;
    LOGPEN log{style_, {LONG(width_), 0}, brush_.lbColor};
    return CopyObjectAnswer(&log, sizeof log, size, buffer);
  }
  // Counted from the offset of elpStyleEntry, because sizeof(EXTLOGPEN) already includes one
  // entry. Three entries need that offset plus 12 bytes, none just the offset.
  int full = int(offsetof(EXTLOGPEN, elpStyleEntry) + styleEntries_.size() * sizeof(DWORD));
  if (!buffer) return full;
  // A buffer larger than needed is accepted; the result is the number of bytes written, not the
  // buffer's size.
  if (size < full) return 0;
  EXTLOGPEN head{};
  head.elpPenStyle = style_;
  head.elpWidth = width_;
  head.elpBrushStyle = brush_.lbStyle;
  head.elpColor = brush_.lbColor;
  head.elpHatch = brush_.lbHatch;
  head.elpNumEntries = DWORD(styleEntries_.size());
  // Stops before the entry array: for a pen without entries the caller's buffer may end right
  // there.
  memcpy(buffer, &head, offsetof(EXTLOGPEN, elpStyleEntry));
  if (!styleEntries_.empty())
    memcpy(static_cast<BYTE *>(buffer) + offsetof(EXTLOGPEN, elpStyleEntry), styleEntries_.data(),
           styleEntries_.size() * sizeof(DWORD));
  return full;
}

HGDIOBJ PenObject::SelectInto(DeviceContext &dc, HGDIOBJ self) {
  DcState &state = dc.State();
  // Read before the assignment below replaces it, since the caller gets the old pen's handle back.
  HGDIOBJ previous = state.pen.Handle();
  state.pen = Selected(self, ReferenceObject(self));
  return previous;
}

}  // namespace quiv::gdi

using namespace quiv::gdi;

extern "C" {

WINGDIAPI HPEN WINAPI CreatePenIndirect(const LOGPEN *plpen) {
  if (!plpen) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  LOGPEN log = *plpen;
  // PS_USERSTYLE and PS_ALTERNATE lie above this limit and can only be had through ExtCreatePen.
  if (log.lopnStyle > PS_INSIDEFRAME) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  log.lopnWidth.y = 0;
  return static_cast<HPEN>(InsertObject(std::make_shared<PenObject>(log)));
}

WINGDIAPI HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  // A negative style turns into a huge unsigned one (-1 becomes 0xFFFFFFFF), which the range test
  // in CreatePenIndirect refuses.
  LOGPEN log{UINT(iStyle), {cWidth, 0}, color};
  return CreatePenIndirect(&log);
}

// Cosmetic pens are one pixel wide and solid-coloured; user styles need
// their entries (at most 16, not all zero) and other styles none.
WINGDIAPI HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH *plbrush, DWORD cStyle, const DWORD *pstyle) {
  DWORD type = iPenStyle & PS_TYPE_MASK, style = iPenStyle & PS_STYLE_MASK;
  // Every later test runs only while `valid` holds, so a null plbrush is never read. The end cap
  // and join masks are wider than the values defined in them, hence the upper limits.
  bool valid = plbrush && (type == PS_COSMETIC || type == PS_GEOMETRIC) && style <= PS_ALTERNATE &&
               (iPenStyle & ~(PS_TYPE_MASK | PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK)) == 0 &&
               (iPenStyle & PS_ENDCAP_MASK) <= PS_ENDCAP_FLAT && (iPenStyle & PS_JOIN_MASK) <= PS_JOIN_MITER;
  if (valid && type == PS_COSMETIC) valid = cWidth == 1 && plbrush->lbStyle == BS_SOLID;
  if (valid && type == PS_GEOMETRIC) valid = style != PS_ALTERNATE;
  std::vector<DWORD> entries;
  if (valid && style == PS_USERSTYLE) {
    valid = cStyle > 0 && cStyle <= 16 && pstyle;
    if (valid) {
      entries.assign(pstyle, pstyle + cStyle);
      DWORD sum = 0;
      // Joined with OR, as adding could wrap: two entries of 0x80000000 add up to 0 in 32 bits,
      // but their OR is not zero.
      for (DWORD e : entries) sum |= e;
      valid = sum != 0;
    }
  } else if (valid) {
    valid = cStyle == 0 && !pstyle;
  }
  if (valid && plbrush->lbStyle != BS_SOLID && plbrush->lbStyle != BS_NULL && plbrush->lbStyle != BS_HATCHED &&
      plbrush->lbStyle != BS_PATTERN && plbrush->lbStyle != BS_DIBPATTERN && plbrush->lbStyle != BS_DIBPATTERNPT)
    valid = false;
  if (!valid) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  // A null brush paints nothing, so the result is a plain PS_NULL pen of type OBJ_PEN, whatever
  // width and style were asked for. The arguments must still have passed the tests above.
  if (plbrush->lbStyle == BS_NULL) {
    LOGPEN log{PS_NULL, {0, 0}, 0};
    return CreatePenIndirect(&log);
  }
  auto pen = std::make_shared<PenObject>(iPenStyle, cWidth, *plbrush, std::move(entries));
  if (plbrush->lbStyle != BS_SOLID) {
    // The brush the pen fills with, made as CreateBrushIndirect makes it:
    // a pattern's pixels are copied now.
    HBRUSH made = CreateBrushIndirect(plbrush);
    if (!made) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    // The pen takes its own reference on the brush, so the temporary handle can be deleted next
    // while the brush lives on with the pen.
    pen->SetFillBrush(ReferenceObjectAs<BrushObject>(made));
    DeleteObject(made);
  }
  return static_cast<HPEN>(InsertObject(std::move(pen)));
}

}  // extern "C"
