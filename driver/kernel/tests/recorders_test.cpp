// The drawing entries: the main record of each call byte for byte, its
// sub-records in their order, how records are split and sent, realised
// brushes, and the refusals and failures. The calls get the engine's own
// objects, as the engine hands them.
#include "drawrec_fixture.h"

#include <functional>

#include "drawrec.h"
#include "engine_fixtures.h"

namespace {

using namespace drawrec_test;
using quiv::testing::MakeBitmap;
using quiv::testing::MakeClip;
using quiv::testing::MakeHatchBrush;
using quiv::testing::MakePatternBrush;
using quiv::testing::MakeSolidBrush;
using quiv::testing::MakeXlate;
using quiv::testing::PaletteSpec;
using quiv::testing::PathBuilder;

// Expected bytes, field by field, little-endian.
class Bytes {
 public:
  Bytes &U32(uint32_t v) { return Put(v, 4); }
  Bytes &U16(uint32_t v) { return Put(v, 2); }
  Bytes &U8(uint32_t v) { return Put(v, 1); }
  // Negative coordinates go through as their two's complement, the form they have in the record.
  Bytes &Rect(LONG l, LONG t, LONG r, LONG b) { return U32(uint32_t(l)).U32(uint32_t(t)).U32(uint32_t(r)).U32(uint32_t(b)); }
  Bytes &Raw(const void *data, size_t size) {
    bytes_.append(static_cast<const char *>(data), size);
    return *this;
  }
  const std::string &str() const { return bytes_; }

 private:
  // The low byte goes first whatever the host's byte order: U16(0x1234) appends 34 12. Bytes above
  // the width are dropped.
  Bytes &Put(uint32_t v, int width) {
    for (int i = 0; i < width; ++i) bytes_ += char((v >> (8 * i)) & 0xFF);
    return *this;
  }
  std::string bytes_;
};

// A space after every four bytes lines the text up with the records' words, which makes a
// differing field easy to find in a failure message.
std::string Hex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i && i % 4 == 0) out += ' ';
    // Without the cast a signed char of 0x80 or more would give a negative index into the digits.
    out += digits[BYTE(bytes[i]) >> 4];
    out += digits[BYTE(bytes[i]) & 15];
  }
  return out;
}

// The printable area of the fixture's 300 dpi page: 8 * 300 by 10.667 * 300, cut to whole pixels.
// A clip equal to it is trivial.
const RECT kDevice = {0, 0, 2400, 3200};
// A MIX holds the foreground operation in its low byte and the background one in the next, and
// both are set to copy.
constexpr MIX kCopyPen = R2_COPYPEN | R2_COPYPEN << 8;

// Runs the drawing entries against the fixture's device and then looks at the job they left. A
// test makes its calls and checks the block's flags first, and calls Finish() after that: Finish()
// ends the document and lets go of the device, so Target() and Block() cannot be used behind it.
class RecordersTest : public DrawrecTest {
 protected:
  SURFOBJ *Target() { return device_->Surface(); }

  // The job's stream split into records, and the record bytes.
  void Finish() {
    stream_ = Output();
    records_ = SplitRecords(stream_);
  }
  // The stream as text, for failure messages.
  std::string Dump() const { return recdump::Describe(stream_); }
  // Inside the fixture this name hides the builder class, which is why the tests write ::Bytes()
  // for expected bytes.
  std::string Bytes(const Record &r) const { return stream_.substr(r.at, r.size); }
  // A record's bytes with the group-end bit taken off its first word.
  std::string Plain(const Record &r) const {
    std::string bytes = Bytes(r);
    // The first word is little-endian, so its top bit lies in the fourth byte. Use this on records
    // that begin with a type word; on surface bits it would change data.
    bytes[3] = char(BYTE(bytes[3]) & 0x7F);
    return bytes;
  }

  // Rows of 16 pixels take 2 bytes, padded to 4, so the bits are 4 * 4 = 16 bytes, a number that
  // returns in the expected write sizes.
  std::shared_ptr<SURFOBJ> OneBitSource() { return MakeBitmap({16, 4}, BMF_1BPP, true); }
  // A translation from a two-colour palette to the default device palette. Tests then alter
  // iSrcType or cEntries of the result to steer the driver onto its other ways of finding the
  // colours.
  std::shared_ptr<XLATEOBJ> TwoColours(ULONG first = 0x000000, ULONG second = 0xFFFFFF) {
    PaletteSpec source, device;
    source.mode = PAL_INDEXED;
    source.colours = {first, second};
    return MakeXlate(source, device);
  }

  std::string stream_;
  std::vector<Record> records_;
};

// The calls are made one after the other into one job, and afterwards the stream is walked in the
// same order. Main records are compared with the group-end bit taken off; which record has the bit
// is checked separately.
TEST_F(RecordersTest, EachCallSendsItsMainRecordAndItsSubRecordsInOrder) {
  auto clip = MakeClip({{30, 40, 50, 60}}, kDevice);
  auto source = OneBitSource(), mask = OneBitSource();
  auto xlate = TwoColours();
  auto solid = MakeSolidBrush(*device_, RGB(0x11, 0x22, 0x33));
  auto hatch = MakeHatchBrush(*device_, HS_CROSS, RGB(255, 0, 0), RGB(255, 255, 255));
  // This clip equals the device's bounds, so the engine marks it trivial; the Paint case needs
  // that.
  auto whole = MakeClip({kDevice}, kDevice);
  // Path coordinates are in sixteenths of a pixel, so 160 is pixel 10. Closing the figure adds a
  // third line back to the start.
  auto triangle = PathBuilder().MoveTo(16, 16).LineTo(160, 16).LineTo(160, 160).CloseFigure().Build();
  FLOAT_LONG style[2];
  style[0].l = 3;
  style[1].l = 1;
  LINEATTRS dashes = {};
  dashes.fl = LA_STYLED;
  dashes.cstyle = 2;
  dashes.pstyle = style;
  dashes.elStyleState.l = 0x10002;
  COLORADJUSTMENT adjust = {sizeof adjust, 0, 1, 10000, 10000, 10000, 0, 10000, 5, -5, 0, 0};
  // The record carries the brush's colour as the engine translated it for the device, so the
  // expected value is read from the brush and not from the RGB it was made of.
  const uint32_t colour = solid->iSolidColor;

  // The call is held as a function, so the table can be built completely before anything is sent.
  struct Case {
    const char *name;
    std::function<BOOL()> call;
    std::string main;
    std::vector<uint32_t> after;  // the types of the records that follow, 0 for bits
    size_t groupEnd;              // which record of the group carries the group-end bit
  };
  RECTL target = {10, 20, 110, 220}, stretched = {0, 0, 200, 100}, sourceRect = {0, 0, 16, 4}, copyTarget = {100, 100, 150, 180};
  RECTL lineBounds = {1, 2, 31, 41};
  // The points differ in every coordinate from one another where they meet in one call, so two
  // swapped fields cannot pass unnoticed.
  POINTL sourcePoint = {1, 2}, maskPoint = {3, 4}, origin = {5, 6}, halftone = {7, 8}, copyFrom = {10, 20}, zero = {0, 0};
  std::string adjustBytes(reinterpret_cast<const char *>(&adjust), sizeof adjust);
  const Case cases[] = {
      {"BitBlt",
       [&] {
         // The group is main record, clip, mask with its bits, source with its bits. The source's
         // surface record is the last one with a type word, so it has the group-end bit at index
         // 4, and the bits behind it stay unmarked.
         return DrvBitBlt(Target(), source.get(), mask.get(), clip.get(), xlate.get(), &target, &sourcePoint, &maskPoint,
                          solid.get(), &origin, 0xAACC);
       },
       ::Bytes()
           .U32(REC_BITBLT)
           .U32(1)
           .U32(1)
           .U32(1)
           .U32(1)
           .Rect(10, 20, 110, 220)
           .U32(1)
           .U32(1)
           .U32(2)
           .U32(1)
           .U32(3)
           .U32(4)
           .U32(kBrushSolid)
           .U32(colour)
           .U32(1)
           .U32(5)
           .U32(6)
           .U32(0xAACC)
           .U32(0)
           .str(),
       {REC_CLIP, REC_SURFACE, 0, REC_SURFACE, 0},
       4},
      {"StretchBlt",
       [&] {
         // The null mask shows as a 0 in the second word after the type. An optional argument is
         // sent as a presence word and its value, so the null mask point near the end becomes
         // three zero words, while the halftone origin is 1, 7, 8.
         return DrvStretchBlt(Target(), source.get(), nullptr, clip.get(), xlate.get(), &adjust, &halftone, &stretched,
                              &sourceRect, nullptr, HALFTONE);
       },
       ::Bytes()
           .U32(REC_STRETCHBLT)
           .U32(1)
           .U32(0)
           .U32(1)
           .U32(1)
           .Raw(adjustBytes.data(), adjustBytes.size())
           .U32(1)
           .U32(7)
           .U32(8)
           .U32(1)
           .Rect(0, 0, 200, 100)
           .U32(1)
           .Rect(0, 0, 16, 4)
           .U32(0)
           .U32(0)
           .U32(0)
           .U32(HALFTONE)
           .str(),
       {REC_CLIP, REC_SURFACE, 0},
       2},
      {"CopyBits",
       [&] { return DrvCopyBits(Target(), source.get(), clip.get(), xlate.get(), &copyTarget, &copyFrom); },
       ::Bytes().U32(REC_COPYBITS).U32(1).U32(1).Rect(100, 100, 150, 180).U32(1).U32(10).U32(20).str(),
       {REC_CLIP, REC_SURFACE, 0},
       2},
      {"LineTo",
       [&] { return DrvLineTo(Target(), clip.get(), solid.get(), 1, 2, 30, 40, &lineBounds, kCopyPen); },
       ::Bytes()
           .U32(REC_LINETO)
           .U32(1)
           .U32(kBrushSolid)
           .U32(colour)
           .U32(1)
           .U32(2)
           .U32(30)
           .U32(40)
           .U32(1)
           .Rect(1, 2, 31, 41)
           .U32(kCopyPen)
           .str(),
       {REC_CLIP},
       0},
      // A trivial clip goes as its bounds; the hatch's realisation comes
      // first, as a group of its own.
      {"Paint",
       [&] { return DrvPaint(Target(), whole.get(), hatch.get(), &origin, kCopyPen); },
       ::Bytes().U32(REC_PAINT).U32(1).U32(kBrushRealised).U32(0).U32(1).U32(5).U32(6).U32(kCopyPen).str(),
       {REC_CLIP},
       0},
      {"FillPath",
       [&] { return DrvFillPath(Target(), triangle.get(), clip.get(), solid.get(), &zero, kCopyPen, FP_WINDINGMODE); },
       ::Bytes()
           .U32(REC_FILLPATH)
           .U32(1)
           .U32(1)
           .U32(kBrushSolid)
           .U32(colour)
           .U32(1)
           .U32(0)
           .U32(0)
           .U32(kCopyPen)
           .U32(FP_WINDINGMODE)
           .str(),
       {REC_PATH, REC_PATH, REC_CLIP},  // the closing line did not fit the first
       0},
      {"StrokePath",
       [&] { return DrvStrokePath(Target(), triangle.get(), clip.get(), nullptr, solid.get(), &zero, &dashes, kCopyPen); },
       ::Bytes().U32(REC_STROKEPATH).U32(1).U32(1).U32(kBrushSolid).U32(colour).U32(1).U32(0).U32(0).U32(1).U32(kCopyPen).str(),
       {REC_LINEATTRS, REC_PATH, REC_PATH, REC_CLIP},
       0},
  };
  // No record is looked at yet, because the job's bytes can be read only once the document has
  // ended.
  for (const Case &c : cases) EXPECT_TRUE(c.call()) << c.name;
  EXPECT_EQ(DWORD{0}, Block()->flags & kStickyError);
  // Makes sure that the Paint case really had a trivial clip; otherwise its REC_CLIP would prove
  // nothing about that path.
  EXPECT_EQ(DWORD{DC_TRIVIAL}, DWORD{whole->iDComplexity});
  Finish();

  size_t next = 0;
  for (const Case &c : cases) {
    if (std::string(c.name) == "Paint") {
      ASSERT_LT(next, records_.size());
      // The realisation is a group of one record, so its first word has the group-end bit. The
      // first 8 bytes are enough here: the type and the hatch number.
      EXPECT_EQ(Hex(::Bytes().U32(kGroupEnd | REC_REALIZEBRUSH).U32(HS_CROSS).str()), Hex(Bytes(records_[next]).substr(0, 8)));
      ++next;
    }
    // The whole group must be present before it is indexed, as a walk that stopped early leaves a
    // shorter list.
    ASSERT_LT(next + c.after.size(), records_.size()) << c.name;
    EXPECT_EQ(Hex(c.main), Hex(Plain(records_[next]))) << c.name;
    for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(c.after[i], records_[next + 1 + i].type) << c.name << " record " << i;
    // The loop starts at the main record and goes through the whole group, so it also fails when a
    // second record has the bit. In a group without surfaces everything goes out in one write,
    // whose first record, index 0, is the one marked.
    for (size_t i = 0; i <= c.after.size(); ++i)
      EXPECT_EQ(i == c.groupEnd, records_[next + i].groupEnd) << c.name << " record " << i;
    next += 1 + c.after.size();
  }
  // Anything left over would be a record that no case accounts for.
  EXPECT_EQ(next, records_.size());
  EXPECT_EQ("", recdump::CheckGroups(stream_)) << Dump();
}

// A clip record has 17 bytes ahead of its rectangles, which take 16 each. So 45 rectangles become
// records of 20, 20 and 5, with 337, 337 and 97 bytes.
TEST_F(RecordersTest, ClipsGoAsTheirBoundsOrInRecordsOfTwentyRectangles) {
  std::vector<RECT> many;
  // Gaps of 5 pixels keep neighbouring rectangles from joining, and each left edge is a different
  // multiple of 10, which serves below to identify the rectangle.
  for (LONG i = 0; i < 45; ++i) many.push_back({i * 10, 0, i * 10 + 5, 5});
  auto complex = MakeClip(many, kDevice), single = MakeClip({{30, 40, 50, 60}}, kDevice);
  auto source = OneBitSource(), mask = OneBitSource();
  auto xlate = TwoColours();
  RECTL target = {0, 0, 16, 4};
  POINTL from = {0, 0};
  ASSERT_TRUE(
      DrvBitBlt(Target(), source.get(), mask.get(), complex.get(), xlate.get(), &target, &from, &from, nullptr, nullptr, 0xCCAA));
  ASSERT_TRUE(DrvPaint(Target(), single.get(), MakeSolidBrush(*device_, 0).get(), nullptr, kCopyPen));
  // The main record and the clip records wait in the buffer until the
  // mask surface, which goes alone; the source ends the group.
  EXPECT_EQ(Writes(), (std::vector<DWORD>{88 + 337 + 337 + 97, 50, 16, 50, 16, 65}));
  Finish();
  // Records 0 to 3 are the copy and its clips, 4 and 5 the mask, 6 and 7 the source, 8 and 9 the
  // paint and its clip.
  ASSERT_EQ(10u, records_.size());
  const size_t counts[] = {20, 20, 5};
  for (size_t i = 0; i < 3; ++i) {
    const Record &r = records_[1 + i];
    ASSERT_EQ(uint32_t{REC_CLIP}, r.type);
    EXPECT_EQ(17 + 16 * counts[i], r.size);
    // The count lies at 13, behind the type, the clip's number, one byte of options and the
    // length; the byte leaves what follows unaligned.
    EXPECT_EQ(counts[i], Word(stream_, r.at + 13));
  }
  // The rectangles come whole and each once.
  std::vector<LONG> lefts;
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < counts[i]; ++k) lefts.push_back(LONG(Word(stream_, records_[1 + i].at + 17 + 16 * k)));
  // Sorting makes the check independent of the order in which the rectangles were enumerated.
  std::sort(lefts.begin(), lefts.end());
  for (LONG i = 0; i < 45; ++i) EXPECT_EQ(i * 10, lefts[size_t(i)]);
  EXPECT_TRUE(records_[6].groupEnd);  // the source surface

  // A single rectangle: its bounds, byte for byte, in one 65-byte write.
  EXPECT_EQ(Hex(::Bytes().U32(REC_CLIP).U32(single->iUniq).U8(single->fjOptions).U32(33).U32(1).Rect(30, 40, 50, 60).str()),
            Hex(Bytes(records_[9])));
  // Both records went in one write, so the mark is on the paint in front and the clip compared
  // above is without it.
  EXPECT_EQ(kGroupEnd | REC_PAINT, Word(stream_, records_[8].at));
}

// A surface record describes its colours in one of two ways: as palette entries, or for 16 bits
// per pixel as a layout code with no entries. Each case is a plain copy, so it yields a main
// record, a surface record and the bits.
TEST_F(RecordersTest, SurfacesCarryTheirPaletteOrTheirSixteenBitLayoutAndTheirBitsInChunks) {
  auto oneBit = OneBitSource();
  // A pattern other than zero lets the comparison of the bits notice data that was not copied.
  memset(oneBit->pvBits, 0x5A, oneBit->cjBits);
  auto sixteen = MakeBitmap({8, 2}, BMF_16BPP, false);
  PaletteSpec bgr, fives, sixFive;
  // The masks tell the two layouts apart: green has five bits in 0x03E0 and six in 0x07E0. Without
  // a translation the surface goes as 5-5-5.
  fives.mode = sixFive.mode = PAL_BITFIELDS;
  fives.masks[0] = 0x7C00, fives.masks[1] = 0x03E0, fives.masks[2] = 0x001F;
  sixFive.masks[0] = 0xF800, sixFive.masks[1] = 0x07E0, sixFive.masks[2] = 0x001F;
  auto xlate555 = MakeXlate(fives, bgr), xlate565 = MakeXlate(sixFive, bgr);
  auto indexed = TwoColours(0x0000FF, 0x00FF00), byVector = TwoColours(0x0000FF, 0x00FF00);
  byVector->iSrcType = PAL_BGR;  // no source palette to ask: the vector's entries
  // Read now, so the expected entries are the very ones the driver takes from the vector.
  const uint32_t vector0 = byVector->pulXlate[0], vector1 = byVector->pulXlate[1];
  struct Case {
    const char *name;
    SURFOBJ *surface;
    XLATEOBJ *xlate;
    uint16_t layout, count;
    uint32_t first, second;
  } cases[] = {
      {"indexed source palette", oneBit.get(), indexed.get(), 0, 2, 0x0000FF, 0x00FF00},
      {"translation vector", oneBit.get(), byVector.get(), 0, 2, vector0, vector1},
      {"no translation", oneBit.get(), nullptr, 0, 0, 0, 0},
      {"16 bpp without translation", sixteen.get(), nullptr, kLayout555, 0, 0, 0},
      {"16 bpp 5-5-5", sixteen.get(), xlate555.get(), kLayout555, 0, 0, 0},
      {"16 bpp 5-6-5", sixteen.get(), xlate565.get(), kLayout565, 0, 0, 0},
  };
  RECTL target = {0, 0, 8, 2};
  POINTL from = {0, 0};
  for (const Case &c : cases) ASSERT_TRUE(DrvCopyBits(Target(), c.surface, nullptr, c.xlate, &target, &from)) << c.name;
  Finish();
  // Three records for each of the six cases, so case i has its surface at 3 * i + 1 and its bits
  // behind it.
  ASSERT_EQ(3 * std::size(cases), records_.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    SURFOBJ *so = c.surface;
    const Record &record = records_[3 * i + 1], &bits = records_[3 * i + 2];
    // The surface record ends the group, so its mark is part of the expected bytes. The row
    // distance goes without its sign, which is negative for a bitmap stored bottom-up. The two
    // colour words are there even when the count is 0, which keeps the record at 50 bytes.
    std::string want = ::Bytes()
                           .U32(kGroupEnd | REC_SURFACE)
                           .U32(uint32_t(so->sizlBitmap.cx))
                           .U32(uint32_t(so->sizlBitmap.cy))
                           .U32(so->cjBits)
                           .U32(uint32_t(std::abs(so->lDelta)))
                           .U32(so->iUniq)
                           .U32(so->iBitmapFormat)
                           .U16(c.layout)
                           .U16(so->fjBitmap)
                           .U32(0)
                           .U16(c.count)
                           .U32(1)
                           .U32(c.first)
                           .U32(c.second)
                           .str();
    EXPECT_EQ(Hex(want), Hex(Bytes(record))) << c.name;
    // pvBits is the start of the buffer whichever way the rows run, and the stream holds the
    // buffer as it lies in memory.
    EXPECT_EQ(std::string(static_cast<const char *>(so->pvBits), so->cjBits), Bytes(bits)) << c.name;
  }
}

// The chunk limit is tested at exactly its size and 500 bytes above it, and then a failure halfway
// through a group.
TEST_F(RecordersTest, BitsOfMoreThanAChunkGoInChunksAndAPaletteThatDoesNotMatchFails) {
  // 512 * 512 is 262144 bytes, one full chunk. 516 * 509 is 262644, a full chunk and 500 bytes;
  // 516 divides by 4, so no padding adds to it.
  auto exact = MakeBitmap({512, 512}, BMF_8BPP, true), larger = MakeBitmap({516, 509}, BMF_8BPP, true);
  ASSERT_EQ(262144u, exact->cjBits);
  RECTL target = {0, 0, 10, 10};
  POINTL from = {0, 0};
  ASSERT_TRUE(DrvCopyBits(Target(), exact.get(), nullptr, nullptr, &target, &from));
  ASSERT_TRUE(DrvCopyBits(Target(), larger.get(), nullptr, nullptr, &target, &from));
  // A translation that claims more entries than its source palette has.
  auto xlate = TwoColours();
  // The palette has two entries, so asking it for three cannot give the number the translation
  // claims.
  xlate->cEntries = 3;
  EXPECT_FALSE(DrvCopyBits(Target(), OneBitSource().get(), nullptr, xlate.get(), &target, &from));
  EXPECT_TRUE(Block()->flags & kStickyError);
  // A main record of 40 bytes and a surface record of 50 come before the chunks. The third call
  // got as far as its main record, and 12 bytes of error record follow in place of the surface.
  EXPECT_EQ(Writes(), (std::vector<DWORD>{40, 50, 262144, 40, 50, 262144, 262644 - 262144, 40, 12}));
  Finish();
  // An exact fit counts as one chunk, with no empty second one behind it.
  EXPECT_EQ(1u, Word(stream_, 40 + offsetof(SurfaceRecord, chunkCount)));
  // Skips the first copy and the second one's main record, to reach the second surface record.
  const size_t second = 40 + 50 + 262144 + 40;
  EXPECT_EQ(2u, Word(stream_, second + offsetof(SurfaceRecord, chunkCount)));
  // The error record is three words: the type with the group-end bit, the error code and a marker.
  // Being the last write, it is found from the end of the stream.
  const std::string error = stream_.substr(stream_.size() - 12);
  EXPECT_EQ(Hex(::Bytes().U32(kGroupEnd | REC_ERROR).U32(uint32_t(kErrorBadParameter)).U32(kErrorMarker).str()), Hex(error));
}

TEST_F(RecordersTest, LineAttributesAndPathsByteForByte) {
  // One line across three clip rectangles: three runs. The path buffer of
  // a one-line path holds one run, so the path goes as three records.
  auto line = PathBuilder().MoveTo(0, 5 * 16).LineTo(100 * 16, 5 * 16).Build();
  auto clip = MakeClip({{0, 0, 10, 10}, {20, 0, 30, 10}, {40, 0, 50, 10}}, kDevice);
  LINEATTRS plain = {};
  FLOAT_LONG style[2];
  style[0].l = 3;
  style[1].l = 1;
  LINEATTRS dashed = {};
  dashed.fl = LA_STYLED | LA_STARTGAP;
  dashed.cstyle = 2;
  dashed.pstyle = style;
  dashed.elStyleState.l = 0x00010002;
  auto brush = MakeSolidBrush(*device_, 0);
  ASSERT_TRUE(DrvStrokePath(Target(), line.get(), clip.get(), nullptr, brush.get(), nullptr, &plain, kCopyPen));
  ASSERT_TRUE(DrvStrokePath(Target(), line.get(), nullptr, nullptr, brush.get(), nullptr, &dashed, kCopyPen));
  Finish();
  // The first stroke gives a main record, line attributes, three paths and a clip; the second,
  // without a clip, gives a main record, line attributes and one path.
  ASSERT_EQ(9u, records_.size());
  // No style entries still leave one zero word after the attributes, hence five words.
  EXPECT_EQ(Hex(::Bytes().U32(REC_LINEATTRS).U32(0).U32(0).U32(0).U32(0).str()), Hex(Bytes(records_[1])));
  // Runs name their first and last pixel, both included, while a rectangle's right edge is outside
  // it: 0 to 10 becomes 0 to 9.
  const LONG runs[3][2] = {{0, 9}, {20, 29}, {40, 49}};
  for (size_t i = 0; i < 3; ++i) {
    // The words are the type, one line, the length of 44 bytes, both end points, the style state,
    // one run and its first and last pixel. The end points are those of the unclipped line, the
    // same in all three records.
    std::string want = ::Bytes()
                           .U32(REC_PATH)
                           .U32(1)
                           .U32(44)
                           .U32(0)
                           .U32(5 * 16)
                           .U32(100 * 16)
                           .U32(5 * 16)
                           .U32(0)
                           .U32(1)
                           .U32(uint32_t(runs[i][0]))
                           .U32(uint32_t(runs[i][1]))
                           .str();
    EXPECT_EQ(Hex(want), Hex(Bytes(records_[2 + i]))) << i;
  }
  EXPECT_EQ(uint32_t{REC_CLIP}, records_[5].type);
  // No clip: one record of the line's one run; the style entries follow
  // the attributes.
  EXPECT_EQ(Hex(::Bytes().U32(REC_LINEATTRS).U32(LA_STYLED | LA_STARTGAP).U32(2).U32(0x00010002).U32(3).U32(1).str()),
            Hex(Bytes(records_[7])));
  // 44 bytes again, so the record holds a single run.
  EXPECT_EQ(44u, records_[8].size);
}

// Two kinds of refusal are told apart here: one before anything is sent, and one found when the
// main record is already out. Both return FALSE, which leaves the drawing to GDI, and the curve's
// refusal is shown not to set the sticky error.
TEST_F(RecordersTest, PathsThatCannotBeRecordedAreLeftToGdi) {
  auto clip = MakeClip({{0, 0, 100, 100}}, kDevice);
  auto brush = MakeSolidBrush(*device_, 0);
  // Two squares apart: the outline is not one chain; nothing is sent.
  auto apart = PathBuilder()
                   .MoveTo(0, 0)
                   .LineTo(160, 0)
                   .LineTo(160, 160)
                   .CloseFigure()
                   .MoveTo(800, 800)
                   .LineTo(960, 800)
                   .LineTo(960, 960)
                   .CloseFigure()
                   .Build();
  // The first figure's closing line ends at 0, 0 and the next line starts at 800, 800, which
  // breaks the chain.
  EXPECT_FALSE(DrvFillPath(Target(), apart.get(), clip.get(), brush.get(), nullptr, kCopyPen, FP_ALTERNATEMODE));
  EXPECT_TRUE(Writes().empty());
  // Curves: the group is cut short by the no-path marker, which the reader
  // drops the group for.
  auto curve = PathBuilder().MoveTo(0, 0).BezierTo({0, 160}, {160, 160}, {160, 0}).Build();
  // The flags must be just this one, so the path really consists of curves alone.
  ASSERT_EQ(FLONG{PO_BEZIERS}, curve->fl);
  EXPECT_FALSE(DrvFillPath(Target(), curve.get(), clip.get(), brush.get(), nullptr, kCopyPen, FP_ALTERNATEMODE));
  EXPECT_EQ(DWORD{0}, Block()->flags & kStickyError);
  // The 40 bytes are the fill's main record and the 4 are the marker; the clip that would have
  // come after the path is not sent.
  EXPECT_EQ(Writes(), (std::vector<DWORD>{40, 4}));
  Finish();
  // The main record has no group-end bit, because the marker and not this record closes the group.
  EXPECT_EQ(uint32_t{REC_FILLPATH}, Word(stream_, 0));
  EXPECT_EQ(kNoPathMarker, Word(stream_, 40));
}

// A paint refers to a realised brush by number, so numbers must stay unique over the whole
// document, across a reset too, or later paints would name an earlier brush.
TEST_F(RecordersTest, BrushesAreNumberedInTheOrderRealisedAcrossResetDc) {
  auto clip = MakeClip({{0, 0, 10, 10}}, kDevice);
  auto first = MakeHatchBrush(*device_, HS_HORIZONTAL, 0, RGB(255, 255, 255));
  auto second = MakeHatchBrush(*device_, HS_VERTICAL, 0, RGB(255, 255, 255));
  ASSERT_TRUE(DrvPaint(Target(), clip.get(), first.get(), nullptr, kCopyPen));
  ASSERT_TRUE(DrvPaint(Target(), clip.get(), second.get(), nullptr, kCopyPen));
  ASSERT_TRUE(DrvPaint(Target(), clip.get(), first.get(), nullptr, kCopyPen));  // realised already
  ASSERT_TRUE(device_->Reset(&devmode_.dm));
  // Made after the reset, so it is realised for the new block, whose counter must go on at 2.
  auto third = MakeHatchBrush(*device_, HS_CROSS, 0, RGB(255, 255, 255));
  ASSERT_TRUE(DrvPaint(Target(), clip.get(), third.get(), nullptr, kCopyPen));
  Finish();
  std::vector<uint32_t> realised, used;
  for (const Record &r : records_) {
    // The word behind the type is the hatch number. In a paint the brush's number is the fourth
    // word, behind the type, the clip's presence and the kind of brush.
    if (r.type == REC_REALIZEBRUSH) realised.push_back(Word(stream_, r.at + 4));
    if (r.type == REC_PAINT) used.push_back(Word(stream_, r.at + 12));
  }
  // Four paints but three realisations: the first brush is reused under number 0.
  EXPECT_EQ(realised, (std::vector<uint32_t>{HS_HORIZONTAL, HS_VERTICAL, HS_CROSS}));
  EXPECT_EQ(used, (std::vector<uint32_t>{0, 1, 0, 2}));
}

// The realise entry is called directly here, which lets the test choose the translation, pattern
// and mask for itself.
TEST_F(RecordersTest, HatchColoursComeFromTheTranslationAndPatternsWithTheirSurfaces) {
  auto pattern = MakeBitmap({8, 8}, BMF_1BPP, true);
  auto mask = MakeBitmap({8, 8}, BMF_1BPP, true);
  auto indexed = TwoColours(0x0000FF, 0x00FF00), byVector = TwoColours(0x0000FF, 0x00FF00), three = TwoColours();
  byVector->iSrcType = PAL_BGR;
  // A hatch needs exactly two colours, so with three entries the driver falls back on black and
  // white, as it does without a translation.
  three->cEntries = 3;
  const uint32_t vector0 = byVector->pulXlate[0], vector1 = byVector->pulXlate[1];
  struct Case {
    const char *name;
    XLATEOBJ *xlate;
    uint32_t first, second;
  } cases[] = {
      {"no translation", nullptr, 0x000000, 0xFFFFFF},
      {"indexed source", indexed.get(), 0x0000FF, 0x00FF00},
      {"translation vector, turned round", byVector.get(), vector1, vector0},
      {"three entries", three.get(), 0x000000, 0xFFFFFF},
  };
  for (const Case &c : cases) {
    auto brush = MakeHatchBrush(*device_, HS_FDIAGONAL, 0, 0);
    // A pattern surface is passed for the hatch as well, but no surface is sent: these four calls
    // leave one record each.
    ASSERT_TRUE(DrvRealizeBrush(brush.get(), Target(), pattern.get(), nullptr, c.xlate, HS_FDIAGONAL)) << c.name;
  }
  // Patterns: their surface follows, and the mask only when it has bits;
  // the mask word says whether it came.
  SURFOBJ empty = {};
  auto withMask = MakePatternBrush(*device_, 8, 8, std::vector<COLORREF>(64, 0));
  auto emptyMask = MakePatternBrush(*device_, 8, 8, std::vector<COLORREF>(64, 0));
  // HS_DDI_MAX lies past the hatch numbers, so the brush is realised from its pattern.
  ASSERT_TRUE(DrvRealizeBrush(withMask.get(), Target(), pattern.get(), mask.get(), nullptr, HS_DDI_MAX));
  ASSERT_TRUE(DrvRealizeBrush(emptyMask.get(), Target(), pattern.get(), &empty, nullptr, HS_DDI_MAX));
  EXPECT_EQ(DWORD{0}, Block()->flags & kStickyError);
  Finish();
  // Four hatches of one record, a pattern with a mask of five and a pattern without one of three;
  // surface bits count as records.
  ASSERT_EQ(std::size(cases) + 5 + 3, records_.size());
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(
        Hex(::Bytes().U32(kGroupEnd | REC_REALIZEBRUSH).U32(HS_FDIAGONAL).U32(cases[i].first).U32(cases[i].second).U32(0).str()),
        Hex(Bytes(records_[i])))
        << cases[i].name;
  const size_t p = std::size(cases);
  EXPECT_EQ(Hex(::Bytes().U32(REC_REALIZEBRUSH).U32(HS_DDI_MAX).U32(0).U32(0).U32(1).str()), Hex(Bytes(records_[p])));
  EXPECT_EQ(uint32_t{REC_SURFACE}, records_[p + 1].type);
  // The mask's surface is still to come, so the mark waits for the record at p + 3.
  EXPECT_FALSE(records_[p + 1].groupEnd);
  EXPECT_EQ(uint32_t{REC_SURFACE}, records_[p + 3].type);
  EXPECT_TRUE(records_[p + 3].groupEnd);
  EXPECT_EQ(Hex(::Bytes().U32(REC_REALIZEBRUSH).U32(HS_DDI_MAX).U32(0).U32(0).U32(0).str()), Hex(Plain(records_[p + 5])));
  EXPECT_TRUE(records_[p + 6].groupEnd);  // the pattern ends that group
  EXPECT_EQ(uint32_t{REC_SURFACE}, records_[p + 6].type);
}

// Four outcomes are covered: a call that needs no record, a foreign surface, arguments that
// produce an error record, and calls made while the error is set.
TEST_F(RecordersTest, RefusalsAndTheStickyError) {
  auto clip = MakeClip({{0, 0, 10, 10}}, kDevice);
  RECTL target = {0, 0, 10, 10};
  POINTL from = {0, 0};
  // Nothing to draw with: not recorded.
  EXPECT_TRUE(DrvBitBlt(Target(), nullptr, nullptr, clip.get(), nullptr, &target, nullptr, nullptr, nullptr, nullptr, 0x5555));
  EXPECT_TRUE(Writes().empty());
  // Not our device.
  SURFOBJ stranger = {};
  EngSetLastError(0);
  EXPECT_FALSE(DrvPaint(&stranger, clip.get(), nullptr, nullptr, kCopyPen));
  EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, GetLastError());
  // A pattern brush without its pattern, and a copy without a source:
  // an error record each, and the error sticks.
  auto pattern = MakePatternBrush(*device_, 8, 8, std::vector<COLORREF>(64, 0));
  EXPECT_FALSE(DrvRealizeBrush(pattern.get(), Target(), nullptr, nullptr, nullptr, HS_DDI_MAX));
  EXPECT_TRUE(Block()->flags & kStickyError);
  // Cleared by hand, because with the error still set the next entry would report success and
  // leave no record of its own.
  Block()->flags &= ~kStickyError;
  EXPECT_FALSE(DrvCopyBits(Target(), nullptr, clip.get(), nullptr, &target, &from));
  EXPECT_TRUE(Block()->flags & kStickyError);
  // Two error records of 12 bytes and no main record, so both calls were refused before their
  // group began.
  EXPECT_EQ(Writes(), (std::vector<DWORD>{12, 12}));

  // With the error set, every drawing entry reports success and sends
  // nothing.
  auto source = OneBitSource();
  auto brush = MakeSolidBrush(*device_, 0);
  auto path = PathBuilder().MoveTo(0, 0).LineTo(160, 0).Build();
  LINEATTRS attrs = {};
  // From here each call has valid arguments, so what keeps it from writing is the error flag.
  EXPECT_TRUE(
      DrvBitBlt(Target(), source.get(), nullptr, clip.get(), nullptr, &target, &from, nullptr, brush.get(), nullptr, 0xCCCC));
  EXPECT_TRUE(DrvStretchBlt(Target(), source.get(), nullptr, clip.get(), nullptr, nullptr, nullptr, &target, &target, nullptr,
                            COLORONCOLOR));
  EXPECT_TRUE(DrvCopyBits(Target(), source.get(), clip.get(), nullptr, &target, &from));
  EXPECT_TRUE(DrvLineTo(Target(), clip.get(), brush.get(), 0, 0, 5, 5, nullptr, kCopyPen));
  EXPECT_TRUE(DrvPaint(Target(), clip.get(), brush.get(), nullptr, kCopyPen));
  EXPECT_TRUE(DrvFillPath(Target(), path.get(), clip.get(), brush.get(), nullptr, kCopyPen, FP_ALTERNATEMODE));
  EXPECT_TRUE(DrvStrokePath(Target(), path.get(), clip.get(), nullptr, brush.get(), nullptr, &attrs, kCopyPen));
  EXPECT_TRUE(
      DrvRealizeBrush(MakeHatchBrush(*device_, HS_CROSS, 0, 0).get(), Target(), source.get(), nullptr, nullptr, HS_CROSS));
  // The same two writes as before, so none of the eight calls sent anything, nor did the hatch
  // start a group of its own.
  EXPECT_EQ(Writes(), (std::vector<DWORD>{12, 12}));
  Finish();
  EXPECT_EQ(uint32_t(kErrorBadParameter), Word(stream_, 4));
}

// Each case is run twice, first with an allocation that gives null and then with one that throws.
// The two ways must look the same to the engine, a FALSE result with the error set, but they leave
// different records behind.
TEST_F(RecordersTest, AnAllocationThatFailsInsideAnEntryIsReportedAndNeverEscapes) {
  auto clip = MakeClip({{0, 0, 10, 10}}, kDevice);
  auto source = OneBitSource();
  auto brush = MakeSolidBrush(*device_, 0);
  auto path = PathBuilder().MoveTo(0, 0).LineTo(160, 0).LineTo(160, 160).Build();
  FLOAT_LONG style[1];
  style[0].l = 2;
  LINEATTRS attrs = {};
  attrs.cstyle = 1;
  attrs.pstyle = style;
  RECTL target = {0, 0, 16, 4};
  POINTL from = {0, 0};
  // Used by two cases, which differ in the allocation that fails: the first is for the line
  // attributes, the second for the path.
  auto stroke = [&] { return DrvStrokePath(Target(), path.get(), clip.get(), nullptr, brush.get(), nullptr, &attrs, kCopyPen); };
  struct Case {
    const char *name;
    std::function<BOOL()> call;
    size_t skip;                      // the driver's allocations before the one that fails
    // A path fill has no line attributes, so its path is the first allocation and nothing has to
    // be skipped.
    std::vector<uint32_t> sentFirst;  // the group's records already out when a null allocation stops it
  } cases[] = {
      {"CopyBits' surface",
       [&] { return DrvCopyBits(Target(), source.get(), clip.get(), nullptr, &target, &from); },
       0,
       {REC_COPYBITS, REC_CLIP}},
      {"StrokePath's line attributes", stroke, 0, {REC_STROKEPATH}},
      {"StrokePath's path", stroke, 1, {REC_STROKEPATH, REC_LINEATTRS}},
      {"FillPath's path",
       [&] { return DrvFillPath(Target(), path.get(), clip.get(), brush.get(), nullptr, kCopyPen, FP_ALTERNATEMODE); },
       0,
       {REC_FILLPATH}},
  };
  for (bool thrown : {false, true}) {
    for (const Case &c : cases) {
      // The case before this one left the error set, and with it the entry would return TRUE
      // without allocating anything.
      Block()->flags &= ~kStickyError;
      EngSetLastError(0);
      BOOL result;
      {
        // The inner block confines the failure to the one call; it is gone before the checks run.
        quiv::testing::AllocationFailure failure(kPoolTag, c.skip, thrown);
        result = c.call();
      }
      EXPECT_FALSE(result) << c.name;
      EXPECT_TRUE(Block()->flags & kStickyError) << c.name;
      if (thrown) {
        EXPECT_EQ(DWORD{ERROR_INVALID_FUNCTION}, GetLastError()) << c.name;
      }
      // With a null allocation the waiting records were sent, with an exception they were dropped,
      // and in both cases the buffer must be empty or the next group would start with remains of
      // this one.
      EXPECT_EQ(0u, Block()->used) << c.name;  // nothing of the group left behind
    }
  }
  // A document start whose record cannot be made fails, and sends nothing.
  for (bool thrown : {false, true}) {
    // Lives for one turn of the loop. A null allocation is reported as a lack of memory, while a
    // caught exception gives ERROR_INVALID_FUNCTION.
    quiv::testing::AllocationFailure failure(kPoolTag, 0, thrown);
    EngSetLastError(0);
    EXPECT_FALSE(DrvStartDoc(Target(), const_cast<LPWSTR>(u"Doc"), 1));
    EXPECT_EQ(thrown ? DWORD{ERROR_INVALID_FUNCTION} : DWORD{ERROR_NOT_ENOUGH_MEMORY}, GetLastError());
  }

  // What the spooler side got: a record that cannot be made stops the
  // group with an error record (out of memory); an exception drops the
  // group's buffered records and sends an error record too.
  Finish();
  size_t next = 0;
  // The loops run in the same order as those that made the calls, so next goes through the stream
  // in step with them.
  for (bool thrown : {false, true}) {
    for (const Case &c : cases) {
      // Records sent before the failure appear for null allocations alone; after an exception the
      // error record is the only trace of the group.
      if (!thrown)
        for (uint32_t type : c.sentFirst) {
          ASSERT_LT(next, records_.size()) << Dump();
          EXPECT_EQ(type, records_[next++].type) << c.name << "\n" << Dump();
        }
      ASSERT_LT(next, records_.size()) << Dump();
      const Record &error = records_[next++];
      ASSERT_EQ(uint32_t{REC_ERROR}, error.type) << c.name << "\n" << Dump();
      // The code in the second word tells the two apart: out of memory for null, bad parameter for
      // an exception.
      EXPECT_EQ(uint32_t(thrown ? kErrorBadParameter : kErrorOutOfMemory), Word(stream_, error.at + 4)) << c.name;
    }
  }
  // Nothing may remain, which also shows that the two failed document starts sent no record.
  EXPECT_EQ(next, records_.size()) << Dump();
}

}  // namespace
