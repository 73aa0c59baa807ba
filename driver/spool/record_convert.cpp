// The group dispatch, the sub-record readers and one converter per main
// record type.
#include "record_convert.h"

#include <winddi.h>
#include <wingdi.h>

#include <algorithm>
#include <cstring>

#include "draw_records.h"
#include "operands.h"
#include "record_intake.h"
#include "ticket.h"

namespace {

using namespace drawrec;

// Turns one group of spooled records into a drawing record of the job's segment, or into a change
// of the job's own state. DispatchGroup rewinds the shared record cursor and Convert picks a
// converter by the type of the first record, with the group-end bit masked off. A converter copies
// out its main record, then takes the sub-records in the order they were sent, because each reader
// advances the same cursor. Brushes are looked up in the list that earlier groups filled. The
// integers and operands are written only after that, so a group that cannot be parsed leaves
// nothing in the segment.
DWORD TypeOf(const BYTE *record) {
  DWORD word;
  memcpy(&word, record, sizeof word);
  return word & ~kGroupEnd;
}

// The main record at the cursor, copied out and stepped over; FALSE when
// the group holds less than the record's size there.
template <class Record>
BOOL TakeMain(JOB_CONTEXT *pJob, Record *record) {
  const BYTE *at = CursorRecord(pJob, sizeof(Record));
  if (!at) return FALSE;
  // Copying the bytes out means the record needs no particular alignment within its piece.
  memcpy(record, at, sizeof(Record));
  return SUCCEEDED(AdvanceRecordCursor(pJob, sizeof(Record)));
}

PAGE_OFFSET PageOffset(const JOB_CONTEXT *pJob) {
  // The offset comes from the job's current devmode, so a start-document record changes it for the
  // groups that follow.
  return {static_cast<LONG>(pJob->devMode.PrintableLeft), static_cast<LONG>(pJob->devMode.PrintableTop)};
}

// The sum is done unsigned so that overflow wraps instead of being undefined: 2147483647 moved by
// 1 gives -2147483648.
LONG Moved(LONG value, LONG by) { return static_cast<LONG>(static_cast<DWORD>(value) + static_cast<DWORD>(by)); }

// The drawing record's integer form of a moved point or rectangle.
void PutPoint(DWORD *&at, const POINTL &p, const PAGE_OFFSET *move) {
  *at++ = static_cast<DWORD>(move ? Moved(p.x, move->x) : p.x);
  *at++ = static_cast<DWORD>(move ? Moved(p.y, move->y) : p.y);
}
// Writes left, top, right, bottom and leaves the cursor four integers further on, since PutPoint
// takes it by reference.
void PutRect(DWORD *&at, const RECTL &r, const PAGE_OFFSET *move) {
  PutPoint(at, {r.left, r.top}, move);
  PutPoint(at, {r.right, r.bottom}, move);
}

// A point or rectangle the call may have left out: moved when present,
// zero when absent.
void PutPresentPoint(DWORD *&at, DWORD present, const POINTL &p, const PAGE_OFFSET &move) {
  // The null offset matters: an absent point has to stay 0, 0 and not turn into the page offset.
  PutPoint(at, present ? p : POINTL{}, present ? &move : nullptr);
}
void PutPresentRect(DWORD *&at, DWORD present, const RECTL &r, const PAGE_OFFSET &move) {
  PutRect(at, present ? r : RECTL{}, present ? &move : nullptr);
}

// The brush a drawing record names: none, a solid colour, or a realised
// brush of the job (its number's 16 bits, as the format carries them).
struct GroupBrush {
  // Holds the solid colour that entry may point at, so a resolved GroupBrush must stay where it is
  // and outlive the write.
  BRUSH_ENTRY solid{};
  const BRUSH_ENTRY *entry = nullptr;

  // Any other kind leaves entry null, which WriteBrushOperand writes as the absent operand.
  BOOL Resolve(const JOB_CONTEXT *pJob, const BrushRef &ref) {
    if (ref.kind == kBrushSolid) {
      solid.colour = ref.value;
      solid.kind = pdl::kBrushSolid;
      entry = &solid;
    } else if (ref.kind == kBrushRealised) {
      // Only the low 16 bits count, so 0x10003 names brush 3. A number past the end of the list
      // fails the whole group.
      const DWORD number = ref.value & 0xFFFF;
      if (number >= pJob->brushes.size()) return FALSE;
      // This pointer into the vector holds only until the next brush is added, which no drawing
      // converter does.
      entry = &pJob->brushes[number];
    }
    return TRUE;
  }
};

// What the sub-records of a drawing group carried.
struct GroupParts {
  // The flags are kept apart from the data because a clip that is present with no rectangles is
  // written as a clip with count 0, while a missing one is written as '0'.
  bool hasClip = false;
  std::vector<RECTL> clip;
  bool hasPath = false;
  DWORD pathLines = 0;
  std::vector<BYTE> path;
  // The bits of both surfaces are borrowed from the group's pieces, so these parts are good only
  // while the group is being converted.
  SURFACE_DESC source{}, mask{};
  bool hasSource = false, hasMask = false;
  bool hasLineAttrs = false;
  std::vector<BYTE> lineAttrs;  // the 'U' operand's bytes

  const std::vector<RECTL> *Clip() const { return hasClip ? &clip : nullptr; }
  const SURFACE_DESC *Source() const { return hasSource ? &source : nullptr; }
  const SURFACE_DESC *Mask() const { return hasMask ? &mask : nullptr; }
};

BOOL ReadClip(JOB_CONTEXT *pJob, DWORD present, GroupParts &parts) {
  // An absent sub-record consumes nothing, so the cursor stays on whatever the next reader
  // expects.
  if (!present) return TRUE;
  parts.hasClip = true;
  return ReadClipList(pJob, &parts.clip);
}

BOOL ReadPath(JOB_CONTEXT *pJob, DWORD present, GroupParts &parts) {
  if (!present) return TRUE;
  parts.hasPath = true;
  return ReadPathList(pJob, &parts.pathLines, &parts.path);
}

BOOL ReadSurfaceIf(JOB_CONTEXT *pJob, DWORD present, SURFACE_DESC &surface, bool &has) {
  if (!present) return TRUE;
  has = true;
  // FALSE skips the copy of the bits, as they are written out before the group is done.
  return ReadSurface(pJob, &surface, FALSE);
}

// A REC_LINEATTRS sub-record as the 'U' operand's bytes.
BOOL ReadLineAttrs(JOB_CONTEXT *pJob, DWORD present, GroupParts &parts) {
  if (!present) return TRUE;
  const BYTE *at = CursorRecord(pJob, sizeof(LineAttrsRecord));
  if (!at || TypeOf(at) != REC_LINEATTRS) return FALSE;
  LineAttrsRecord head;
  memcpy(&head, at, sizeof head);
  // The sum is 64-bit so that a huge count cannot wrap to a small size. A record with few style
  // entries still takes up the minimum size, and the cursor has to step over that padding.
  const uint64_t size = std::max<uint64_t>(kLineAttrsRecordMinSize, sizeof head + uint64_t{head.count} * 4);
  if (size > 0xFFFFFFFFu || !(at = CursorRecord(pJob, static_cast<DWORD>(size)))) return FALSE;
  parts.hasLineAttrs = true;
  // Twelve bytes for flags, count and style state, then four per entry: two entries make 20 bytes.
  // Padding of the record is left out.
  parts.lineAttrs.resize(12 + size_t{head.count} * 4);
  memcpy(parts.lineAttrs.data(), &head.flags, 4);
  memcpy(parts.lineAttrs.data() + 4, &head.count, 4);
  memcpy(parts.lineAttrs.data() + 8, &head.styleState, 4);
  memcpy(parts.lineAttrs.data() + 12, at + sizeof head, size_t{head.count} * 4);
  return SUCCEEDED(AdvanceRecordCursor(pJob, static_cast<DWORD>(size)));
}

BOOL WriteLineAttrs(PdlWriter &writer, const GroupParts &parts) {
  if (!parts.hasLineAttrs) return writer.WriteBlob(pdl::kAbsent, nullptr, 0);
  return writer.WriteBlob(pdl::kLineAttrsOperand, parts.lineAttrs.data(), static_cast<DWORD>(parts.lineAttrs.size()));
}

// The sub-records arrive as clip, mask, source but the operands go out as source, mask, clip,
// brush, so both orders must be kept when either side changes.
BOOL ConvertBitBlt(JOB_CONTEXT *pJob) {
  BitBltRecord r;
  GroupParts parts;
  if (!TakeMain(pJob, &r) || !ReadClip(pJob, r.hasClip, parts) || !ReadSurfaceIf(pJob, r.hasMask, parts.mask, parts.hasMask) ||
      !ReadSurfaceIf(pJob, r.hasSource, parts.source, parts.hasSource))
    return FALSE;
  GroupBrush brush;
  if (!brush.Resolve(pJob, r.brush)) return FALSE;
  const PAGE_OFFSET move = PageOffset(pJob);
  // Eleven integers: four for the target, two each for source point, mask point and brush origin,
  // and one for the ROP4. This must match the count given to WriteVarRecord.
  DWORD ints[11], *at = ints;
  PutPresentRect(at, r.hasTarget, r.target, move);
  // Source and mask points are positions within their bitmaps, so the page offset does not apply
  // to them.
  PutPoint(at, r.sourcePoint, nullptr);
  PutPoint(at, r.maskPoint, nullptr);
  PutPresentPoint(at, r.hasBrushOrigin, r.brushOrigin, move);
  *at++ = r.rop4;
  PdlWriter &w = *pJob->pWriter;
  return w.WriteVarRecord(pdl::PDL_BITBLT, 11, 4, ints) && WriteBitmapOperand(w, parts.Source()) &&
         WriteBitmapOperand(w, parts.Mask()) && WriteClipOperand(w, parts.Clip()) && WriteBrushOperand(w, brush.entry);
}

BOOL ConvertStretchBlt(JOB_CONTEXT *pJob) {
  StretchBltRecord r;
  GroupParts parts;
  if (!TakeMain(pJob, &r) || !ReadClip(pJob, r.hasClip, parts) || !ReadSurfaceIf(pJob, r.hasMask, parts.mask, parts.hasMask) ||
      !ReadSurfaceIf(pJob, r.hasSource, parts.source, parts.hasSource))
    return FALSE;
  const PAGE_OFFSET move = PageOffset(pJob);
  // Thirteen integers: halftone origin 2, target 4, source rectangle 4, mask point 2, mode 1.
  DWORD ints[13], *at = ints;
  PutPresentPoint(at, r.hasHalftoneOrigin, r.halftoneOrigin, move);
  PutPresentRect(at, r.hasTarget, r.target, move);
  PutRect(at, r.sourceRect, nullptr);
  PutPoint(at, r.maskPoint, nullptr);
  *at++ = r.stretchMode;
  PdlWriter &w = *pJob->pWriter;
  return w.WriteVarRecord(pdl::PDL_STRETCHBLT, 13, 3, ints) && WriteBitmapOperand(w, parts.Source()) &&
         WriteBitmapOperand(w, parts.Mask()) && WriteClipOperand(w, parts.Clip());
}

// CopyBits is a StretchBlt of the target's size from the source point.
BOOL ConvertCopyBits(JOB_CONTEXT *pJob) {
  // Unlike the other blits, this one cannot do without a target or a source point, because the
  // source rectangle is computed from both.
  CopyBitsRecord r;
  GroupParts parts;
  if (!TakeMain(pJob, &r) || !r.hasTarget || !r.hasSourcePoint || !ReadClip(pJob, r.hasClip, parts) ||
      !ReadSurfaceIf(pJob, TRUE, parts.source, parts.hasSource))
    return FALSE;
  const PAGE_OFFSET move = PageOffset(pJob);
  DWORD ints[13], *at = ints;
  PutPoint(at, POINTL{}, nullptr);
  PutRect(at, r.target, &move);
  const LONG sx = r.sourcePoint.x, sy = r.sourcePoint.y;
  // The unmoved target gives the size: target 100, 50 to 300, 150 with source point 10, 20 gives
  // the source rectangle 10, 20 to 210, 120.
  PutRect(at, RECTL{sx, sy, Moved(sx, Moved(r.target.right, -r.target.left)), Moved(sy, Moved(r.target.bottom, -r.target.top))},
          nullptr);
  PutPoint(at, POINTL{}, nullptr);
  *at++ = 0;
  PdlWriter &w = *pJob->pWriter;
  // The null surface fills the mask's place with '0', which keeps the operand count at three.
  return w.WriteVarRecord(pdl::PDL_STRETCHBLT, 13, 3, ints) && WriteBitmapOperand(w, parts.Source()) &&
         WriteBitmapOperand(w, nullptr) && WriteClipOperand(w, parts.Clip());
}

// Lines and paints carry a clip and a brush.
BOOL WriteClipAndBrush(JOB_CONTEXT *pJob, BYTE tag, BYTE n, const DWORD *ints, const GroupParts &parts, const GroupBrush &brush) {
  PdlWriter &w = *pJob->pWriter;
  return w.WriteVarRecord(tag, n, 2, ints) && WriteClipOperand(w, parts.Clip()) && WriteBrushOperand(w, brush.entry);
}

BOOL ConvertLineTo(JOB_CONTEXT *pJob) {
  LineToRecord r;
  GroupParts parts;
  GroupBrush brush;
  // The brush is resolved last but still before anything is written, so a bad brush number costs
  // the group and not the segment.
  if (!TakeMain(pJob, &r) || !ReadClip(pJob, r.hasClip, parts) || !brush.Resolve(pJob, r.brush)) return FALSE;
  const PAGE_OFFSET move = PageOffset(pJob);
  DWORD ints[5], *at = ints;
  PutPoint(at, POINTL{r.x1, r.y1}, &move);
  PutPoint(at, POINTL{r.x2, r.y2}, &move);
  *at++ = r.mix;
  return WriteClipAndBrush(pJob, pdl::PDL_LINE, 5, ints, parts, brush);
}

BOOL ConvertPaint(JOB_CONTEXT *pJob) {
  PaintRecord r;
  GroupParts parts;
  GroupBrush brush;
  if (!TakeMain(pJob, &r) || !ReadClip(pJob, r.hasClip, parts) || !brush.Resolve(pJob, r.brush)) return FALSE;
  DWORD ints[3], *at = ints;
  // The brush origin moves with the page so that a pattern keeps its alignment to the painted
  // area.
  PutPresentPoint(at, r.hasBrushOrigin, r.brushOrigin, PageOffset(pJob));
  *at++ = r.mix;
  return WriteClipAndBrush(pJob, pdl::PDL_PAINT, 3, ints, parts, brush);
}

// The three path records share PDL_PATH: path, clip, fill brush, stroke
// brush, line attributes.
BOOL WritePath(JOB_CONTEXT *pJob, const GroupParts &parts, DWORD hasOrigin, POINTL origin, DWORD mix, DWORD fillOptions,
               const BRUSH_ENTRY *fill, const BRUSH_ENTRY *stroke) {
  DWORD ints[4], *at = ints;
  PutPresentPoint(at, hasOrigin, origin, PageOffset(pJob));
  *at++ = mix;
  *at++ = fillOptions;
  PdlWriter &w = *pJob->pWriter;
  // The five operands are written in any case, as '0' where a record type has none, because a
  // reader tells them apart by position.
  return w.WriteVarRecord(pdl::PDL_PATH, 4, 5, ints) &&
         WritePathOperand(w, parts.hasPath ? &parts.path : nullptr, parts.pathLines) && WriteClipOperand(w, parts.Clip()) &&
         WriteBrushOperand(w, fill) && WriteBrushOperand(w, stroke) && WriteLineAttrs(w, parts);
}

BOOL ConvertFillPath(JOB_CONTEXT *pJob) {
  FillPathRecord r;
  GroupParts parts;
  GroupBrush brush;
  if (!TakeMain(pJob, &r) || !ReadPath(pJob, r.hasPath, parts) || !ReadClip(pJob, r.hasClip, parts) ||
      !brush.Resolve(pJob, r.brush))
    return FALSE;
  // No line attributes are read for a fill, so WritePath writes both the stroke brush and the
  // attributes as absent.
  return WritePath(pJob, parts, r.hasBrushOrigin, r.brushOrigin, r.mix, r.fillOptions, brush.entry, nullptr);
}

BOOL ConvertStrokePath(JOB_CONTEXT *pJob) {
  StrokePathRecord r;
  GroupParts parts;
  GroupBrush brush;
  // Line attributes come before the path and the clip here; reading them in another order fails
  // the type checks in the readers.
  if (!TakeMain(pJob, &r) || !ReadLineAttrs(pJob, r.hasLineAttrs, parts) || !ReadPath(pJob, r.hasPath, parts) ||
      !ReadClip(pJob, r.hasClip, parts) || !brush.Resolve(pJob, r.brush))
    return FALSE;
  return WritePath(pJob, parts, r.hasBrushOrigin, r.brushOrigin, r.mix, 0, nullptr, brush.entry);
}

BOOL ConvertStrokeFillPath(JOB_CONTEXT *pJob) {
  StrokeFillPathRecord r;
  GroupParts parts;
  // Each brush needs its own GroupBrush, since two solid colours would otherwise share the one
  // solid entry.
  GroupBrush fill, stroke;
  if (!TakeMain(pJob, &r) || !ReadLineAttrs(pJob, r.hasLineAttrs, parts) || !ReadPath(pJob, r.hasPath, parts) ||
      !ReadClip(pJob, r.hasClip, parts) || !fill.Resolve(pJob, r.fillBrush) || !stroke.Resolve(pJob, r.strokeBrush))
    return FALSE;
  return WritePath(pJob, parts, r.hasBrushOrigin, r.brushOrigin, r.mix, r.fillOptions, fill.entry, stroke.entry);
}

void MoveRect(BYTE *at, const PAGE_OFFSET &move) {
  RECTL r;
  memcpy(&r, at, sizeof r);
  r = {Moved(r.left, move.x), Moved(r.top, move.y), Moved(r.right, move.x), Moved(r.bottom, move.y)};
  memcpy(at, &r, sizeof r);
}

void SwapColour(BYTE *at) {
  DWORD colour;
  memcpy(&colour, at, 4);
  colour = ColorRefOf(colour);
  memcpy(at, &colour, 4);
}

// Text goes as its own record, page-relative, the page offset in its two
// u16 at bytes 12 and 14 and its colours in COLORREF order.
BOOL ConvertTextOut(JOB_CONTEXT *pJob) {
  // The fixed head is looked at first to learn the record's length, then the cursor is asked for
  // that whole length.
  const BYTE *at = CursorRecord(pJob, sizeof(TextOutRecord));
  if (!at) return FALSE;
  TextOutRecord head;
  memcpy(&head, at, sizeof head);
  if (head.length < sizeof head || !(at = CursorRecord(pJob, head.length))) return FALSE;
  // The coordinates and colours are changed in this copy, and the group's own bytes stay as they
  // were.
  std::vector<BYTE> text(at, at + head.length);
  if (FAILED(AdvanceRecordCursor(pJob, head.length))) return FALSE;
  const PAGE_OFFSET move = PageOffset(pJob);
  MoveRect(text.data() + offsetof(TextOutRecord, background), move);
  if (head.hasClip) MoveRect(text.data() + offsetof(TextOutRecord, clipRect), move);
  const RECTL none{};
  // An all-zero rectangle stands for no opaque area. Moving it would make it nonzero and lose that
  // meaning.
  if (memcmp(&head.opaqueRect, &none, sizeof none) != 0) MoveRect(text.data() + offsetof(TextOutRecord, opaqueRect), move);
  if (head.kind == kTextByFontName) {
    TextByFontBlock block;
    // The block has to fit before it is copied; the length check above covered the head alone.
    if (head.length < sizeof head + sizeof block) return FALSE;
    memcpy(&block, text.data() + sizeof head, sizeof block);
    // The block's offsets count from its own start, behind the head.
    const uint64_t end = sizeof head + uint64_t{block.positionsOffset} + uint64_t{block.glyphCount} * 8;
    if (end > head.length) return FALSE;
    for (DWORD i = 0; i < block.glyphCount; ++i) {
      BYTE *p = text.data() + sizeof head + block.positionsOffset + size_t{i} * 8;
      LONG xy[2];
      memcpy(xy, p, sizeof xy);
      xy[0] = Moved(xy[0], move.x);
      xy[1] = Moved(xy[1], move.y);
      memcpy(p, xy, sizeof xy);
    }
  }
  // Only the low 16 bits of each offset fit the field.
  const WORD offset[2] = {static_cast<WORD>(move.x), static_cast<WORD>(move.y)};
  memcpy(text.data() + 12, offset, sizeof offset);
  SwapColour(text.data() + offsetof(TextOutRecord, foreground));
  SwapColour(text.data() + offsetof(TextOutRecord, opaque));
  PdlWriter &w = *pJob->pWriter;
  // The text record has no integers, hence the null pointer, and its one operand is the whole
  // edited copy.
  return w.WriteVarRecord(pdl::PDL_TEXT, 0, 1, nullptr) &&
         w.WriteBlob(pdl::kTextOperand, text.data(), static_cast<DWORD>(text.size()));
}

// A realised brush joins the job's list. A pattern or mask that cannot be
// read still takes its number, as a brush that draws nothing, so that
// later numbers name the brushes drawrec meant.
BOOL ConvertRealizeBrush(JOB_CONTEXT *pJob) {
  RealizeBrushRecord r;
  // Failing here takes no brush number, unlike an unreadable pattern or mask further down.
  if (!TakeMain(pJob, &r) || (r.type & ~kGroupEnd) != REC_REALIZEBRUSH) return FALSE;
  BRUSH_ENTRY entry{};
  entry.kind = r.hatch < kFirstPatternStyle ? pdl::kBrushHatch : pdl::kBrushPattern;
  entry.hatchStyle = r.hatch;
  entry.colour1 = r.firstColour;
  entry.colour2 = r.secondColour;
  bool readable = true;
  if (r.hatch >= kFirstPatternStyle) {
    entry.pattern = std::make_unique<SURFACE_DESC>();
    // TRUE has the bits copied, because the brush is used by later groups, when this group's
    // pieces no longer count.
    readable = ReadSurface(pJob, entry.pattern.get(), TRUE);
    // The palette of a one-bit pattern overrides the colours of the record. With a single entry
    // the second colour becomes 0.
    if (readable && entry.pattern->format == BMF_1BPP && !entry.pattern->palette.empty()) {
      entry.colour1 = entry.pattern->palette[0];
      entry.colour2 = entry.pattern->palette.size() > 1 ? entry.pattern->palette[1] : 0;
    }
  }
  // After an unreadable pattern the mask is not tried, since the cursor may have stopped partway
  // through the surface.
  if (readable && r.hasMask == 1) {
    entry.mask = std::make_unique<SURFACE_DESC>();
    readable = ReadSurface(pJob, entry.mask.get(), TRUE);
  }
  // Drops whatever was read so far, so no half-filled pattern or mask stays in the list.
  if (!readable) entry = BRUSH_ENTRY{};
  // The brush's number is its place in the list, so an entry must be added for each realised brush
  // and none removed in between.
  pJob->brushes.push_back(std::move(entry));
  return TRUE;
}

BOOL ConvertStartDoc(JOB_CONTEXT *pJob) {
  const BYTE *at = CursorRecord(pJob, sizeof(StartDocRecord));
  // A short record leaves the job as it is.
  if (!at) return TRUE;
  StartDocRecord r;
  memcpy(&r, at, sizeof r);
  // The result is not needed, as nothing further is read from this group.
  AdvanceRecordCursor(pJob, sizeof r);
  DriverDevMode incoming;
  memcpy(&incoming, r.devmode, sizeof incoming);
  // In page mode 1 a page already begun keeps its paper.
  if (pJob->pWriter && pJob->pWriter->PageStarted() && pJob->devMode.PageMode == 1)
    incoming.dm.dmPaperSize = pJob->devMode.dm.dmPaperSize;
  // The replacement comes after the paper check because that check reads PageMode and the paper
  // size from the old devmode.
  pJob->devMode = incoming;
  // A device that continues the document after ResetDC keeps numbering
  // the brushes it realised before.
  if (r.continuation == 0) pJob->brushes.clear();
  return TRUE;
}

int CALLBACK CollectFace(const LOGFONTW *font, const TEXTMETRICW *, DWORD, LPARAM data) {
  auto *faces = reinterpret_cast<std::vector<std::u16string> *>(data);
  faces->emplace_back(reinterpret_cast<const char16_t *>(font->lfFaceName));
  // A nonzero return keeps the enumeration going.
  return 1;
}

// First pass of ListPrinterFonts: it only counts, so that the list can be reserved.
int CALLBACK CountFace(const LOGFONTW *, const TEXTMETRICW *, DWORD, LPARAM data) {
  ++*reinterpret_cast<size_t *>(data);
  return 1;
}

// The face names of the printer's fonts, from a DC for the job's printer.
void ListPrinterFonts(JOB_CONTEXT *pJob) {
  // Set before the DC is tried, so a printer that cannot be opened is not tried again at each
  // query; the list stays empty and the answers are "absent".
  pJob->bFontsListed = TRUE;
  WCHAR printer[PRINTER_NAME_SIZE];
  memcpy(printer, pJob->devMode.PrinterName, sizeof printer);
  // The name may fill its field without a terminator, and CreateDCW needs one.
  printer[PRINTER_NAME_SIZE - 1] = 0;
  HDC dc = CreateDCW(u"WINSPOOL", printer, nullptr, nullptr);
  if (!dc) return;
  size_t count = 0;
  EnumFontsW(dc, nullptr, CountFace, reinterpret_cast<LPARAM>(&count));
  // With the room reserved, the vector does not grow inside the callback unless the second pass
  // finds more faces than the first.
  pJob->printerFonts.reserve(count);
  EnumFontsW(dc, nullptr, CollectFace, reinterpret_cast<LPARAM>(&pJob->printerFonts));
  DeleteDC(dc);
}

BOOL AnswerFontQuery(JOB_CONTEXT *pJob, GroupAnswer *pAnswer) {
  *pAnswer = kAnswerFontAbsent;
  const BYTE *at = CursorRecord(pJob, sizeof(FontQueryRecord));
  // A record that is too short still counts as handled, with the "absent" answer set above.
  if (!at) return TRUE;
  FontQueryRecord r;
  memcpy(&r, at, sizeof r);
  // Ends the name within its field, as the comparison below runs to a terminator.
  r.face[31] = 0;
  // The printer is asked once, at the job's first font query, and later queries search the stored
  // names without regard to case.
  if (!pJob->bFontsListed) ListPrinterFonts(pJob);
  for (const std::u16string &face : pJob->printerFonts)
    if (lstrcmpiW(face.c_str(), r.face) == 0) {
      *pAnswer = kAnswerFontPresent;
      break;
    }
  return TRUE;
}

BOOL Convert(JOB_CONTEXT *pJob, GroupAnswer *pAnswer) {
  // An empty group, with not even a type word at the cursor, fails.
  const BYTE *first = CursorRecord(pJob, sizeof(DWORD));
  if (!first) return FALSE;
  const DWORD type = TypeOf(first);
  // Drawing groups need the job's segment writer.
  auto drawing = [pJob](BOOL (*convert)(JOB_CONTEXT *)) { return pJob->pWriter && convert(pJob); };
  switch (type) {
    case REC_BITBLT:
      return drawing(ConvertBitBlt);
    case REC_STRETCHBLT:
      return drawing(ConvertStretchBlt);
    case REC_COPYBITS:
      return drawing(ConvertCopyBits);
    case REC_LINETO:
      return drawing(ConvertLineTo);
    case REC_PAINT:
      return drawing(ConvertPaint);
    case REC_FILLPATH:
      return drawing(ConvertFillPath);
    case REC_STROKEPATH:
      return drawing(ConvertStrokePath);
    case REC_STROKEFILLPATH:
      return drawing(ConvertStrokeFillPath);
    case REC_TEXTOUT:
      return drawing(ConvertTextOut);
    case REC_REALIZEBRUSH:
      // Realised brushes and start-document records change only the job, so they are accepted
      // before a segment writer exists.
      return ConvertRealizeBrush(pJob);
    case REC_STARTDOC:
      return ConvertStartDoc(pJob);
    case REC_STARTPAGE:
      return WritePageStart(pJob);
    case REC_FONTQUERY:
      return AnswerFontQuery(pJob, pAnswer);
    default:
      return TRUE;  // bands and anything unknown: nothing to do
  }
}

}  // namespace

BOOL DispatchGroup(JOB_CONTEXT *pJob, GroupAnswer *pAnswer) {
  *pAnswer = kAnswerNone;
  // An aborted job converts nothing more, and the answer has already been set to none.
  if (pJob->dwFlags & JOB_ABORTED) return FALSE;
  // Each group is read from its start, wherever the previous one left the cursor, even after a
  // failure midway.
  ResetRecordCursor(pJob);
  // The vectors filled from record counts can throw when memory runs out; that becomes a failed
  // group and does not leave this function.
  try {
    return Convert(pJob, pAnswer);
  } catch (...) {
    return FALSE;
  }
}

// Joins the rectangles of all consecutive clip records into one list. The loop ends at the first
// record of another type, or at the end of the group, and leaves the cursor there for the next
// reader.
BOOL ReadClipList(JOB_CONTEXT *pJob, std::vector<RECTL> *pRects) {
  const PAGE_OFFSET move = PageOffset(pJob);
  bool first = true;
  for (const BYTE *at; (at = CursorRecord(pJob, sizeof(ClipRecord))) && TypeOf(at) == REC_CLIP; first = false) {
    ClipRecord head;
    memcpy(&head, at, sizeof head);
    // The count is compared with a quotient so that no product can overflow: a body of 40 bytes
    // has room for 2 rectangles of 16 bytes.
    if (head.length < sizeof head || head.count > (head.length - sizeof head) / sizeof(RECTL) ||
        !(at = CursorRecord(pJob, head.length)))
      return FALSE;
    for (DWORD i = 0; i < head.count; ++i) {
      RECTL r;
      memcpy(&r, at + sizeof head + size_t{i} * sizeof r, sizeof r);
      // The move is done at full 32-bit width, ahead of the narrowing to 16 bits in
      // WriteClipOperand.
      pRects->push_back({Moved(r.left, move.x), Moved(r.top, move.y), Moved(r.right, move.x), Moved(r.bottom, move.y)});
    }
    if (FAILED(AdvanceRecordCursor(pJob, head.length))) return FALSE;
  }
  // At least one clip record must have been there, as the main record announced it; that record
  // may hold no rectangles.
  return !first;
}

BOOL ReadPathList(JOB_CONTEXT *pJob, DWORD *pLineCount, std::vector<BYTE> *pEntries) {
  const PAGE_OFFSET move = PageOffset(pJob);
  // Path coordinates count in sixteenths, so the page offset is scaled to match: 5 becomes 80.
  const LONG dx = static_cast<LONG>(static_cast<DWORD>(move.x) * 16), dy = static_cast<LONG>(static_cast<DWORD>(move.y) * 16);
  *pLineCount = 0;
  bool first = true;
  for (const BYTE *at; (at = CursorRecord(pJob, sizeof(PathRecord))) && TypeOf(at) == REC_PATH; first = false) {
    PathRecord head;
    memcpy(&head, at, sizeof head);
    if (head.length < sizeof head || !(at = CursorRecord(pJob, head.length))) return FALSE;
    size_t pos = sizeof head;
    for (DWORD i = 0; i < head.count; ++i) {
      ClipLineEntry line;
      // pos never passes head.length, so this subtraction cannot wrap. The fixed part of an entry
      // has to fit before its run count can be read.
      if (head.length - pos < sizeof line) return FALSE;
      memcpy(&line, at + pos, sizeof line);
      // Eight bytes per run, summed in 64 bits: an entry with 3 runs is its fixed part plus 24
      // bytes.
      const uint64_t size = sizeof line + uint64_t{line.runs} * 8;
      if (size > head.length - pos) return FALSE;
      line.ax = Moved(line.ax, dx);
      line.ay = Moved(line.ay, dy);
      line.bx = Moved(line.bx, dx);
      line.by = Moved(line.by, dy);
      const BYTE *l = reinterpret_cast<const BYTE *>(&line);
      pEntries->insert(pEntries->end(), l, l + sizeof line);
      // The runs are copied as they are; only the line's two end points get the offset.
      pEntries->insert(pEntries->end(), at + pos + sizeof line, at + pos + size);
      pos += size;
    }
    *pLineCount += head.count;
    // The cursor moves by the record's stated length, which may be more than the entries used.
    if (FAILED(AdvanceRecordCursor(pJob, head.length))) return FALSE;
  }
  return !first;
}

BOOL ReadSurface(JOB_CONTEXT *pJob, SURFACE_DESC *pSurface, BOOL bCopy) {
  const BYTE *at = CursorRecord(pJob, sizeof(SurfaceRecord));
  if (!at || TypeOf(at) != REC_SURFACE) return FALSE;
  SurfaceRecord head;
  memcpy(&head, at, sizeof head);
  // A surface record never takes less than the minimum size, so a small palette is followed by
  // padding that has to be stepped over too.
  const DWORD size = std::max<DWORD>(kSurfaceMinSize, sizeof head + DWORD{head.paletteCount} * 4);
  if (!(at = CursorRecord(pJob, size))) return FALSE;
  pSurface->width = head.width;
  pSurface->height = head.height;
  pSurface->cbBits = head.bitsSize;
  pSurface->stride = head.stride;
  pSurface->uniq = head.uniq;
  pSurface->format = head.format;
  pSurface->layout16 = head.layout16;
  pSurface->flags = head.flags;
  pSurface->palette.resize(head.paletteCount);
  if (head.paletteCount) memcpy(pSurface->palette.data(), at + sizeof head, size_t{head.paletteCount} * 4);
  if (FAILED(AdvanceRecordCursor(pJob, size))) return FALSE;
  // The bits are the whole of the next piece.
  const RECORD_PIECES &r = pJob->records;
  // The surface record must have ended its piece exactly, and the next piece must be as long as
  // the stated bits, or the sizes used later would not describe these bytes.
  if (r.cursorPos != 0 || r.cursorPiece >= r.count || r.pieces[r.cursorPiece].cbData != head.bitsSize) return FALSE;
  const BYTE *bits = r.pieces[r.cursorPiece].pData;
  if (bCopy) {
    // The copy belongs to the SURFACE_DESC and pBits points into it. Brushes hold the descriptor
    // through a pointer, so it does not move when their list grows.
    pSurface->bitsCopy.assign(bits, bits + head.bitsSize);
    bits = pSurface->bitsCopy.data();
  }
  pSurface->pBits = bits;
  // Steps over the bits as well, so that a following surface, such as a source after its mask, is
  // next at the cursor.
  return SUCCEEDED(AdvanceRecordCursor(pJob, head.bitsSize));
}
