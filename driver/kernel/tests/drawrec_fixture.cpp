/*
 * Cuts a captured job stream back into the records it is made of. The walk takes a record's type
 * from its first word with the group-end bit masked off, gets the length for that type and steps
 * on by it. Surface bits have no type word of their own, so they come out as an entry of type 0
 * behind their surface. An unknown type or a record cut short ends the walk without a report, so
 * damage shows as entries lacking at the end.
 */
#include "drawrec_fixture.h"

#include <algorithm>

namespace drawrec_test {

namespace {

// A read past the end gives 0, so a length field that is cut off yields size 0 and stops the walk.
// The word is copied because records are not aligned: a clip of one rectangle takes 33 bytes.
uint32_t At(const std::string &stream, size_t at) {
  uint32_t word = 0;
  if (at + sizeof word <= stream.size()) memcpy(&word, stream.data() + at, sizeof word);
  return word;
}

uint16_t Half(const std::string &stream, size_t at) {
  uint16_t half = 0;
  if (at + sizeof half <= stream.size()) memcpy(&half, stream.data() + at, sizeof half);
  return half;
}

// The length of the record at `at` by its type; 0 when unknown.
size_t RecordSize(const std::string &stream, size_t at, uint32_t type) {
  switch (type) {
    case REC_BITBLT:
      return sizeof(BitBltRecord);
    case REC_STROKEFILLPATH:
      return sizeof(StrokeFillPathRecord);
    case REC_STROKEPATH:
      return sizeof(StrokePathRecord);
    case REC_FILLPATH:
      return sizeof(FillPathRecord);
    case REC_CLIP:
      return At(stream, at + offsetof(ClipRecord, length));
    case REC_PATH:
      return At(stream, at + offsetof(PathRecord, length));
    case REC_SURFACE:
      // The size has a floor: a surface without a palette takes 50 bytes, as much as one with two
      // entries.
      return std::max<size_t>(sizeof(SurfaceRecord) + 4 * Half(stream, at + offsetof(SurfaceRecord, paletteCount)),
                              kSurfaceMinSize);
    case REC_LINEATTRS:
      // A count of 0 still takes one entry word, 20 bytes in all; two entries make 24.
      return sizeof(LineAttrsRecord) + 4 * std::max<size_t>(At(stream, at + offsetof(LineAttrsRecord, count)), 1);
    case REC_REALIZEBRUSH:
      return sizeof(RealizeBrushRecord);
    case REC_STRETCHBLT:
      return sizeof(StretchBltRecord);
    case REC_PAINT:
      return sizeof(PaintRecord);
    case REC_LINETO:
      return sizeof(LineToRecord);
    case REC_COPYBITS:
      return sizeof(CopyBitsRecord);
    case REC_STARTDOC:
      return sizeof(StartDocRecord);
    case REC_STARTPAGE:
    case REC_STARTBANDING:
    case REC_NEXTBAND:
    case REC_NOPATH:
      return 4;
    case REC_ERROR:
      return sizeof(ErrorRecord);
    case REC_TEXTOUT:
      return At(stream, at + offsetof(TextOutRecord, length));
    case REC_FONTQUERY:
      return sizeof(FontQueryRecord);
    default:
      return 0;
  }
}

}  // namespace

std::vector<Record> SplitRecords(const std::string &stream) {
  std::vector<Record> records;
  size_t at = 0;
  while (at + 4 <= stream.size()) {
    const uint32_t first = At(stream, at), type = first & ~kGroupEnd;
    const size_t size = RecordSize(stream, at, type);
    if (size == 0 || at + size > stream.size()) break;
    records.push_back({type, (first & kGroupEnd) != 0, at, size});
    at += size;
    if (type == REC_SURFACE) {
      const size_t bits = At(stream, records.back().at + offsetof(SurfaceRecord, bitsSize));
      if (at + bits > stream.size()) break;
      if (bits) records.push_back({0, false, at, bits});
      at += bits;
    }
  }
  return records;
}

}  // namespace drawrec_test
