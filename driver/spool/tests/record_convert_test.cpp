// Converting drawing groups into the spool segment's drawing records:
// the page offset, brushes, bitmaps and their pixel forms, paths, text.
#include <windows.h>
#include <winddi.h>

#include <gtest/gtest.h>

#include "operands.h"
#include "record_convert.h"
#include "spool_test_support.h"
#include "spoolside.h"
#include "test_machine.h"

namespace {

using namespace spooltest;
using namespace drawrec;

// Segment integers are stored unsigned; as signed numbers, coordinates compare directly with the
// expected values.
std::vector<LONG> Signed(const std::vector<DWORD> &ints) { return std::vector<LONG>(ints.begin(), ints.end()); }

// Skips the operand's first 4 bytes and reads the rest as 16-bit coordinates, four to a rectangle.
// The operand must be a real clip: an absent one has no 4 bytes to take off.
std::vector<SHORT> ClipShorts(const Operand &clip) {
  std::vector<SHORT> out((clip.data.size() - 4) / 2);
  memcpy(out.data(), clip.data.data() + 4, out.size() * 2);
  return out;
}

Bytes RealizeBrush(DWORD hatchStyle, DWORD colour1, DWORD colour2, DWORD hasMask = 0) {
  return Of(RealizeBrushRecord{REC_REALIZEBRUSH, hatchStyle, colour1, colour2, hasMask});
}

// An 8x8 one-bit pattern brush with two palette entries.
std::vector<Part> PatternBrush(BYTE rowBits, std::vector<DWORD> palette = {0x000000FF, 0x00FF0000}) {
  // The brush record announces a pattern by its style, and the surface follows as a part of its
  // own. Eight rows of 4 bytes make 32, and rowBits fills the padding bytes as well as the pixels.
  return {Rec(RealizeBrush(kFirstPatternStyle, 0, 0)), Surf(SurfaceBytes(BMF_1BPP, 8, 8, 4, 32, palette), Bytes(32, rowBits))};
}

// No clip and a brush origin of (1, 2). In the written record the brush is therefore operand 1,
// behind the '0' of the missing clip.
Bytes PaintWith(BrushRef brush) { return Of(PaintRecord{REC_PAINT, 0, brush, 1, {1, 2}, 0x0D0D}); }

class ConvertTest : public OpenPageTest {
 protected:
  // The page's offset for all tests below: converted page coordinates grow by 50 across and 60
  // down.
  ConvertTest() : OpenPageTest(50, 60) {}
};

TEST_F(ConvertTest, CopyBitsIsAStretchOfTheTargetSizeFromTheSourcePoint) {
  CopyBitsRecord copy{REC_COPYBITS, 0, 1, {100, 100, 150, 180}, 1, {10, 20}};
  ASSERT_TRUE(job_.Send({Rec(Of(copy)), Surf(SurfaceBytes(BMF_8BPP, 4, 2, 4, 8), Bytes(8, 3))}));
  ASSERT_EQ(1u, job_.Drawing().size());
  const Record &r = job_.Drawing()[0];
  EXPECT_EQ(pdl::PDL_STRETCHBLT, r.tag);
  // The target moves from (100, 100, 150, 180) to (150, 160, 200, 240). The source does not move:
  // it starts at (10, 20) and takes the target's size of 50 by 80, which ends it at (60, 100). It
  // is not cut to the 4 by 2 pixels of the bitmap.
  EXPECT_EQ((std::vector<LONG>{0, 0, 150, 160, 200, 240, 10, 20, 60, 100, 0, 0, 0}), Signed(r.ints));
  ASSERT_EQ(3u, r.operands.size());
  EXPECT_EQ('R', r.operands[0].tag);
  EXPECT_EQ('0', r.operands[1].tag);
  EXPECT_EQ('0', r.operands[2].tag);
}

TEST_F(ConvertTest, ACopyBitsWithoutItsSourceFails) {
  CopyBitsRecord copy{REC_COPYBITS, 0, 1, {100, 100, 150, 180}, 1, {10, 20}};
  // The record announces a source surface, but the group ends without one.
  EXPECT_FALSE(job_.Send({Rec(Of(copy))}));
}

TEST_F(ConvertTest, BitBltMovesPageCoordinatesOnlyAndWritesItsOperandsInOrder) {
  BitBltRecord blt{};
  blt.type = REC_BITBLT;
  // Each flag says whether its field is valid or its part follows. A part that is announced has to
  // arrive, and in the expected order.
  blt.hasSource = blt.hasMask = blt.hasClip = blt.hasTarget = blt.hasSourcePoint = blt.hasMaskPoint = blt.hasBrushOrigin = 1;
  blt.target = {1, 2, 3, 4};
  blt.sourcePoint = {5, 6};
  blt.maskPoint = {7, 8};
  blt.brush = {kBrushSolid, 0x00112233};
  blt.brushOrigin = {9, 10};
  blt.rop4 = 0xB8B8;
  // The parts come in the order clip, mask, source, while the segment wants source, mask, clip,
  // brush. The two surfaces differ in depth so that an exchange would show.
  ASSERT_TRUE(job_.Send({Rec(Of(blt)), Rec(ClipBytes({{0, 0, 40000, -40000}})),
                         Surf(SurfaceBytes(BMF_1BPP, 8, 1, 4, 4, {0, 0xFFFFFF}), Bytes(4, 0xAA)),
                         Surf(SurfaceBytes(BMF_8BPP, 4, 1, 4, 4), Bytes(4, 0x11))}));
  const Record &r = job_.Drawing().at(0);
  EXPECT_EQ(pdl::PDL_BITBLT, r.tag);
  // Target and brush origin are page coordinates and move by (50, 60). The source and mask points
  // count within their own bitmaps and stay as they are.
  EXPECT_EQ((std::vector<LONG>{51, 62, 53, 64, 5, 6, 7, 8, 59, 70, 0xB8B8}), Signed(r.ints));
  ASSERT_EQ(4u, r.operands.size());
  // Source first (8 bits per pixel), then the mask (1).
  EXPECT_EQ(8, r.operands[0].data[14]);
  EXPECT_EQ(1, r.operands[1].data[14]);
  // Clip rectangles clamp to 16 bits instead of wrapping.
  EXPECT_EQ((std::vector<SHORT>{50, 60, 32767, -32768}), ClipShorts(r.operands[2]));
  // The device colour turned into COLORREF order: bytes 0 and 2 exchanged.
  EXPECT_EQ('C', r.operands[3].tag);
  EXPECT_EQ(0x00332211u, U32At(r.operands[3].data, 0));
}

TEST_F(ConvertTest, StretchBltWritesTheSourceBeforeTheMask) {
  StretchBltRecord s{};
  s.type = REC_STRETCHBLT;
  s.hasSource = s.hasMask = s.hasTarget = s.hasSourceRect = 1;
  s.target = {0, 0, 10, 10};
  s.sourceRect = {0, 0, 4, 1};
  s.stretchMode = 4;
  // As for the BitBlt, the mask's surface arrives before the source's.
  ASSERT_TRUE(job_.Send({Rec(Of(s)), Surf(SurfaceBytes(BMF_1BPP, 4, 1, 4, 4, {0, 1}), Bytes(4, 0xF0)),
                         Surf(SurfaceBytes(BMF_24BPP, 1, 1, 4, 4), Bytes{1, 2, 3, 0})}));
  const Record &r = job_.Drawing().at(0);
  // Only the target moves; the source rectangle keeps its place in the bitmap, and the stretch
  // mode comes last.
  EXPECT_EQ((std::vector<LONG>{0, 0, 50, 60, 60, 70, 0, 0, 4, 1, 0, 0, 4}), Signed(r.ints));
  EXPECT_EQ(24, r.operands[0].data[14]);
  // A 24-bit source needs no conversion: its one row is copied with its padding byte.
  EXPECT_EQ((Bytes{1, 2, 3, 0}), Bytes(r.operands[0].data.end() - 4, r.operands[0].data.end()));
  EXPECT_EQ(1, r.operands[1].data[14]);
  EXPECT_EQ(0xF0, r.operands[1].data.back());
}

TEST_F(ConvertTest, RealisedBrushesAreNamedByTheirNumbers) {
  // Brushes are numbered from 0 in the order they arrive, so these three are 0, 1 and 2. Each has
  // a colour of its own to tell which one was used.
  for (DWORD colour : {0x0000AAu, 0x00BB00u, 0xCC0000u}) ASSERT_TRUE(job_.Send({Rec(RealizeBrush(HS_CROSS, colour, 0))}));
  ASSERT_TRUE(job_.Write(Ending(PaintWith({kBrushRealised, 2}))));
  // Only the number's 16 bits count.
  ASSERT_TRUE(job_.Write(Ending(PaintWith({kBrushRealised, 0x10001}))));
  // Starts at 1 so that the 0 below can only come from the failed write.
  DWORD written = 1;
  // Three brushes end at number 2. An unknown number fails the write and aborts the job, so this
  // has to follow the paints that should succeed.
  EXPECT_FALSE(job_.Write(Ending(PaintWith({kBrushRealised, 3})), &written));
  EXPECT_EQ(0u, written);
  EXPECT_TRUE(job_.Context()->dwFlags & JOB_ABORTED);
  std::vector<Record> drawing = job_.Drawing();
  // The two good paints are still there, and the refused one has left no record.
  ASSERT_EQ(2u, drawing.size());
  const Operand &hatch = drawing[0].operands[1];
  EXPECT_EQ('S', hatch.tag);
  ASSERT_EQ(28u, hatch.data.size());
  EXPECT_EQ(pdl::kBrushHatch, U32At(hatch.data, 4));
  EXPECT_EQ(DWORD{HS_CROSS}, U32At(hatch.data, 8));
  // Brush 2 was realised with 0xCC0000; the exchange of bytes 0 and 2 makes it 0x0000CC. The
  // middle byte stays, which is why brush 1 reads 0x00BB00 both before and after.
  EXPECT_EQ(0x0000CCu, U32At(hatch.data, 12));
  EXPECT_EQ(0x00BB00u, U32At(drawing[1].operands[1].data, 12));
}

TEST_F(ConvertTest, OneBitPatternsOfOneColourBecomeColours) {
  // A pattern that shows only one colour is reduced to that colour, with its bytes exchanged:
  // entry 0, 0x000000FF, is written as 0x00FF0000. The last case really mixes two colours and
  // stays a pattern, so its colour field is not looked at.
  struct Case {
    BYTE rows;
    std::vector<DWORD> palette;
    char tag;
    DWORD colour;
  } cases[] = {
      {0x00, {0x000000FF, 0x00FF0000}, 'C', 0x00FF0000},  // no bit set: entry 0
      {0xFF, {0x000000FF, 0x00FF0000}, 'C', 0x000000FF},  // every bit set: entry 1
      {0x5A, {0x00123456, 0x00123456}, 'C', 0x00563412},  // equal entries
      {0x5A, {0x000000FF, 0x00FF0000}, 'S', 0},
  };
  // All brushes are realised before any is used, so that the index of a case is also its brush
  // number.
  for (size_t i = 0; i < std::size(cases); ++i) ASSERT_TRUE(job_.Send(PatternBrush(cases[i].rows, cases[i].palette)));
  for (size_t i = 0; i < std::size(cases); ++i) ASSERT_TRUE(job_.Write(Ending(PaintWith({kBrushRealised, DWORD(i)}))));
  std::vector<Record> drawing = job_.Drawing();
  ASSERT_EQ(std::size(cases), drawing.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const Operand &brush = drawing[i].operands[1];
    EXPECT_EQ(cases[i].tag, brush.tag);
    if (brush.tag == 'C') {
      EXPECT_EQ(cases[i].colour, U32At(brush.data, 0));
    }
  }
  // The pattern's body follows the entry, its palette with it.
  const Operand &pattern = drawing[3].operands[1];
  // 28 bytes of brush entry, 40 of bitmap header, two palette entries of 4 bytes and 32 bytes of
  // rows.
  EXPECT_EQ(28u + 40u + 8u + 32u, pattern.data.size());
  EXPECT_EQ(pdl::kBrushPattern, U32At(pattern.data, 4));
  // The entry takes its first colour from palette entry 0, with bytes 0 and 2 exchanged.
  EXPECT_EQ(0x000000FFu << 16, U32At(pattern.data, 12));
}

TEST_F(ConvertTest, ABrushWhosePatternCannotBeReadKeepsItsNumber) {
  // The pattern's record is cut short: brush 0 takes its place without a
  // pattern, and brush 1 is still brush 1.
  ASSERT_TRUE(job_.Send({Rec(Join({RealizeBrush(kFirstPatternStyle, 0, 0), Bytes(8)}))}));
  ASSERT_TRUE(job_.Send({Rec(RealizeBrush(HS_BDIAGONAL, 0x0000FF, 0))}));
  ASSERT_TRUE(job_.Write(Ending(PaintWith({kBrushRealised, 0}))));
  ASSERT_TRUE(job_.Write(Ending(PaintWith({kBrushRealised, 1}))));
  std::vector<Record> drawing = job_.Drawing();
  ASSERT_EQ(2u, drawing.size());
  // Painting with such a brush is no error: the brush operand is simply written as absent.
  EXPECT_EQ('0', drawing[0].operands[1].tag);
  EXPECT_EQ(DWORD{HS_BDIAGONAL}, U32At(drawing[1].operands[1].data, 8));
}

TEST_F(ConvertTest, ADocumentThatContinuesKeepsItsBrushes) {
  ASSERT_TRUE(job_.Send({Rec(RealizeBrush(HS_CROSS, 1, 2))}));
  // The flag marks a further start of the same document, so brush 0 stays known.
  ASSERT_TRUE(job_.Write(StartDocBytes(PageDevMode(50, 60), kContinuesDocument)));
  EXPECT_TRUE(job_.Write(Ending(PaintWith({kBrushRealised, 0}))));
  // A start without the flag begins with no brushes. The paint that follows fails and aborts the
  // job, so this part comes last.
  ASSERT_TRUE(job_.Write(StartDocBytes(PageDevMode(50, 60), 0)));
  EXPECT_FALSE(job_.Write(Ending(PaintWith({kBrushRealised, 0}))));
}

TEST_F(ConvertTest, WideSurfacesBecomeTwentyFourBitBitmaps) {
  // Pixels are given low byte first and expected as blue, green, red. Each channel is scaled to 0
  // to 255 by its own width: the top bit of a six-bit red is 32 of 63, and 255 * 32 / 63 gives 129
  // in whole numbers. For 32 bits the fourth byte is dropped.
  struct Case {
    DWORD format;
    WORD layout;
    Bytes pixel;
    Bytes bgr;
  } cases[] = {
      {BMF_16BPP, 3, {0x00, 0xF8}, {0, 0, 255}},            // 5-6-5 red
      {BMF_16BPP, 3, {0xE0, 0x07}, {0, 255, 0}},            // 5-6-5 green
      {BMF_16BPP, 1, {0x00, 0x7C}, {0, 0, 255}},            // 5-5-5 red
      {BMF_16BPP, 2, {0x00, 0x80}, {0, 0, 255 * 32 / 63}},  // 6-5-5, the top bit of red
      {BMF_16BPP, 4, {0x3F, 0x00}, {255, 0, 0}},            // 5-5-6 blue
      {BMF_16BPP, 0, {0x1F, 0x00}, {255, 0, 0}},            // 5-5-5 blue
      {BMF_32BPP, 0, {1, 2, 3, 4}, {1, 2, 3}},
  };
  for (const Case &c : cases) {
    SURFACE_DESC s{};
    s.width = 2;
    s.height = 2;
    s.format = c.format;
    s.layout16 = c.layout;
    // The source rows have no padding: 4 bytes for two 16-bit pixels, 8 for two of 32 bits.
    s.stride = 2 * static_cast<DWORD>(c.pixel.size());
    Bytes bits;
    for (int i = 0; i < 4; ++i) bits.insert(bits.end(), c.pixel.begin(), c.pixel.end());
    s.cbBits = static_cast<DWORD>(bits.size());
    // The description only points at the vector's bytes, so the vector must stay unchanged until
    // BitmapBody returns.
    s.pBits = bits.data();
    Bytes body;
    ASSERT_TRUE(BitmapBody(s, &body));
    EXPECT_EQ(24, body[14]);
    // Rows of 6 bytes padded to 8.
    ASSERT_EQ(40u + 16u, body.size());
    EXPECT_EQ(c.bgr, Bytes(body.begin() + 40, body.begin() + 43));
    // The second pixel of the second row: 40 bytes of header, one padded row of 8, then one pixel
    // of 3. A wrong row length would show here though not in the first pixel.
    EXPECT_EQ(c.bgr, Bytes(body.begin() + 48 + 3, body.begin() + 48 + 6));
  }
}

TEST_F(ConvertTest, ASurfaceWhoseRowsOverrunItsBitsFails) {
  CopyBitsRecord copy{REC_COPYBITS, 0, 1, {0, 0, 8, 8}, 1, {0, 0}};
  // Eight rows of 32 bytes need 256 bytes, but only 64 are declared and sent. The write has to
  // fail before a row past the end is read.
  EXPECT_FALSE(job_.Send({Rec(Of(copy)), Surf(SurfaceBytes(BMF_32BPP, 8, 8, 32, 64), Bytes(64))}));
}

TEST_F(ConvertTest, ASurfaceWithOnePaletteEntryTakesItsBitsFromTheNextPiece) {
  const Bytes record = SurfaceBytes(BMF_1BPP, 8, 1, 4, 4, {0x00ABCDEF});
  // The record ends with its palette entry, so no pixel data is in it.
  ASSERT_EQ(50u, record.size());
  CopyBitsRecord copy{REC_COPYBITS, 0, 1, {0, 0, 8, 1}, 1, {0, 0}};
  ASSERT_TRUE(job_.Send({Rec(Of(copy)), Surf(record, Bytes{0x81, 0, 0, 0})}));
  const Bytes &body = job_.Drawing().at(0).operands[0].data;
  ASSERT_EQ(40u + 4u + 4u, body.size());
  // A count of 0 would mean the full two entries for one bit per pixel, and a reader would then
  // take the row for the second one.
  EXPECT_EQ(1u, U32At(body, 32));  // colours used
  // Palette entries keep their byte order here; the exchange is made for brush and text colours.
  EXPECT_EQ(0x00ABCDEFu, U32At(body, 40));
  EXPECT_EQ(0x81, body[44]);
}

TEST_F(ConvertTest, PathsCarryTheirLinesMovedAndTheirLineAttributes) {
  StrokePathRecord stroke{REC_STROKEPATH, 1, 1, {kBrushSolid, 0xFF}, 1, {3, 4}, 1, 0x0D0D};
  // The line attributes come first, then the path in two pieces, then the clip. The pieces are
  // joined into one path operand, and the attributes move to the end of the record.
  ASSERT_TRUE(job_.Send({Rec(Of(stroke)), Rec(LineAttrsBytes(LA_GEOMETRIC, {3, 1})), Rec(PathBytes({{{16, 32}, {160, 320}}})),
                         Rec(PathBytes({{{0, 0}, {16, 16}}})), Rec(ClipBytes({{0, 0, 10, 10}}))}));
  StrokeFillPathRecord both{REC_STROKEFILLPATH, 1, 0, {kBrushSolid, 0x01}, 0, {kBrushSolid, 0x02}, 0, {}, 0x0D0D, FP_WINDINGMODE};
  // No clip and no line attributes are announced, so the path is the only part. The two brushes,
  // 0x01 to stroke and 0x02 to fill, show which operand is which.
  ASSERT_TRUE(job_.Send({Rec(Of(both)), Rec(PathBytes({{{0, 0}, {16, 16}}}))}));
  std::vector<Record> drawing = job_.Drawing();
  ASSERT_EQ(2u, drawing.size());
  const Record &s = drawing[0];
  EXPECT_EQ(pdl::PDL_PATH, s.tag);
  // The brush origin (3, 4) moved by the page's offset.
  EXPECT_EQ((std::vector<LONG>{53, 64, 0x0D0D, 0}), Signed(s.ints));
  ASSERT_EQ(5u, s.operands.size());
  const Bytes &path = s.operands[0].data;
  // A count of 4 bytes, then 24 bytes for each of the two lines.
  ASSERT_EQ(4u + 2 * 24u, path.size());
  EXPECT_EQ(2u, U32At(path, 0));
  // Path coordinates are in sixteenths of a pixel, so the page's offset is 50 * 16 = 800 across
  // and 60 * 16 = 960 down.
  EXPECT_EQ((std::vector<LONG>{16 + 800, 32 + 960, 160 + 800, 320 + 960}),
            (std::vector<LONG>{LONG(U32At(path, 4)), LONG(U32At(path, 8)), LONG(U32At(path, 12)), LONG(U32At(path, 16))}));
  EXPECT_EQ(']', s.operands[1].tag);
  // A stroke alone has no fill brush. Its place, before the stroke's brush, is marked absent.
  EXPECT_EQ('0', s.operands[2].tag);
  EXPECT_EQ('C', s.operands[3].tag);
  EXPECT_EQ((Join({Of(DWORD{LA_GEOMETRIC}), Of(DWORD{2}), Of(DWORD{0}), Of(DWORD{3}), Of(DWORD{1})})), s.operands[4].data);
  const Record &f = drawing[1];
  // Without a brush origin the two integers stay 0 and are not moved.
  EXPECT_EQ((std::vector<LONG>{0, 0, 0x0D0D, FP_WINDINGMODE}), Signed(f.ints));
  // The fill brush is written before the stroke brush, the reverse of their order in the incoming
  // record.
  EXPECT_EQ(0x020000u, U32At(f.operands[2].data, 0));
  EXPECT_EQ(0x010000u, U32At(f.operands[3].data, 0));
  EXPECT_EQ('0', f.operands[4].tag);
}

TEST_F(ConvertTest, AStrokeWhoseLineAttributesAreMissingFails) {
  StrokePathRecord stroke{REC_STROKEPATH, 1, 0, {kBrushSolid, 0xFF}, 0, {}, 1, 0x0D0D};
  // The record announces line attributes, but only a path follows.
  EXPECT_FALSE(job_.Send({Rec(Of(stroke)), Rec(PathBytes({{{0, 0}, {16, 16}}}))}));
}

TEST_F(ConvertTest, LinesMoveBothEnds) {
  LineToRecord line{REC_LINETO, 0, {kBrushSolid, 0}, 1, 2, 3, 4, 1, {1, 2, 3, 4}, R2_COPYPEN};
  ASSERT_TRUE(job_.Write(Ending(Of(line))));
  const Record &r = job_.Drawing().at(0);
  EXPECT_EQ(pdl::PDL_LINE, r.tag);
  // Both ends move by (50, 60). The rectangle in the incoming record is not passed on.
  EXPECT_EQ((std::vector<LONG>{51, 62, 53, 64, R2_COPYPEN}), Signed(r.ints));
  EXPECT_EQ('0', r.operands[0].tag);
}

TEST_F(ConvertTest, TextIsWrittenPageRelativeWithItsOffsetAndColours) {
  const std::u16string face = u"Arial", chars = u"Hi";
  // n is the size of the face name in bytes with its null, 12 for "Arial", and g is the number of
  // glyphs. The record's length is then 146 + 12 + 20 = 178.
  const DWORD n = static_cast<DWORD>(face.size() + 1) * 2, g = 2;
  TextOutRecord head{REC_TEXTOUT, 146 + n + 10 * g, kTextByFontName,  0,  1,           2, 0,
                     0x00112233,  0x00445566,       {10, 20, 30, 40}, {}, {1, 1, 2, 2}};
  TextByFontBlock block{};
  block.glyphCount = g;
  // Offsets count from the start of the block, which lies 72 bytes into the record. The face at 72
  // is therefore at byte 144, the characters are at 156 and the positions at 162, where 16 bytes
  // reach the end at 178.
  block.faceOffset = 72;
  block.charsOffset = 72 + n;
  block.positionsOffset = 74 + n + 2 * g;
  Bytes record = Join({Of(head), Of(block)});
  // Fills the added bytes with zeros, which also supplies the null behind the two characters.
  record.resize(head.length);
  memcpy(record.data() + 144, face.c_str(), n);
  memcpy(record.data() + 144 + n, chars.c_str(), 2 * g);
  const LONG positions[4] = {100, 200, 110, 200};
  memcpy(record.data() + 144 + n + 2 * g + 2, positions, sizeof positions);
  ASSERT_TRUE(job_.Write(Ending(record)));
  const Record &r = job_.Drawing().at(0);
  EXPECT_EQ(pdl::PDL_TEXT, r.tag);
  ASSERT_EQ(1u, r.operands.size());
  const Bytes &text = r.operands[0].data;
  // Text keeps its layout and length; only coordinates, colours and the offset field change within
  // it.
  ASSERT_EQ(head.length, text.size());
  // The page's offset packed into one DWORD, across in the low word and down in the high word.
  EXPECT_EQ(50u | 60u << 16, U32At(text, 12));
  EXPECT_EQ(0x00332211u, U32At(text, 16));
  EXPECT_EQ(0x00665544u, U32At(text, 20));
  EXPECT_EQ(60u, U32At(text, 24));  // background moved
  EXPECT_EQ(0u, U32At(text, 40));   // no opaque rectangle: left as it is
  EXPECT_EQ(51u, U32At(text, 56));  // clip moved
  // The block's offset made relative to the record. Each position is a pair of LONGs and moves by
  // (50, 60): (100, 200) becomes (150, 260).
  const size_t at = 72 + block.positionsOffset;
  EXPECT_EQ((std::vector<LONG>{150, 260, 160, 260}), (std::vector<LONG>{LONG(U32At(text, at)), LONG(U32At(text, at + 4)),
                                                                        LONG(U32At(text, at + 8)), LONG(U32At(text, at + 12))}));
}

TEST_F(ConvertTest, TextWhosePositionsRunPastItsRecordFails) {
  TextOutRecord head{REC_TEXTOUT, 144, kTextByFontName, 0, 0, 2, 0, 0, 0, {}, {}, {}};
  TextByFontBlock block{};
  // A thousand positions of 8 bytes need 8000, in a record that is 144 bytes long. Moving them
  // without a check would write far past its end.
  block.glyphCount = 1000;
  block.positionsOffset = 100;
  EXPECT_FALSE(job_.Write(Ending(Join({Of(head), Of(block)}))));
}

TEST_F(ConvertTest, APageModeOneDocumentKeepsThePaperOfItsStartedPage) {
  DriverDevMode dm = PageDevMode(50, 60);
  dm.PageMode = 1;
  // Sets PageMode 1 while the paper is still A4; the next start asks for Letter and must not get
  // it.
  ASSERT_TRUE(job_.Write(StartDocBytes(dm)));
  dm.dm.dmPaperSize = DMPAPER_LETTER;
  ASSERT_TRUE(job_.Write(StartDocBytes(dm)));
  EXPECT_EQ(DMPAPER_A4, job_.Context()->devMode.dm.dmPaperSize);
  // With PageMode 0 the paper is no longer held. It is read after two such starts.
  dm.PageMode = 0;
  ASSERT_TRUE(job_.Write(StartDocBytes(dm)));
  ASSERT_TRUE(job_.Write(StartDocBytes(dm)));
  EXPECT_EQ(DMPAPER_LETTER, job_.Context()->devMode.dm.dmPaperSize);
}

}  // namespace
