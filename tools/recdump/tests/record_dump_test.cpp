// The stream check of recdump: whole groups pass, and each way a group can
// be broken is named.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "draw_records.h"
#include "record_dump.h"

namespace {

using namespace drawrec;

// Copies the object's memory as it stands, so R must be trivially copyable, and any padding in its
// layout would end up in the stream.
template <class R>
std::string Bytes(const R &record) {
  return std::string(reinterpret_cast<const char *>(&record), sizeof record);
}

// A nonzero hasClip only announces a clip. The caller appends Clip() or leaves it out, which is
// how a missing or unannounced clip is built.
std::string Paint(uint32_t hasClip, bool end, BrushRef brush = {kBrushSolid, 0}) {
  PaintRecord paint = {};
  paint.type = REC_PAINT | (end ? kGroupEnd : 0);
  paint.hasClip = hasClip;
  paint.brush = brush;
  return Bytes(paint);
}

// The size field covers the head and the one rectangle behind it, so it must grow with the
// rectangle count; the dump below shows 33 bytes, 16 of them the RECTL.
std::string Clip(bool end) {
  ClipRecord head = {REC_CLIP | (end ? kGroupEnd : 0), 7, 0, sizeof(ClipRecord) + sizeof(RECTL), 1};
  RECTL rect = {1, 2, 3, 4};
  return Bytes(head) + Bytes(rect);
}

std::string Brush(uint32_t hatch, uint32_t hasMask, bool end) {
  RealizeBrushRecord brush = {REC_REALIZEBRUSH | (end ? kGroupEnd : 0), hatch, 0, 0xFFFFFF, hasMask};
  return Bytes(brush);
}

// The head is copied over a zeroed block of kSurfaceMinSize, leaving the remaining bytes zero. The
// four bytes of bits appended must agree with bitsSize, here stride 4 times height 1. Passing
// kGroupEnd as those bits checks that pixel data is not counted as a group end.
std::string Surface(bool end, uint32_t firstWordOfBits) {
  BYTE record[kSurfaceMinSize] = {};
  SurfaceRecord head = {};
  head.type = REC_SURFACE | (end ? kGroupEnd : 0);
  head.width = 8, head.height = 1, head.bitsSize = 4, head.stride = 4, head.format = 1, head.chunkCount = 1;
  memcpy(record, &head, sizeof head);
  return std::string(reinterpret_cast<char *>(record), sizeof record) + Bytes(firstWordOfBits);
}

TEST(RecordDumpTest, WholeGroupsPassAndBrokenOnesAreNamed) {
  const struct {
    const char *name;
    std::string stream;
    const char *fault;  // part of the message, empty when whole
  } cases[] = {
      {"a paint and its clip", Paint(1, true) + Clip(false), ""},
      {"a pattern brush, its mask, then a use of it",
       Brush(6, 1, false) + Surface(false, kGroupEnd) + Surface(true, 0) + Paint(0, true, {kBrushRealised, 0}), ""},
      {"the clip announced but missing", Paint(1, true), "lacks its CLIP"},
      {"a clip not announced", Paint(0, true) + Clip(false), "more than PAINT announced"},
      {"two group ends", Paint(1, true) + Clip(true), "2 group ends"},
      {"no group end", Paint(1, false) + Clip(false), "0 group ends"},
      {"a mask announced but not sent", Brush(5, 1, true), "lacks its SURFACE"},
      {"a brush never realised", Paint(0, true, {kBrushRealised, 0}), "names brush #0 of 0"},
      {"bytes that are no record", Paint(0, true) + "junk", "no record"},
  };
  for (const auto &c : cases) {
    std::string fault = recdump::CheckGroups(c.stream);
    // Whole streams need their own branch: searching for an empty string succeeds in any message,
    // so the find below would let every fault through.
    if (*c.fault == 0)
      EXPECT_EQ("", fault) << c.name << "\n" << recdump::Describe(c.stream);
    else
      EXPECT_NE(std::string::npos, fault.find(c.fault)) << c.name << ": " << fault;
  }
}

// Offsets are running sums of the sizes: 0 + 20 = 20, + 50 = 70, + 4 = 74, + 32 = 106. A surface's
// bits get a line of their own, though Surface() builds both.
TEST(RecordDumpTest, DescribesEachRecordOnALine) {
  const std::string text = recdump::Describe(Brush(6, 0, false) + Surface(true, 0) + Paint(1, true) + Clip(false));
  EXPECT_EQ(
      "       0 REALIZEBRUSH 20 hatch=6 colours=0x000000/0xFFFFFF mask=0\n"
      "      20   SURFACE 50 end 8x1 format=1 stride=4 bits=4 palette=0 layout16=0 flags=0 chunks=1\n"
      "      70   bits 4 \n"
      "      74 PAINT 32 end clip=1 brush=solid 0x000000 mix=0x0000\n"
      "     106   CLIP 33 id=7 options=0 rects=1 first=(1,2,3,4)\n",
      text);
}

}  // namespace
