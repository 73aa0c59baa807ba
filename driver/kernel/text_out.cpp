// Text: by font name when the user allows it and the printer has the
// font's family (one record with the face, the characters, their
// positions and the font's metrics), else as the glyphs GDI renders into
// the band memory, strip by strip, each strip sent as a bitmap.
#include <windows.h>
#include <winddi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "drawrec.h"
#include "record_writer.h"

namespace drawrec {

namespace {

// What a font object's pvConsumer remembers of the printer's answer.
constexpr ULONG_PTR kFamilyPresent = 0x524E0000;
constexpr ULONG_PTR kFamilyAbsent = 0x524E0001;
// String flags that rule out the record by name. With SO_GLYPHINDEX_TEXTOUT, for example, the
// string holds glyph indices instead of characters, and those belong to one particular font file.
constexpr FLONG kNotByName = SO_GLYPHINDEX_TEXTOUT | SO_ESC_NOT_ORIENT | SO_REVERSED;
// The temporary clip of a strip: a rectangle.
constexpr BYTE kStripClipOptions = 1;

bool IsEmpty(const RECTL &r) { return r.left >= r.right || r.top >= r.bottom; }

// Rectangles that don't meet give an inverted result, not a zero one, so callers test it with
// IsEmpty before they use it.
RECTL Intersect(const RECTL &a, const RECTL &b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Recognises the all-zero rectangle that ends the prclExtra list. This differs from IsEmpty, which
// is also true of other rectangles without area.
bool IsNull(const RECTL &r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// The family name lies inside the metrics block, at a byte offset from its start, so the pointer
// is good only as long as ifi is.
const WCHAR *FamilyName(const IFIMETRICS *ifi) {
  return reinterpret_cast<const WCHAR *>(reinterpret_cast<const BYTE *>(ifi) + ifi->dpwszFamilyName);
}

size_t Length(const WCHAR *text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// The printer's answer for a face: a REC_FONTQUERY whose written count
// says whether it has one. A face too long to ask for counts as absent.
bool AskForFace(DeviceBlock *block, const WCHAR *face) {
  const size_t n = Length(face);
  if (n >= kFontQueryFaceChars) return false;
  FontQueryRecord query = {};
  query.type = kGroupEnd | REC_FONTQUERY;
  memcpy(query.face, face, n * sizeof(WCHAR));
  // Starts at zero, so a write that fails without setting it reads as "no such family". The return
  // value isn't needed, since the count carries the answer.
  DWORD written = 0;
  EngWritePrinter(block->printer, &query, sizeof query, &written);
  return written == sizeof query;
}

// The answer is remembered in pvConsumer only when fsType has FM_READONLY_EMBED; for other fonts
// each call sends a new query. A remembered answer isn't asked again while the font object keeps
// it.
bool PrinterHasFamily(DeviceBlock *block, FONTOBJ *pfo, const IFIMETRICS *ifi) {
  if (!(ifi->fsType & FM_READONLY_EMBED)) return AskForFace(block, FamilyName(ifi));
  const ULONG_PTR cached = reinterpret_cast<ULONG_PTR>(pfo->pvConsumer);
  // Any value other than the two marks, such as the null of an unused field, means that the
  // printer hasn't been asked yet.
  if (cached == kFamilyPresent || cached == kFamilyAbsent) return cached == kFamilyPresent;
  const bool has = AskForFace(block, FamilyName(ifi));
  pfo->pvConsumer = reinterpret_cast<PVOID>(has ? kFamilyPresent : kFamilyAbsent);
  return has;
}

// An upright font whose two scales stay within 5 % of each other.
bool KeepsItsAspect(XFORMOBJ *pxo) {
  XFORML xform;
  if (!pxo || XFORMOBJ_iGetXform(pxo, &xform) == DDI_ERROR) return false;
  // The two off-diagonal elements are tested as raw bits, without floating-point arithmetic. Any
  // set bit refuses the font, so even a negative zero counts as turned.
  uint32_t m12, m21;
  memcpy(&m12, &xform.eM12, sizeof m12);
  memcpy(&m21, &xform.eM21, sizeof m21);
  if (m12 || m21) return false;
  // Integer vectors along each axis give the two scales as whole numbers. With v = 200 and h = 190
  // the difference of 10 equals 200 / 20 and passes; with h = 189 it is 11 and fails. A mirrored
  // font fails because v or h isn't positive.
  POINTL in[2] = {{0, 10000}, {10000, 0}}, out[2] = {};
  if (!XFORMOBJ_bApplyXform(pxo, XF_LTOL, 2, in, out)) return false;
  const LONG v = out[0].y, h = out[1].x;
  return v > 0 && h > 0 && std::labs(v - h) <= std::max(v, h) / 20;
}

// The printer is asked only after the permission, the string and the font type have passed, so a
// string refused by those tests costs no write.
bool GoesByFontName(DeviceBlock *block, STROBJ *pstro, FONTOBJ *pfo, CLIPOBJ *pco) {
  if (!DevModeDword(*block, kUserModeText)) return false;
  if (pstro->flAccel & kNotByName) return false;
  if (pstro->cGlyphs == 0 || !pstro->pwszOrg) return false;
  for (ULONG i = 0; i < pstro->cGlyphs; ++i)
    if (pstro->pwszOrg[i] == 0) return false;
  if (!(pfo->flFontType & TRUETYPE_FONTTYPE) || (pfo->flFontType & DEVICE_FONTTYPE)) return false;
  const IFIMETRICS *ifi = FONTOBJ_pifi(pfo);
  if (!ifi || !(ifi->flInfo & FM_INFO_TECH_TRUETYPE)) return false;
  if (!PrinterHasFamily(block, pfo, ifi)) return false;
  if (!KeepsItsAspect(FONTOBJ_pxoGetXform(pfo))) return false;
  // The record has room for one clip rectangle, so a complex clip must take the glyph path, which
  // enumerates its rectangles.
  return !pco || pco->iDComplexity == DC_TRIVIAL || pco->iDComplexity == DC_RECT;
}

// The kind 1 record: the font and the string, for the printer's own font.
BOOL SendByFontName(DeviceBlock *block, STROBJ *pstro, FONTOBJ *pfo, CLIPOBJ *pco, RECTL *prclOpaque, BRUSHOBJ *pboFore,
                    BRUSHOBJ *pboOpaque, MIX mix) {
  const IFIMETRICS *ifi = FONTOBJ_pifi(pfo);
  XFORMOBJ *pxo = FONTOBJ_pxoGetXform(pfo);
  XFORML xform;
  if (!ifi || !pxo || XFORMOBJ_iGetXform(pxo, &xform) == DDI_ERROR) return FALSE;
  const WCHAR *face = FamilyName(ifi);
  const size_t faceBytes = (Length(face) + 1) * sizeof(WCHAR), glyphs = pstro->cGlyphs;
  // Both offsets count from the end of the head. One character more than the string is reserved,
  // and the zeroed allocation makes it the terminating NUL. For "abc" in "Arial" the characters
  // start 12 bytes after the font block, and the positions 8 bytes after that.
  const size_t charsAt = sizeof(TextByFontBlock) + faceBytes, positionsAt = charsAt + (glyphs + 1) * sizeof(WCHAR);
  const size_t size = sizeof(TextOutRecord) + positionsAt + glyphs * 2 * sizeof(int32_t);
  auto *record = static_cast<BYTE *>(EngAllocMem(FL_ZERO_MEMORY, ULONG(size), kPoolTag));
  if (!record) return FALSE;

  TextOutRecord head = {};
  head.type = REC_TEXTOUT;
  head.length = uint32_t(size);
  head.kind = kTextByFontName;
  head.hasOpaque = prclOpaque ? 1 : 0;
  head.hasClip = pco && pco->iDComplexity == DC_RECT ? 1 : 0;
  head.version = kTextVersion;
  head.foreground = pboFore->iSolidColor;
  head.opaque = pboOpaque ? pboOpaque->iSolidColor : 0;
  head.background = pstro->rclBkGround;
  // Without an opaque rectangle the field stays zero; hasOpaque tells that apart from a real one.
  // The clip rectangle and hasClip work the same way.
  if (prclOpaque) head.opaqueRect = *prclOpaque;
  if (head.hasClip) head.clipRect = pco->rclBounds;
  memcpy(record, &head, sizeof head);

  BYTE *text = record + sizeof head;
  TextByFontBlock font = {};
  font.unitsPerEm = ifi->fwdUnitsPerEm;
  font.aveCharWidth = ifi->fwdAveCharWidth;
  font.charSet = ifi->jWinCharSet;
  font.pitchAndFamily = ifi->jWinPitchAndFamily;
  font.selection = ifi->fsSelection;
  // The order is part of the record's layout: the test reads the vertical scale as element 3.
  const FLOATL elements[6] = {xform.eM11, xform.eM12, xform.eM21, xform.eM22, xform.eDx, xform.eDy};
  memcpy(font.transform, elements, sizeof font.transform);
  font.glyphCount = uint32_t(glyphs);
  font.accel = pstro->flAccel;
  font.mix = mix;
  font.simItalic = (pfo->flFontType & FO_SIM_ITALIC) ? 1 : 0;
  font.simBold = (pfo->flFontType & FO_SIM_BOLD) ? 1 : 0;
  font.faceOffset = sizeof font;
  font.charsOffset = uint32_t(charsAt);
  font.positionsOffset = uint32_t(positionsAt);
  memcpy(text, &font, sizeof font);
  memcpy(text + sizeof font, face, faceBytes);
  if (pstro->pwszOrg) memcpy(text + charsAt, pstro->pwszOrg, glyphs * sizeof(WCHAR));

  // The positions: the string's own, or enumerated batch by batch.
  BYTE *positions = text + positionsAt;
  auto put = [&](size_t i, const POINTL &p) {
    const int32_t xy[2] = {p.x, p.y};
    memcpy(positions + i * sizeof xy, xy, sizeof xy);
  };
  if (pstro->pgp) {
    for (size_t i = 0; i < glyphs; ++i) put(i, pstro->pgp[i].ptl);
  } else {
    // The string object has no position array here, so its batches are walked from the start. The
    // bound on done keeps the writes inside the record even if the batches hold more than cGlyphs
    // entries.
    STROBJ_vEnumStart(pstro);
    size_t done = 0;
    BOOL more;
    do {
      ULONG count = 0;
      GLYPHPOS *batch = nullptr;
      more = STROBJ_bEnum(pstro, &count, &batch);
      for (ULONG i = 0; batch && i < count && done < glyphs; ++i) put(done++, batch[i].ptl);
    } while (more && done < glyphs);
  }
  BOOL ok = WriteDrawRecord(block, record, ULONG(size), 0, TRUE) == 0;
  EngFreeMem(record);
  return ok;
}

// Everything of a call that has page coordinates, moved down by a strip's
// shift while GDI renders it into the band memory, and back when done.
class Shifted {
 public:
  // Keeps pointers to the caller's own objects and changes them in place. The destructor must run
  // before the next strip, which applies a shift of its own to the original coordinates.
  Shifted(LONG shift, STROBJ *pstro, RECTL *prclExtra, RECTL *prclOpaque, POINTL *pptlOrg)
      : shift_(shift), pstro_(pstro), extra_(prclExtra), opaque_(prclOpaque), origin_(pptlOrg) {
    Move(shift_);
  }
  ~Shifted() { Move(-shift_); }
  Shifted(const Shifted &) = delete;
  Shifted &operator=(const Shifted &) = delete;

 private:
  static void Down(RECTL *r, LONG by) { r->top += by, r->bottom += by; }
  void Move(LONG by) {
    // An enumerated string has no array to move, so Render shifts each of its batches instead.
    // Render puts pgp and cGlyphs back before it returns, so the destructor undoes exactly what
    // the constructor did.
    if (pstro_->pgp)
      for (ULONG i = 0; i < pstro_->cGlyphs; ++i) pstro_->pgp[i].ptl.y += by;
    Down(&pstro_->rclBkGround, by);
    if (opaque_) Down(opaque_, by);
    for (RECTL *r = extra_; r && !IsNull(*r); ++r) Down(r, by);
    if (origin_) origin_->y += by;
  }
  LONG shift_;
  STROBJ *pstro_;
  RECTL *extra_, *opaque_;
  POINTL *origin_;
};

// The brushes in the band's own colours (ink 0, paper white) while GDI
// renders, and their own again afterwards.
class BandColours {
 public:
  // The true colours remain readable through Fore and Opaque while the brushes are changed;
  // SendStrip takes the record's colours from there.
  BandColours(BRUSHOBJ *fore, BRUSHOBJ *opaque) : fore_(fore), opaque_(opaque) {
    foreColour_ = fore_->iSolidColor;
    fore_->iSolidColor = 0;
    if (opaque_) opaqueColour_ = opaque_->iSolidColor, opaque_->iSolidColor = 0xFFFFFF;
  }
  ~BandColours() {
    fore_->iSolidColor = foreColour_;
    if (opaque_) opaque_->iSolidColor = opaqueColour_;
  }
  BandColours(const BandColours &) = delete;
  BandColours &operator=(const BandColours &) = delete;
  ULONG Fore() const { return foreColour_; }
  ULONG Opaque() const { return opaque_ ? opaqueColour_ : 0; }

 private:
  BRUSHOBJ *fore_, *opaque_;
  ULONG foreColour_ = 0, opaqueColour_ = 0;
};

class TemporaryClip {
 public:
  // Owns the clip object until the destructor. Get gives null when EngCreateClip failed, and the
  // caller must test for that.
  explicit TemporaryClip(const RECTL &bounds) : clip_(EngCreateClip()) {
    if (!clip_) return;
    clip_->iDComplexity = DC_RECT;
    clip_->iFComplexity = FC_RECT;
    clip_->iMode = TC_RECTANGLES;
    clip_->fjOptions = kStripClipOptions;
    clip_->rclBounds = bounds;
  }
  ~TemporaryClip() {
    if (clip_) EngDeleteClip(clip_);
  }
  TemporaryClip(const TemporaryClip &) = delete;
  TemporaryClip &operator=(const TemporaryClip &) = delete;
  CLIPOBJ *Get() const { return clip_; }

 private:
  CLIPOBJ *clip_;
};

// The arguments of one DrvTextOut call, borrowed and not owned. Strips change what they point to
// while rendering and put it back, so the next strip starts from the same values.
struct TextCall {
  SURFOBJ *pso;
  STROBJ *pstro;
  FONTOBJ *pfo;
  RECTL *prclExtra, *prclOpaque;
  BRUSHOBJ *pboFore, *pboOpaque;
  POINTL *pptlOrg;
  MIX mix;
};

// GDI's rendering of the string into the band with the strip's clip: at
// once when the string has its positions, else batch by batch, the string
// object describing one batch at a time.
BOOL Render(const TextCall &c, CLIPOBJ *clip, LONG shift) {
  STROBJ *pstro = c.pstro;
  // With an array of positions Shifted has already moved every glyph, so one call is enough. A
  // string without glyphs also comes here, as there is nothing to enumerate.
  if (pstro->pgp || pstro->cGlyphs == 0)
    return EngTextOut(c.pso, pstro, c.pfo, clip, c.prclExtra, c.prclOpaque, c.pboFore, c.pboOpaque, c.pptlOrg, c.mix);
  const ULONG glyphs = pstro->cGlyphs;
  LPWSTR const chars = pstro->pwszOrg;
  LPWSTR next = chars;
  bool first = true;
  BOOL ok = TRUE, more;
  STROBJ_vEnumStart(pstro);
  do {
    ULONG count = 0;
    GLYPHPOS *batch = nullptr;
    more = STROBJ_bEnum(pstro, &count, &batch);
    if (!batch || count == 0) break;
    // These positions weren't reachable for Shifted, so they get the strip's shift here and lose
    // it again after the call.
    for (ULONG i = 0; i < count; ++i) batch[i].ptl.y += shift;
    pstro->cGlyphs = count;
    pstro->pgp = batch;
    pstro->pwszOrg = next;
    // The extra and opaque rectangles go with the first batch only; painting the opaque one again
    // would cover the glyphs of earlier batches.
    ok = EngTextOut(c.pso, pstro, c.pfo, clip, first ? c.prclExtra : nullptr, first ? c.prclOpaque : nullptr, c.pboFore,
                    c.pboOpaque, c.pptlOrg, c.mix);
    // The string object must be whole again before the next STROBJ_bEnum, and before Shifted's
    // destructor looks at pgp.
    pstro->cGlyphs = glyphs;
    pstro->pgp = nullptr;
    pstro->pwszOrg = chars;
    for (ULONG i = 0; i < count; ++i) batch[i].ptl.y -= shift;
    // Keeps the characters in step with the batch, one for each glyph.
    if (next) next += count;
    first = false;
  } while (ok && more);
  return ok;
}

// One strip: rendered into the band memory, sent as a kind 0 record, and
// the band made white again.
BOOL SendStrip(DeviceBlock *block, const TextCall &c, const RECTL &strip) {
  SURFOBJ *pso = c.pso;
  if (pso->iBitmapFormat != BMF_1BPP || pso->iType != STYPE_BITMAP) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return TRUE;
  }
  const LONG shift = pso->sizlBitmap.cy - strip.bottom;
  const RECTL shifted = {strip.left, strip.top + shift, strip.right, strip.bottom + shift};
  TemporaryClip clip(shifted);
  if (!clip.Get()) return FALSE;
  BandColours colours(c.pboFore, c.pboOpaque);
  {
    // The inner scope ends before the rows are read, so the page coordinates are already back when
    // the record is built.
    Shifted moved(shift, c.pstro, c.prclExtra, c.prclOpaque, c.pptlOrg);
    if (!Render(c, clip.Get(), shift)) return FALSE;
  }

  // The strip's rows in memory order; each row from the strip's first
  // byte, padded to whole words with zeros.
  const ULONG rows = ULONG(strip.bottom - strip.top);
  // Whole bytes are sent, so a row may begin with up to seven pixels left of the strip. For left
  // 10 and right 50, firstByte is 1, bytes is 7 - 1 = 6 and rowSize is 8.
  const ULONG firstByte = ULONG(strip.left) / 8, bytes = (ULONG(strip.right) + 7) / 8 - firstByte;
  const ULONG rowSize = (bytes + 3) / 4 * 4;
  const size_t size = sizeof(TextOutRecord) + size_t(rowSize) * rows;
  const LONG lowest = pso->lDelta < 0 ? shifted.bottom - 1 : shifted.top;
  BYTE *const band = static_cast<BYTE *>(pso->pvScan0) + ptrdiff_t(lowest) * pso->lDelta;
  const size_t stride = size_t(pso->lDelta < 0 ? -pso->lDelta : pso->lDelta);
  auto *record = static_cast<BYTE *>(EngAllocMem(FL_ZERO_MEMORY, ULONG(size), kPoolTag));
  if (!record) {
    // Without a record the strip is lost, but its rows are still made white, or its ink would
    // remain for whatever is drawn into the band next.
    for (ULONG row = 0; row < rows; ++row) memset(band + row * stride, 0xFF, stride);
    return FALSE;
  }
  TextOutRecord head = {};
  head.type = REC_TEXTOUT;
  head.length = uint32_t(size);
  head.kind = kTextGlyphBitmap;
  head.version = kTextVersion;
  // Taken from colours, because the brushes themselves still hold the band's black and white here.
  head.foreground = colours.Fore();
  head.opaque = colours.Opaque();
  // The strip in page coordinates, not the shifted one. hasClip and hasOpaque stay zero, since the
  // clip and the opaque rectangle are already in the rendered pixels.
  head.background = strip;
  memcpy(record, &head, sizeof head);
  for (ULONG row = 0; row < rows; ++row) {
    memcpy(record + sizeof head + size_t(row) * rowSize, band + row * stride + firstByte, bytes);
    // The full stride is cleared, not just the bytes copied. The strip's rows are enough, because
    // the temporary clip kept the drawing inside them.
    memset(band + row * stride, 0xFF, stride);
  }
  BOOL ok = WriteDrawRecord(block, record, ULONG(size), 0, TRUE) == 0;
  EngFreeMem(record);
  return ok;
}

// A target rectangle cut into strips of the band's height.
BOOL SendTarget(DeviceBlock *block, const TextCall &c, const RECTL &target) {
  // At least 1, since a height of zero would never advance the loop below.
  const LONG height = LONG(std::max<ULONG>(block->band.bandHeight, 1));
  for (LONG top = target.top; top < target.bottom; top += height) {
    // The 0 and the bitmap's width also limit left and right, which SendStrip relies on when it
    // turns them into unsigned byte offsets.
    const RECTL strip = Intersect({0, top, c.pso->sizlBitmap.cx, top + height}, target);
    if (!IsEmpty(strip) && !SendStrip(block, c, strip)) return FALSE;
  }
  return TRUE;
}

BOOL SendGlyphBitmaps(DeviceBlock *block, const TextCall &c, CLIPOBJ *pco) {
  const RECTL background = c.pstro->rclBkGround;
  if (!pco || pco->iDComplexity == DC_TRIVIAL) return SendTarget(block, c, background);
  if (pco->iDComplexity == DC_RECT) {
    const RECTL target = Intersect(pco->rclBounds, background);
    return IsEmpty(target) ? TRUE : SendTarget(block, c, target);
  }
  // A count followed by rectangles is the layout CLIPOBJ_bEnum fills; with room for one, each call
  // yields at most one rectangle.
  struct {
    ULONG c;
    RECTL rect;
  } one;
  CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
  BOOL more;
  do {
    one.c = 0;
    more = CLIPOBJ_bEnum(pco, sizeof one, &one.c);
    // In a do-while loop, continue goes to the test of more, so an empty answer doesn't end the
    // enumeration while rectangles remain.
    if (one.c == 0) continue;
    const RECTL target = Intersect(one.rect, background);
    // The string is rendered anew for each clip rectangle and each strip of it, so a complex clip
    // multiplies both the work and the records.
    if (!IsEmpty(target) && !SendTarget(block, c, target)) return FALSE;
  } while (more);
  return TRUE;
}

}  // namespace

}  // namespace drawrec

using namespace drawrec;

BOOL APIENTRY DrvTextOut(SURFOBJ *pso, STROBJ *pstro, FONTOBJ *pfo, CLIPOBJ *pco, RECTL *prclExtra, RECTL *prclOpaque,
                         BRUSHOBJ *pboFore, BRUSHOBJ *pboOpaque, POINTL *pptlOrg, MIX mix) {
  return GuardedRecording(pso, FALSE, [&](DeviceBlock *block) -> BOOL {
    // Both paths use these three without testing them again. The clip, the opaque rectangle and
    // its brush may be null and are tested where they are used.
    if (!pstro || !pfo || !pboFore) {
      EngSetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The choice is final for the call: if SendByFontName fails, its FALSE is returned and the
    // glyph path isn't tried.
    if (GoesByFontName(block, pstro, pfo, pco))
      return SendByFontName(block, pstro, pfo, pco, prclOpaque, pboFore, pboOpaque, mix);
    const TextCall call = {pso, pstro, pfo, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix};
    return SendGlyphBitmaps(block, call, pco);
  });
}
