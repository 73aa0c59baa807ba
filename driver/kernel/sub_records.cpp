/*
 * Turns the GDI objects behind a drawing call into the sub-records that follow its main record,
 * and a brush into the reference that the main record carries. Each writer is told how many
 * records are still to come after it; one that splits its data adds one to that count for each
 * piece but the last, so the group ends where the caller planned. Clips, paths and line attributes
 * may wait in the device's buffer, while surfaces and their pixels are sent at once. Bad input or
 * a lack of memory sends an error record, which sets the sticky error.
 */
#include "sub_records.h"

#include <algorithm>
#include <cstring>

#include "record_writer.h"

namespace drawrec {

namespace {

// The value GDI leaves in iSolidColor when a brush is not one solid colour.
constexpr ULONG kNotSolid = 0xFFFFFFFFu;
constexpr ULONG kClipEnumLimit = 0x0FFFFFFF;
// Room a clip-line entry needs in the path buffer before the next line is
// asked for: its head and one run.
constexpr size_t kClipLineRoom = 32;

// The more-to-follow count of a record that a sub-record is split into and
// that is not its last.
USHORT MoreToFollow(USHORT toFollow) { return USHORT(toFollow + 1); }

// Reports the failure itself, which still works without memory because the error record lives on
// the stack. The caller just gives up, and frees what it gets otherwise.
BYTE *AllocRecord(DeviceBlock *block, size_t size) {
  auto *record = static_cast<BYTE *>(EngAllocMem(FL_ZERO_MEMORY, ULONG(size), kPoolTag));
  if (!record) WriteErrorRecord(block, kErrorOutOfMemory);
  return record;
}

// Count first, then rectangles, as in GDI's ENUMRECTS: CLIPOBJ_bEnum fills it in place.
struct ClipBatch {
  ULONG c;
  RECTL arcl[kClipRectsPerRecord];
};

BOOL SendClip(DeviceBlock *block, const CLIPOBJ *pco, const RECTL *rects, ULONG count, USHORT toFollow) {
  // Sized for a full batch, so count may not exceed kClipRectsPerRecord; just the rectangles in
  // use are sent, and 3 of them add 48 bytes to the head.
  BYTE record[sizeof(ClipRecord) + kClipRectsPerRecord * sizeof(RECTL)];
  ClipRecord head = {REC_CLIP, pco->iUniq, pco->fjOptions, ULONG(sizeof head + count * sizeof(RECTL)), count};
  memcpy(record, &head, sizeof head);
  memcpy(record + sizeof head, rects, count * sizeof(RECTL));
  return WriteDrawRecord(block, record, head.length, toFollow, TRUE) == 0;
}

// Sends the path buffer's record and begins the next one.
BOOL SendPath(DeviceBlock *block, BYTE *buffer, size_t *used, uint32_t *count, USHORT toFollow) {
  // The head goes in last, as its count and length are known only now; its room at the front was
  // left free.
  PathRecord head = {REC_PATH, *count, uint32_t(*used)};
  memcpy(buffer, &head, sizeof head);
  BOOL ok = WriteDrawRecord(block, buffer, head.length, toFollow, TRUE) == 0;
  *used = sizeof head;
  *count = 0;
  return ok;
}

// The field layout of a 16-bit bitmap without a palette, from where the
// translation sends each field's full value.
uint16_t Layout16Of(XLATEOBJ *pxlo) {
  if (!pxlo) return kLayout555;
  // Full red or full blue both pass, since the order of the two in the translated colour is not
  // known here.
  auto neither = [](ULONG c) { return c != 0x0000FF && c != 0xFF0000; };
  // A field one bit wider than the probe gives about half its full value. So 0x001F falls short if
  // the low field has six bits, 0x03E0 if the middle one has, as in 565, and 0x7C00 if the high
  // one has. Passing all three means five bits each.
  if (neither(XLATEOBJ_iXlate(pxlo, 0x001F))) return kLayoutBlue6;
  if (XLATEOBJ_iXlate(pxlo, 0x03E0) != 0x00FF00) return kLayout565;
  if (neither(XLATEOBJ_iXlate(pxlo, 0x7C00))) return kLayoutRed6;
  return kLayout555;
}

}  // namespace

bool GetBrushRef(BRUSHOBJ *pbo, BrushRef *ref) {
  *ref = {kBrushNone, 0};
  if (!pbo) return true;
  if (pbo->iSolidColor != kNotSolid) {
    *ref = {kBrushSolid, pbo->iSolidColor};
    return true;
  }
  // With no realization yet, BRUSHOBJ_pvGetRbrush makes GDI call DrvRealizeBrush, so this must run
  // before the caller writes its main record.
  void *realization = pbo->pvRbrush ? pbo->pvRbrush : BRUSHOBJ_pvGetRbrush(pbo);
  // A brush that could not be realised is passed on as no brush.
  if (!realization) return true;
  if (realization != pbo->pvRbrush) return false;
  uint32_t number;
  memcpy(&number, realization, sizeof number);
  *ref = {kBrushRealised, number};
  return true;
}

BOOL WriteClip(DeviceBlock *block, CLIPOBJ *pco, USHORT toFollow) {
  // Each clip that is not complex is fully described by its bounds and goes as one rectangle.
  if (pco->iDComplexity != DC_COMPLEX) return SendClip(block, pco, &pco->rclBounds, 1, toFollow);
  // A batch is sent once the next one has come, so that the last one is
  // known when it goes.
  CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, kClipEnumLimit);
  ClipBatch pending = {}, batch;
  bool havePending = false;
  BOOL more;
  do {
    batch.c = 0;
    more = CLIPOBJ_bEnum(pco, sizeof batch, &batch.c);
    batch.c = std::min<ULONG>(batch.c, kClipRectsPerRecord);
    // In a do-while this jumps to the test of more, so an empty batch does not cut the enumeration
    // short.
    if (batch.c == 0) continue;
    // Three batches with toFollow 0 go out with 1, 1 and 0.
    if (havePending && !SendClip(block, pco, pending.arcl, pending.c, MoreToFollow(toFollow))) return FALSE;
    pending = batch;
    havePending = true;
  } while (more);
  // Even an enumeration without rectangles sends a record, with count 0, because the main record
  // has announced a clip.
  return SendClip(block, pco, pending.arcl, havePending ? pending.c : 0, toFollow);
}

PathResult WritePath(DeviceBlock *block, PATHOBJ *ppo, CLIPOBJ *pco, SURFOBJ *pso, LINEATTRS *pla, USHORT toFollow) {
  if (ppo->fl == PO_BEZIERS) {
    uint32_t marker = kNoPathMarker;
    // Ends the group here, whatever toFollow says, so the caller may write no more of it.
    WriteDrawRecord(block, &marker, sizeof marker, 0, FALSE);
    return PathResult::kNotSendable;
  }
  // Room for the head and a line per curve; a buffer beyond the record
  // buffer would go out alone all the same.
  const size_t capacity =
      std::min<size_t>(sizeof(PathRecord) + kClipLineRoom * std::max<ULONG>(ppo->cCurves, 1), kRecordBufferSize);
  BYTE *buffer = AllocRecord(block, capacity);
  if (!buffer) return PathResult::kFailed;
  size_t used = sizeof(PathRecord);
  uint32_t count = 0;
  bool ok = true;
  PATHOBJ_vEnumStartClipLines(ppo, pco, pso, pla);
  BOOL more;
  do {
    // Checked before each line, so there is room for its head and at least one run; a full buffer
    // goes out and filling starts over.
    if (capacity - used < kClipLineRoom && !SendPath(block, buffer, &used, &count, MoreToFollow(toFollow))) {
      ok = false;
      break;
    }
    auto *line = reinterpret_cast<CLIPLINE *>(buffer + used);
    memset(line, 0, offsetof(CLIPLINE, arun));
    more = PATHOBJ_bEnumClipLines(ppo, ULONG(capacity - used), line);
    // The next line starts right behind the runs of this one, so entries lie packed and differ in
    // length.
    used += sizeof(ClipLineEntry) + line->c * sizeof(RUN);
    ++count;
  } while (more);
  if (ok) ok = SendPath(block, buffer, &used, &count, toFollow);
  EngFreeMem(buffer);
  return ok ? PathResult::kSent : PathResult::kFailed;
}

BOOL WriteSurface(DeviceBlock *block, SURFOBJ *pso, XLATEOBJ *pxlo, USHORT toFollow) {
  if (!pso->pvBits && pso->cjBits) {
    WriteErrorRecord(block, kErrorBadParameter);
    return FALSE;
  }
  const ULONG entries = pxlo ? pxlo->cEntries : 0;
  // Small records are padded with zeros up to the minimum size.
  const size_t size = std::max<size_t>(sizeof(SurfaceRecord) + size_t(entries) * sizeof(ULONG), kSurfaceMinSize);
  BYTE *record = AllocRecord(block, size);
  if (!record) return FALSE;
  auto *palette = reinterpret_cast<ULONG *>(record + sizeof(SurfaceRecord));
  ULONG got = 0;
  if (entries && (pxlo->iSrcType & PAL_INDEXED))
    got = XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, entries, palette);
  else if (entries && pxlo->pulXlate)
    got = entries, memcpy(palette, pxlo->pulXlate, entries * sizeof(ULONG));
  // Also catches a translation that claims entries but offers neither a palette nor a table, where
  // got is still 0.
  if (got != entries) {
    EngFreeMem(record);
    WriteErrorRecord(block, kErrorBadParameter);
    return FALSE;
  }
  SurfaceRecord head = {};
  head.type = REC_SURFACE;
  head.width = uint32_t(pso->sizlBitmap.cx);
  head.height = uint32_t(pso->sizlBitmap.cy);
  head.bitsSize = pso->cjBits;
  // A negative lDelta marks rows stored bottom up; the stride is its size alone, and the direction
  // travels in fjBitmap.
  head.stride = uint32_t(pso->lDelta < 0 ? -pso->lDelta : pso->lDelta);
  head.uniq = pso->iUniq;
  head.format = pso->iBitmapFormat;
  head.layout16 = entries == 0 && pso->iBitmapFormat == BMF_16BPP ? Layout16Of(pxlo) : 0;
  head.flags = pso->fjBitmap;
  head.paletteCount = uint16_t(entries);
  // Rounded up: one byte more than a chunk makes 2 chunks, and no bits make 0.
  head.chunkCount = (pso->cjBits + kSurfaceChunkSize - 1) / kSurfaceChunkSize;
  memcpy(record, &head, sizeof head);
  bool ok = WriteDrawRecord(block, record, ULONG(size), toFollow, FALSE) == 0;
  EngFreeMem(record);
  // The bits never end the group: the surface record said where it ends.
  auto *bits = static_cast<BYTE *>(pso->pvBits);
  // The count of 1 also keeps WriteDrawRecord from setting the group-end bit in the first pixels
  // of the bitmap itself.
  for (ULONG at = 0; ok && at < pso->cjBits; at += kSurfaceChunkSize)
    ok = WriteDrawRecord(block, bits + at, std::min(kSurfaceChunkSize, pso->cjBits - at), 1, FALSE) == 0;
  return ok;
}

BOOL WriteLineAttrs(DeviceBlock *block, LINEATTRS *pla, USHORT toFollow) {
  if (pla->cstyle && !pla->pstyle) {
    WriteErrorRecord(block, kErrorBadParameter);
    return FALSE;
  }
  // At least one style word is sent, zero when there is no style: 3 entries take 12 bytes, none
  // take 4.
  const size_t size = sizeof(LineAttrsRecord) + std::max<size_t>(pla->cstyle, 1) * sizeof(uint32_t);
  BYTE *record = AllocRecord(block, size);
  if (!record) return FALSE;
  // The style state goes as raw bits, since the union holds a float or an integer depending on fl.
  LineAttrsRecord head = {REC_LINEATTRS, pla->fl, pla->cstyle, uint32_t(pla->elStyleState.l)};
  memcpy(record, &head, sizeof head);
  for (ULONG i = 0; i < pla->cstyle; ++i)
    memcpy(record + sizeof head + i * sizeof(uint32_t), &pla->pstyle[i].l, sizeof(uint32_t));
  BOOL ok = WriteDrawRecord(block, record, ULONG(size), toFollow, TRUE) == 0;
  EngFreeMem(record);
  return ok;
}

bool ClipLinesConnected(PATHOBJ *ppo, CLIPOBJ *pco, SURFOBJ *pso) {
  // Only the ends matter; a line whose runs do not fit comes again with
  // the same ends.
  BYTE buffer[offsetof(CLIPLINE, arun) + 16 * sizeof(RUN)];
  auto *line = reinterpret_cast<CLIPLINE *>(buffer);
  PATHOBJ_vEnumStartClipLines(ppo, pco, pso, nullptr);
  POINTFIX lastA = {}, lastB = {};
  bool first = true;
  BOOL more;
  do {
    memset(line, 0, offsetof(CLIPLINE, arun));
    more = PATHOBJ_bEnumClipLines(ppo, sizeof buffer, line);
    const bool again =
        !first && line->ptfxA.x == lastA.x && line->ptfxA.y == lastA.y && line->ptfxB.x == lastB.x && line->ptfxB.y == lastB.y;
    // A line ending at (10,0) must be followed by one starting there; a start at (12,0) fails the
    // path. So does a second figure that begins elsewhere.
    if (!first && !again && (line->ptfxA.x != lastB.x || line->ptfxA.y != lastB.y)) return false;
    lastA = line->ptfxA;
    lastB = line->ptfxB;
    first = false;
  } while (more);
  return true;
}

}  // namespace drawrec
