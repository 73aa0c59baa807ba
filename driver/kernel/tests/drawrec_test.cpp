// The graphics driver's entry, devices, documents, bands and the record
// writer, driven through the graphics engine's host. Its writes go through
// a real print job to a spooler-side DLL (splfake.dll) that logs the size
// of every write and passes the bytes on to the job's output file.
#include "drawrec_fixture.h"

#include "drawrec.h"
#include "record_writer.h"

namespace {

using namespace drawrec_test;

// The refusals are tried one at a time, and the two error codes tell the version check from the
// size check.
TEST(DrvEnableDriverTest, RefusesOldEnginesAndShortTablesAndListsItsEntries) {
  TestMachine machine;
  DRVENABLEDATA data = {};
  EngSetLastError(0);
  // One below 0x20000, the lowest version the next calls use, so the boundary itself is tested.
  EXPECT_FALSE(DrvEnableDriver(0x1FFFF, sizeof data, &data));
  EXPECT_EQ(DWORD{ERROR_INVALID_LEVEL}, GetLastError());
  EXPECT_FALSE(DrvEnableDriver(0x20000, sizeof data - 1, &data));
  EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, GetLastError());
  EXPECT_FALSE(DrvEnableDriver(0x20000, sizeof data, nullptr));
  ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof data, &data));
  // The engine offers the NT5 level, but the driver answers with the NT4 one it works at.
  EXPECT_EQ(ULONG{DDI_DRIVER_VERSION_NT4}, data.iDriverVersion);
  std::vector<ULONG> indices;
  for (ULONG i = 0; i < data.c; ++i) indices.push_back(data.pdrvfn[i].iFunc);
  // The comparison covers the order as well as the 23 entries, so a new entry must be added here
  // at its place in the table.
  EXPECT_EQ(indices, (std::vector<ULONG>{
                         INDEX_DrvEnablePDEV,    INDEX_DrvCompletePDEV,   INDEX_DrvResetPDEV,    INDEX_DrvDisablePDEV,
                         INDEX_DrvEnableSurface, INDEX_DrvDisableSurface, INDEX_DrvStartBanding, INDEX_DrvNextBand,
                         INDEX_DrvStartDoc,      INDEX_DrvEndDoc,         INDEX_DrvStartPage,    INDEX_DrvSendPage,
                         INDEX_DrvBitBlt,        INDEX_DrvStretchBlt,     INDEX_DrvCopyBits,     INDEX_DrvLineTo,
                         INDEX_DrvPaint,         INDEX_DrvStrokePath,     INDEX_DrvFillPath,     INDEX_DrvStrokeAndFillPath,
                         INDEX_DrvRealizeBrush,  INDEX_DrvTextOut,        INDEX_DrvEscape}));
}

// The expected values follow from the 300 dpi page of PageDevMode: 8 inches across give 2400
// pixels, a quarter inch of left margin gives 75, and 11 inches of paper give 3300.
TEST_F(DrawrecTest, DescribesTheDeviceFromThePageGeometry) {
  const GDIINFO &info = device_->Info();
  EXPECT_EQ(0x4005u, info.ulVersion);
  EXPECT_EQ(ULONG{DT_RASPRINTER}, info.ulTechnology);
  EXPECT_EQ(203u, info.ulHorzSize);
  EXPECT_EQ(2400u, info.ulHorzRes);
  EXPECT_EQ(24u, info.cBitsPixel);
  EXPECT_EQ(300u, info.ulLogPixelsY);
  EXPECT_EQ(424u, info.ulAspectXY);
  // The style step grows with the resolution, one for each 25 dpi: 300 gives 12 and 600 gives 24.
  EXPECT_EQ(12, info.denStyleStep);
  EXPECT_EQ(75, info.ptlPhysOffset.x);
  EXPECT_EQ(3300, info.szlPhysSize.cy);
  EXPECT_EQ(0x102u, info.flHTFlags);
  EXPECT_EQ(FLONG{GCAPS_HALFTONE}, device_->DevInfo().flGraphicsCaps);
  EXPECT_EQ(ULONG{BMF_24BPP}, device_->DevInfo().iDitherFormat);

  // At 600 dpi, and into a buffer shorter than GDIINFO: only what fits.
  DriverDevMode fine = PageDevMode(600);
  ULONG caps[sizeof(GDIINFO) / sizeof(ULONG)];
  // The filler makes bytes the driver leaves alone recognisable afterwards.
  memset(caps, 0xAB, sizeof caps);
  DEVINFO devInfo;
  // The handles start as 1 so that a null afterwards proves the driver cleared the array, up to
  // its last element.
  HSURF patterns[3] = {reinterpret_cast<HSURF>(1), reinterpret_cast<HSURF>(1), reinterpret_cast<HSURF>(1)};
  // The buffer is declared to end right behind denStyleStep. The next field, ptlPhysOffset, must
  // therefore keep its filler although the array has room for it.
  const ULONG shortSize = offsetof(GDIINFO, denStyleStep) + sizeof(LONG);
  DHPDEV block = DrvEnablePDEV(&fine.dm, const_cast<LPWSTR>(u"FILE:"), 3, patterns, shortSize, caps, sizeof devInfo, &devInfo,
                               device_->Handle(), const_cast<LPWSTR>(u"Tintline 460"), printer_);
  ASSERT_NE(block, nullptr);
  GDIINFO got;
  memcpy(&got, caps, sizeof got);
  EXPECT_EQ(848u, got.ulAspectXY);
  EXPECT_EQ(24, got.denStyleStep);
  EXPECT_EQ(0xABABABABu, ULONG(got.ptlPhysOffset.x));
  EXPECT_EQ(nullptr, patterns[2]);
  // This block was enabled by hand beside the fixture's device, so the test has to release it
  // itself.
  DrvDisablePDEV(block);
}

// With equal resolutions the value scales from 424 at 300 dpi, so 1200 gives 4 * 424 = 1696, while
// the square root of 1200² + 1200² would cut to 1697. A mixed pair does take the root: 600² +
// 1200² gives 1341.6, cut to 1341, in either order.
TEST_F(DrawrecTest, TheDiagonalAspectComesFromBothResolutions) {
  const struct {
    WORD horz, vert;
    ULONG aspectXY;
  } cases[] = {{300, 300, 424}, {600, 600, 848}, {1200, 1200, 1696}, {600, 1200, 1341}, {1200, 600, 1341}};
  for (const auto &c : cases) {
    DriverDevMode dm = PageDevMode(c.horz);
    dm.VertRes = c.vert;
    ULONG caps[sizeof(GDIINFO) / sizeof(ULONG)] = {};
    DEVINFO devInfo;
    HSURF patterns[1];
    DHPDEV block = DrvEnablePDEV(&dm.dm, const_cast<LPWSTR>(u"FILE:"), 1, patterns, sizeof caps, caps, sizeof devInfo, &devInfo,
                                 device_->Handle(), const_cast<LPWSTR>(u"Tintline 460"), printer_);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(c.aspectXY, reinterpret_cast<GDIINFO *>(caps)->ulAspectXY) << c.horz << " x " << c.vert;
    DrvDisablePDEV(block);
  }
}

TEST_F(DrawrecTest, RefusesMissingArgumentsAndANullDevMode) {
  ULONG caps[sizeof(GDIINFO) / sizeof(ULONG)];
  DEVINFO devInfo;
  HSURF patterns[1];
  // Clearing the error first lets the next check tell an untouched error from one the driver set.
  EngSetLastError(0);
  EXPECT_EQ(nullptr, DrvEnablePDEV(nullptr, const_cast<LPWSTR>(u"FILE:"), 1, patterns, sizeof caps, caps, sizeof devInfo,
                                   &devInfo, device_->Handle(), const_cast<LPWSTR>(u"Tintline 460"), printer_));
  EXPECT_EQ(0u, GetLastError());  // a null DEVMODE says nothing
  EXPECT_EQ(nullptr, DrvEnablePDEV(&devmode_.dm, nullptr, 1, patterns, sizeof caps, caps, sizeof devInfo, &devInfo,
                                   device_->Handle(), const_cast<LPWSTR>(u"Tintline 460"), printer_));
  EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, GetLastError());
  // A zeroed surface object leads to no device block, which is what the entry has to notice.
  SURFOBJ stranger = {};
  EXPECT_FALSE(DrvStartDoc(&stranger, nullptr, 1));
  EXPECT_EQ(DWORD{ERROR_INVALID_PARAMETER}, GetLastError());
  EXPECT_FALSE(DrvResetPDEV(device_->Block(), nullptr));
}

// The job is one document record of 1940 bytes and three bare 4-byte records, 1952 bytes together.
// Neither the repeated page start nor the document end adds a write.
TEST_F(DrawrecTest, ADocumentStartsWithItsDevModeAndCountsItsPages) {
  std::u16string longName(300, u'n');
  ASSERT_TRUE(DrvStartDoc(device_->Surface(), const_cast<LPWSTR>(longName.c_str()), 1));
  ASSERT_TRUE(DrvStartPage(device_->Surface()));
  ASSERT_TRUE(DrvStartPage(device_->Surface()));  // a page already open: nothing sent
  EXPECT_EQ(1u, Block()->pageCount);
  // The origin starts at 7, 7 so that the 0 shows that DrvStartBanding stored it.
  POINTL origin = {7, 7};
  ASSERT_TRUE(DrvStartBanding(device_->Surface(), &origin));
  EXPECT_EQ(0, origin.x);
  ASSERT_TRUE(DrvNextBand(device_->Surface(), &origin));
  // A negative origin tells the engine that no band is left, and the same call closes the page.
  EXPECT_EQ(-1, origin.y);
  EXPECT_FALSE(Block()->flags & kPageOpen);
  ASSERT_TRUE(DrvEndDoc(device_->Surface(), 0));

  EXPECT_EQ(Writes(), (std::vector<DWORD>{1940, 4, 4, 4}));
  std::string job = Output();
  ASSERT_EQ(1952u, job.size());
  EXPECT_EQ(kGroupEnd | REC_STARTDOC, Word(job, 0));
  std::u16string name(reinterpret_cast<const char16_t *>(job.data() + 4 + kDocumentNameOffset));
  // The name of 300 characters is cut to 255 and still ends in a null, since the string is read up
  // to one.
  EXPECT_EQ(std::u16string(255, u'n'), name);
  // The last word of the document record, at 1936, is 0 for a document that starts afresh; after a
  // reset it holds kContinuesDocument.
  EXPECT_EQ(0u, Word(job, 1936));
  EXPECT_EQ(kGroupEnd | REC_STARTPAGE, Word(job, 1940));
  EXPECT_EQ(kGroupEnd | REC_STARTBANDING, Word(job, 1944));
  EXPECT_EQ(kGroupEnd | REC_NEXTBAND, Word(job, 1948));
}

// A reset puts a second block in place of the first, and the document's name, page count and brush
// numbering have to move over to it.
TEST_F(DrawrecTest, ADeviceMadeByResetDcContinuesTheDocument) {
  ASSERT_TRUE(DrvStartDoc(device_->Surface(), const_cast<LPWSTR>(u"Two pages"), 1));
  ASSERT_TRUE(DrvStartPage(device_->Surface()));
  ASSERT_TRUE(DrvSendPage(device_->Surface()));
  // An arbitrary number that a fresh block would not hold, so its survival proves the copy.
  Block()->nextBrush = 5;
  ASSERT_TRUE(device_->Reset(&devmode_.dm));
  EXPECT_EQ(5u, Block()->nextBrush);
  ASSERT_TRUE(DrvStartDoc(device_->Surface(), const_cast<LPWSTR>(u"ignored"), 1));
  ASSERT_TRUE(DrvStartPage(device_->Surface()));
  EXPECT_EQ(2u, Block()->pageCount);
  std::string job = Output();
  // Each half is a document record of 1940 bytes and a page start of 4; DrvSendPage sends nothing.
  ASSERT_EQ(2 * 1944u, job.size());
  EXPECT_EQ(kContinuesDocument, Word(job, 1944 + 1936));
  std::u16string name(reinterpret_cast<const char16_t *>(job.data() + 1944 + 4 + kDocumentNameOffset));
  EXPECT_EQ(u"Two pages", name);  // carried over from the first device; the second DrvStartDoc's is not taken
}

// The fourth argument is the number of records still to come, and the last says whether the record
// may wait in the buffer and be marked. A 0 there flushes the buffer.
TEST_F(DrawrecTest, RecordsOfAGroupTravelTogetherAndTheLastWriteEndsIt) {
  DeviceBlock *block = Block();
  std::vector<BYTE> main(32, 1), clip(33, 2), huge(40000, 3), surface(50, 4), chunk(100, 5);
  // This overwrites the first four filler bytes with a type word; the chunk keeps its filler, as
  // bits have no type.
  auto type = [](std::vector<BYTE> &record, uint32_t word) { memcpy(record.data(), &word, 4); };
  type(main, REC_PAINT);
  type(clip, REC_CLIP);
  type(huge, REC_CLIP);
  type(surface, REC_SURFACE);
  // A paint with its clip: one write of 65 bytes.
  EXPECT_EQ(0, WriteDrawRecord(block, main.data(), 32, 1, TRUE));
  EXPECT_EQ(0, WriteDrawRecord(block, clip.data(), 33, 0, TRUE));
  // A record larger than the buffer inside a group goes alone, unmarked;
  // a surface and its bits are never buffered nor marked.
  EXPECT_EQ(0, WriteDrawRecord(block, main.data(), 32, 3, TRUE));
  // The 32 bytes already waiting must go out first, or the records would change order.
  EXPECT_EQ(0, WriteDrawRecord(block, huge.data(), 40000, 2, TRUE));
  EXPECT_EQ(0, WriteDrawRecord(block, surface.data(), 50, 1, FALSE));
  EXPECT_EQ(0, WriteDrawRecord(block, chunk.data(), 100, 1, FALSE));
  EXPECT_EQ(0, WriteDrawRecord(block, clip.data(), 33, 0, TRUE));
  EXPECT_EQ(Writes(), (std::vector<DWORD>{65, 32, 40000, 50, 100, 33}));
  std::string job = Output();
  // The mark sits on the first record of the last write, here the paint, and not on the clip that
  // ended the group.
  EXPECT_EQ(kGroupEnd | REC_PAINT, Word(job, 0));
  EXPECT_EQ(uint32_t{REC_PAINT}, Word(job, 65));
  EXPECT_EQ(uint32_t{REC_CLIP}, Word(job, 97));
  // The offsets add up the writes: 65 + 32 + 40000 = 40097, and 50 + 100 more bytes lead to the
  // closing clip at 40247.
  EXPECT_EQ(uint32_t{REC_SURFACE}, Word(job, 40097));
  EXPECT_EQ(kGroupEnd | REC_CLIP, Word(job, 40247));
}

TEST_F(DrawrecTest, AFailedWriteMakesTheErrorStickAndStopsThePages) {
  DeviceBlock *block = Block();
  char refused[] = "FAIL this record";  // the spooler-side DLL refuses it
  EngSetLastError(0);
  // Sent unbuffered, the record reaches the spooler side within this call, so the refusal comes
  // back as its result although one record is still to follow.
  EXPECT_EQ(-2, WriteDrawRecord(block, refused, sizeof refused, 1, FALSE));
  EXPECT_EQ(DWORD{ERROR_WRITE_FAULT}, GetLastError());
  EXPECT_TRUE(block->flags & kStickyError);
  EXPECT_FALSE(DrvStartPage(device_->Surface()));
  POINTL origin = {};
  EXPECT_FALSE(DrvNextBand(device_->Surface(), &origin));
  // Even on failure the origin is set to the end mark, so the engine is not led to draw another
  // band.
  EXPECT_EQ(-1, origin.x);
  EXPECT_FALSE(DrvNextBand(device_->Surface(), nullptr));
}

// Rows hold one bit per pixel, rounded up to 32-bit words: 33 pixels need two words, 8 bytes. For
// 4800 x 6600 the row is 600 bytes, and the height goes 6600, 3300, 1650, 825, 412 until 412 * 600
// = 247200 is within 250000.
TEST(BandGeometryTest, TheBandIsHalvedUntilItFitsAndRowsAreWholeWords) {
  const struct {
    ULONG width, height, stride, bandHeight;
  } cases[] = {
      {4800, 6600, 600, 412},
      {1, 100, 4, 100},
      {2400, 3200, 300, 800},
      {33, 1, 8, 1},
  };
  for (const auto &c : cases) {
    BandDescription band = {};
    ComputeBandGeometry(c.width, c.height, &band);
    EXPECT_EQ(c.stride, band.stride) << c.width;
    EXPECT_EQ(c.bandHeight, band.bandHeight) << c.width;
    EXPECT_EQ(c.stride * c.bandHeight, band.bandSize);
    EXPECT_LE(band.bandSize, 250000u);
  }
}

TEST(DrvEscapeTest, AnswersOnlyWhetherItAnswersQueryEscSupport) {
  TestMachine machine;
  const struct {
    ULONG escape;
    USHORT asked;
    ULONG answer;
  } cases[] = {{QUERYESCSUPPORT, QUERYESCSUPPORT, 1}, {QUERYESCSUPPORT, 9, 0}, {9, QUERYESCSUPPORT, 0}};
  for (const auto &c : cases) {
    USHORT in = c.asked;
    // The answer depends on the two escape numbers alone, so a null surface will do.
    EXPECT_EQ(c.answer, DrvEscape(nullptr, c.escape, sizeof in, &in, 0, nullptr));
  }
  // The entry is in the driver's table but declines the call, here with null arguments throughout.
  EXPECT_FALSE(DrvStrokeAndFillPath(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0));
}

}  // namespace
