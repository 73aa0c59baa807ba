// The drawing entries: each call becomes one group of the record stream,
// its main record with the call's values and presence words, then its
// sub-records (clip, path, line attributes, surfaces). With the sticky
// error set they record nothing and report success.
#include <windows.h>
#include <winddi.h>

#include <cstring>

#include "drawrec.h"
#include "record_writer.h"
#include "sub_records.h"

namespace drawrec {

namespace {

// A null source leaves both the value and its presence word untouched, so the record must be
// zeroed first for the word to read as absent.
void Copy(RECTL *to, const RECTL *from, uint32_t *has) {
  if (!from) return;
  *to = *from;
  *has = 1;
}

void Copy(POINTL *to, const POINTL *from, uint32_t *has) {
  if (!from) return;
  *to = *from;
  *has = 1;
}

// These records may wait in the buffer; a count of 0 makes WriteDrawRecord send the group.
bool Write(DeviceBlock *block, void *record, ULONG size, USHORT toFollow) {
  return WriteDrawRecord(block, record, size, toFollow, TRUE) == 0;
}

// A group of a main record and the sub-records that follow it in this
// order, each when the call has it: the clip, the mask surface (as it is)
// and the source surface (with the call's translation).
BOOL WriteGroup(DeviceBlock *block, void *record, ULONG size, CLIPOBJ *pco, SURFOBJ *psoMask, SURFOBJ *psoSrc, XLATEOBJ *pxlo) {
  // Has to be the same test that sets hasClip in the main record, or the reader would wait for a
  // clip that does not come or take one for something else.
  const bool clip = ClipIsSent(pco);
  // The number of records after the main one. With a clip and a source it is 2: the main record
  // goes with 2, the clip with 1 and the source with 0, which ends the group.
  USHORT left = USHORT((clip ? 1 : 0) + (psoMask ? 1 : 0) + (psoSrc ? 1 : 0));
  if (!Write(block, record, size, left)) return FALSE;
  // The count goes down just when the sub-record exists, because && skips the decrement otherwise;
  // moving it out of the condition would upset the end of the group.
  if (clip && !WriteClip(block, pco, --left)) return FALSE;
  if (psoMask && !WriteSurface(block, psoMask, nullptr, --left)) return FALSE;
  return !psoSrc || WriteSurface(block, psoSrc, pxlo, --left);
}

// DrvPaint records a trivial clip as its bounds: the object is a
// rectangle while the call records, and trivial again when it returns.
class RectangleWhileRecording {
 public:
  // A clip that is null or not trivial is not remembered, so the destructor leaves it as it was.
  explicit RectangleWhileRecording(CLIPOBJ *pco) : pco_(pco && pco->iDComplexity == DC_TRIVIAL ? pco : nullptr) {
    if (pco_) pco_->iDComplexity = DC_RECT;
  }
  // Runs on each way out of DrvPaint, so GDI gets its own object back unchanged.
  ~RectangleWhileRecording() {
    if (pco_) pco_->iDComplexity = DC_TRIVIAL;
  }
  // A copy would set the clip back to trivial when it died, while the first object still needs the
  // rectangle.
  RectangleWhileRecording(const RectangleWhileRecording &) = delete;
  RectangleWhileRecording &operator=(const RectangleWhileRecording &) = delete;

 private:
  CLIPOBJ *pco_;
};

// The colours of a hatch brush's lines and gaps from its translation.
void HatchColours(XLATEOBJ *pxlo, RealizeBrushRecord *record) {
  // Black and white stand whenever the translation cannot give exactly two colours.
  record->firstColour = 0x000000;
  record->secondColour = 0xFFFFFF;
  if (!pxlo || pxlo->cEntries != 2) return;
  ULONG entries[2];
  if (pxlo->iSrcType & PAL_INDEXED) {
    // Read into a local array first, so a short answer leaves both defaults in place and not a mix
    // of one read and one default colour.
    if (XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, 2, entries) != 2) return;
    record->firstColour = entries[0];
    record->secondColour = entries[1];
  } else if (pxlo->pulXlate) {
    record->firstColour = pxlo->pulXlate[1];
    record->secondColour = pxlo->pulXlate[0];
  }
}

// Also accepts null. A surface without bits, or with a width or height of zero or less, counts as
// no mask.
bool HasBits(const SURFOBJ *pso) { return pso && pso->pvBits && pso->cjBits && pso->sizlBitmap.cx > 0 && pso->sizlBitmap.cy > 0; }

}  // namespace

}  // namespace drawrec

using namespace drawrec;

BOOL APIENTRY DrvBitBlt(SURFOBJ *psoTrg, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclTrg,
                        POINTL *pptlSrc, POINTL *pptlMask, BRUSHOBJ *pbo, POINTL *pptlBrush, ROP4 rop4) {
  return GuardedRecording(psoTrg, TRUE, [&](DeviceBlock *block) -> BOOL {
    BitBltRecord record = {};
    // Comes before any write: it may make GDI call DrvRealizeBrush, which writes a group of its
    // own, and that must not land inside this one. When it returns false the call is dropped and
    // reported as done.
    if (!GetBrushRef(pbo, &record.brush)) return TRUE;
    if (!psoSrc && !psoMask && record.brush.kind == kBrushNone) return TRUE;
    record.type = REC_BITBLT;
    // The presence words must agree with what WriteGroup sends after this record, as both are
    // derived from the same arguments.
    record.hasSource = psoSrc ? 1 : 0;
    record.hasMask = psoMask ? 1 : 0;
    record.hasClip = ClipIsSent(pco) ? 1 : 0;
    Copy(&record.target, prclTrg, &record.hasTarget);
    Copy(&record.sourcePoint, pptlSrc, &record.hasSourcePoint);
    Copy(&record.maskPoint, pptlMask, &record.hasMaskPoint);
    Copy(&record.brushOrigin, pptlBrush, &record.hasBrushOrigin);
    record.rop4 = rop4;
    return WriteGroup(block, &record, sizeof record, pco, psoMask, psoSrc, pxlo);
  });
}

BOOL APIENTRY DrvStretchBlt(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                            COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest, RECTL *prclSrc, POINTL *pptlMask,
                            ULONG iMode) {
  return GuardedRecording(psoDest, TRUE, [&](DeviceBlock *block) -> BOOL {
    StretchBltRecord record = {};
    record.type = REC_STRETCHBLT;
    record.hasSource = psoSrc ? 1 : 0;
    record.hasMask = psoMask ? 1 : 0;
    record.hasClip = ClipIsSent(pco) ? 1 : 0;
    if (pca) {
      record.hasColorAdjustment = 1;
      // The record's field sets the length copied; without an adjustment the field stays zero and
      // its presence word says so.
      memcpy(record.colorAdjustment, pca, sizeof record.colorAdjustment);
    }
    Copy(&record.halftoneOrigin, pptlHTOrg, &record.hasHalftoneOrigin);
    Copy(&record.target, prclDest, &record.hasTarget);
    Copy(&record.sourceRect, prclSrc, &record.hasSourceRect);
    Copy(&record.maskPoint, pptlMask, &record.hasMaskPoint);
    record.stretchMode = iMode;
    return WriteGroup(block, &record, sizeof record, pco, psoMask, psoSrc, pxlo);
  });
}

BOOL APIENTRY DrvCopyBits(SURFOBJ *psoDest, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclDest, POINTL *pptlSrc) {
  return GuardedRecording(psoDest, TRUE, [&](DeviceBlock *block) -> BOOL {
    // A copy has no meaning without a source, so no presence word for it is set below and the
    // surface follows the record each time.
    if (!psoSrc) {
      WriteErrorRecord(block, kErrorBadParameter);
      return FALSE;
    }
    CopyBitsRecord record = {};
    record.type = REC_COPYBITS;
    record.hasClip = ClipIsSent(pco) ? 1 : 0;
    Copy(&record.target, prclDest, &record.hasTarget);
    Copy(&record.sourcePoint, pptlSrc, &record.hasSourcePoint);
    return WriteGroup(block, &record, sizeof record, pco, nullptr, psoSrc, pxlo);
  });
}

BOOL APIENTRY DrvLineTo(SURFOBJ *pso, CLIPOBJ *pco, BRUSHOBJ *pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL *prclBounds,
                        MIX mix) {
  return GuardedRecording(pso, TRUE, [&](DeviceBlock *block) -> BOOL {
    LineToRecord record = {};
    if (!GetBrushRef(pbo, &record.brush)) return TRUE;
    record.type = REC_LINETO;
    record.hasClip = ClipIsSent(pco) ? 1 : 0;
    record.x1 = x1;
    record.y1 = y1;
    record.x2 = x2;
    record.y2 = y2;
    Copy(&record.bounds, prclBounds, &record.hasBounds);
    record.mix = mix;
    // A line has no surfaces, so the group is the record alone or the record and its clip.
    return WriteGroup(block, &record, sizeof record, pco, nullptr, nullptr, nullptr);
  });
}

BOOL APIENTRY DrvPaint(SURFOBJ *pso, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, MIX mix) {
  // Made before the recording starts, so that both ClipIsSent calls see the rectangle, and outside
  // it, so that the clip is restored after an exception too. WriteClip then sends the clip's
  // bounds.
  RectangleWhileRecording rectangle(pco);
  return GuardedRecording(pso, TRUE, [&](DeviceBlock *block) -> BOOL {
    PaintRecord record = {};
    if (!GetBrushRef(pbo, &record.brush)) return TRUE;
    record.type = REC_PAINT;
    record.hasClip = ClipIsSent(pco) ? 1 : 0;
    Copy(&record.brushOrigin, pptlBrushOrg, &record.hasBrushOrigin);
    record.mix = mix;
    return WriteGroup(block, &record, sizeof record, pco, nullptr, nullptr, nullptr);
  });
}

BOOL APIENTRY DrvFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, MIX mix,
                          FLONG flOptions) {
  return GuardedRecording(pso, TRUE, [&](DeviceBlock *block) -> BOOL {
    // An outline that falls apart is left to GDI.
    if (ppo && !ClipLinesConnected(ppo, pco, pso)) return FALSE;
    FillPathRecord record = {};
    if (!GetBrushRef(pbo, &record.brush)) return TRUE;
    record.type = REC_FILLPATH;
    record.hasPath = ppo ? 1 : 0;
    record.hasClip = ClipIsSent(pco) ? 1 : 0;
    Copy(&record.brushOrigin, pptlBrushOrg, &record.hasBrushOrigin);
    record.mix = mix;
    record.fillOptions = flOptions;
    // Here the path comes before the clip: with both, the main record goes with 2, the path with 1
    // and the clip with 0.
    USHORT left = USHORT(record.hasPath + record.hasClip);
    if (!Write(block, &record, sizeof record, left)) return FALSE;
    if (record.hasPath) {
      PathResult path = WritePath(block, ppo, pco, pso, nullptr, --left);
      // A path that cannot be sent has already ended the group with its marker, so the clip must
      // not follow; FALSE leaves the drawing to GDI.
      if (path != PathResult::kSent) return FALSE;
    }
    return !record.hasClip || WriteClip(block, pco, --left);
  });
}

BOOL APIENTRY DrvStrokePath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *, BRUSHOBJ *pbo, POINTL *pptlBrushOrg,
                            LINEATTRS *plineattrs, MIX mix) {
  return GuardedRecording(pso, TRUE, [&](DeviceBlock *block) -> BOOL {
    StrokePathRecord record = {};
    if (!GetBrushRef(pbo, &record.brush)) return TRUE;
    record.type = REC_STROKEPATH;
    record.hasPath = ppo ? 1 : 0;
    record.hasClip = ClipIsSent(pco) ? 1 : 0;
    record.hasLineAttrs = plineattrs ? 1 : 0;
    Copy(&record.brushOrigin, pptlBrushOrg, &record.hasBrushOrigin);
    record.mix = mix;
    // The order is line attributes, path, clip. With all three the counts run 3, 2, 1, 0.
    USHORT left = USHORT(record.hasLineAttrs + record.hasPath + record.hasClip);
    if (!Write(block, &record, sizeof record, left)) return FALSE;
    if (record.hasLineAttrs && !WriteLineAttrs(block, plineattrs, --left)) return FALSE;
    if (record.hasPath) {
      // The attributes go along to the enumeration, which needs them for the style state of each
      // line; a fill passes null.
      PathResult path = WritePath(block, ppo, pco, pso, plineattrs, --left);
      if (path != PathResult::kSent) return FALSE;
    }
    return !record.hasClip || WriteClip(block, pco, --left);
  });
}

BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ *pbo, SURFOBJ *psoTarget, SURFOBJ *psoPattern, SURFOBJ *psoMask, XLATEOBJ *pxlo,
                              ULONG iHatch) {
  return GuardedRecording(psoTarget, TRUE, [&](DeviceBlock *block) -> BOOL {
    if (!pbo) {
      WriteErrorRecord(block, kErrorBadParameter);
      return FALSE;
    }
    // A solid brush travels as its colour and a realised one already has its number, so neither
    // needs a record.
    if (pbo->iSolidColor != 0xFFFFFFFFu || pbo->pvRbrush) return TRUE;
    // Values below HS_DDI_MAX name a standard hatch, which goes as its index and two colours; from
    // there on the pattern's pixels must follow.
    const bool pattern = iHatch >= HS_DDI_MAX;
    if (pattern && !psoPattern) {
      WriteErrorRecord(block, kErrorBadParameter);
      return FALSE;
    }
    // GDI owns this memory and keeps it with the brush. It holds just the number, which
    // GetBrushRef reads back when a drawing call uses the brush.
    auto *number = static_cast<uint32_t *>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(uint32_t)));
    if (!number) {
      WriteErrorRecord(block, kErrorBadParameter);
      return FALSE;
    }
    *number = block->nextBrush++;
    RealizeBrushRecord record = {};
    record.type = REC_REALIZEBRUSH;
    record.hatch = iHatch;
    if (!pattern) HatchColours(pxlo, &record);
    // The reader takes a mask whenever this word is set: it is set only for
    // a mask that goes with the brush.
    record.hasMask = HasBits(psoMask) ? 1 : 0;
    // A pattern with a mask gives 2, so the main record is followed by the pattern with 1 and the
    // mask with 0. A hatch without a mask gives 0 and is a whole group by itself.
    USHORT left = USHORT((pattern ? 1 : 0) + record.hasMask);
    if (!Write(block, &record, sizeof record, left)) return FALSE;
    if (pattern && !WriteSurface(block, psoPattern, pxlo, --left)) return FALSE;
    if (record.hasMask && !WriteSurface(block, psoMask, nullptr, --left)) return FALSE;
    return TRUE;
  });
}
