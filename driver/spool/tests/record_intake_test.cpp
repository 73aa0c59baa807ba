// Collecting the drawing record stream into groups: the group-end bit,
// surface bits in chunks, error records, dropped groups, aborted jobs.
#include <windows.h>
#include <winddi.h>

#include <gtest/gtest.h>

#include "spool_test_support.h"
#include "spoolside.h"
#include "test_machine.h"

namespace {

using namespace spooltest;
using namespace drawrec;
using quiv::testing::TestMachine;

// Feeds hand-built records to a job and checks where a group ends, what each write reports, and
// which failures abort the job. Most bytes go through Job::Write, which makes one
// DrvSplWritePrinter call per write. Pieces gather in the context's records until a write finishes
// the group, and Job::Drawing then ends the document and reads the converted records back from the
// first segment. A test must therefore send everything it wants to see before it first calls
// Drawing.
Bytes PaintWithClip(BrushRef brush = {kBrushSolid, 0x123456}) {
  PaintRecord paint{REC_PAINT, 1, brush, 0, {}, 0x0D0D};
  return Join({Of(paint), ClipBytes({{10, 20, 30, 40}})});
}

// A BitBlt whose last sub-record is its source surface of n bytes of bits.
std::vector<Part> BlitOfSource(DWORD bitsSize, BrushRef brush = {}) {
  BitBltRecord blt{};
  blt.type = REC_BITBLT;
  blt.hasSource = 1;
  blt.hasTarget = 1;
  blt.target = {0, 0, 256, 256};
  blt.brush = brush;
  blt.rop4 = 0xCCCC;
  Bytes bits(bitsSize);
  // The pattern runs through all 256 byte values, so bits that arrive shifted by less than a full
  // cycle no longer compare equal.
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = BYTE(i * 7);
  // The height is the number of full 1024-byte rows: 262145 bytes give 256 rows and one byte over,
  // 263168 give 257.
  return {Rec(Of(blt)), Surf(SurfaceBytes(BMF_8BPP, 1024, bitsSize / 1024, 1024, bitsSize), bits)};
}

class IntakeTest : public OpenPageTest {};

TEST_F(IntakeTest, AGroupInOneWriteIsConvertedAtOnce) {
  const Bytes write = Ending(PaintWithClip());
  ASSERT_EQ(65u, write.size());
  // The end bit sits in the type word of the first record, ahead of the clip record that closes
  // the group.
  EXPECT_EQ(0x80000800u, U32At(write, 0));
  DWORD written = 0;
  EXPECT_TRUE(job_.Write(write, &written));
  EXPECT_EQ(65u, written);
  ASSERT_EQ(1u, job_.Drawing().size());
  EXPECT_EQ(pdl::PDL_PAINT, job_.Drawing()[0].tag);
}

TEST_F(IntakeTest, ASourceSurfaceEndsItsGroupWithItsLastChunk) {
  // An unknown brush makes the conversion fail: the write that fails is
  // the one that had the group converted.
  std::vector<Bytes> writes = GroupWrites(BlitOfSource(262144 + 1, {kBrushRealised, 5}));
  ASSERT_EQ(4u, writes.size());  // main record, surface record, 262144 and 1 byte
  EXPECT_EQ(kGroupEnd | REC_SURFACE, U32At(writes[1], 0));
  // 262145 bytes need two chunks: a full one of 262144 and one holding the last byte.
  EXPECT_EQ(2u, U32At(writes[1], offsetof(SurfaceRecord, chunkCount)));
  EXPECT_EQ(262144u, writes[2].size());
  // Every write but the last must succeed, although the end bit already came with writes[1]:
  // conversion has to wait for the announced chunks.
  for (size_t i = 0; i + 1 < writes.size(); ++i) {
    DWORD written = 0;
    EXPECT_TRUE(job_.Write(writes[i], &written)) << i;
    EXPECT_EQ(writes[i].size(), written);
  }
  DWORD written = 1;
  EXPECT_FALSE(job_.Write(writes.back(), &written));
  EXPECT_EQ(0u, written);
  EXPECT_TRUE(job_.Context()->dwFlags & JOB_ABORTED);
}

TEST_F(IntakeTest, SurfaceBitsArriveWholeInTheConvertedRecord) {
  for (DWORD size : {262144u, 262144u + 1024u}) {
    SCOPED_TRACE(size);
    std::vector<Part> group = BlitOfSource(size);
    // One write for the blt, one for the surface record, plus the chunks: 262144 bytes make 3
    // writes, 263168 make 4.
    EXPECT_EQ(size / 262144 + (size % 262144 != 0) + 2, GroupWrites(group).size());
    EXPECT_TRUE(job_.Send(group));
  }
  std::vector<Record> drawing = job_.Drawing();
  ASSERT_EQ(2u, drawing.size());
  // Record 1 is the larger blit, the one whose bits crossed a chunk boundary. Its bits begin 40
  // bytes into the first operand.
  const Bytes &body = drawing[1].operands[0].data;
  const Bytes bits = BlitOfSource(262144 + 1024)[1].bits;
  ASSERT_EQ(40u + bits.size(), body.size());
  EXPECT_TRUE(std::equal(bits.begin(), bits.end(), body.begin() + 40));
}

TEST_F(IntakeTest, BrokenChunkSequencesFailTheWriteAndAbortTheJob) {
  struct Case {
    const char *what;
    std::vector<Bytes> writes;
  };
  const Bytes surface = Ending(SurfaceBytes(BMF_8BPP, 16, 16, 16, 256));
  Bytes wrongCount = surface;
  // Sets the low byte of the count. 256 bytes of bits need one chunk, so a count of 2 contradicts
  // the size.
  wrongCount[offsetof(SurfaceRecord, chunkCount)] = 2;
  const Case cases[] = {
      {"a chunk longer than the bits", {surface, Bytes(257)}},
      {"chunks shorter than the bits", {Ending(SurfaceBytes(BMF_8BPP, 1024, 512, 1024, 524288)), Bytes(262144), Bytes(100)}},
      {"a chunk count that does not fit the size", {wrongCount}},
      {"a surface record shorter than its head", {Ending(Bytes(surface.begin(), surface.begin() + 30))}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case leaves its job aborted, so the next one needs a fresh job to fail for its own
    // reason.
    TestMachine machine;
    Job job;
    job.BeginPage(PageDevMode(0, 0));
    BOOL ok = TRUE;
    DWORD written = 0;
    // Only the result of the last write is kept, since that is the write at which the sequence
    // must be refused.
    for (const Bytes &w : c.writes) ok = job.Write(w, &written);
    EXPECT_FALSE(ok);
    EXPECT_EQ(0u, written);
    EXPECT_TRUE(job.Context()->dwFlags & JOB_ABORTED);
    // The pieces gathered before the failure must not stay behind in the context.
    EXPECT_EQ(0u, job.Context()->records.count);
  }
}

TEST_F(IntakeTest, AnErrorRecordFailsTheWriteAndEveryLaterGroup) {
  // Twelve bytes of another type are a group like any other.
  DWORD written = 0;
  // The type word, the zero and the marker have the size and ending of an error record, so this
  // shows that the type decides and not the marker.
  EXPECT_TRUE(job_.Write(Ending(Join({TypeWord(REC_STARTBANDING), Of(DWORD{0}), Of(kErrorMarker)})), &written));
  EXPECT_EQ(12u, written);
  EXPECT_FALSE(job_.Write(Of(ErrorRecord{REC_ERROR, kErrorOutOfMemory, kErrorMarker}), &written));
  EXPECT_EQ(0u, written);
  // This group is complete and valid, and it fails only because of the error before it.
  EXPECT_FALSE(job_.Write(Ending(PaintWithClip()), &written));
  EXPECT_EQ(0u, written);
}

TEST_F(IntakeTest, AbortingFailsTheNextGroupEndOnly) {
  ASSERT_TRUE(DrvSplAbort(job_.Handle()));
  DWORD written = 0;
  // Without the end bit the pieces are merely collected, so the abort does not show yet and all 65
  // bytes count as written.
  EXPECT_TRUE(job_.Write(PaintWithClip(), &written));
  EXPECT_EQ(65u, written);
  EXPECT_FALSE(job_.Write(Ending(ClipBytes({{0, 0, 1, 1}})), &written));
  EXPECT_EQ(0u, written);
}

TEST_F(IntakeTest, AGroupEndedByTheNoPathMarkerIsDropped) {
  FillPathRecord fill{REC_FILLPATH, 1, 0, {kBrushSolid, 0}, 0, {}, 0x0D0D, 0};
  // Has no end bit, so the fill record stays pending until the marker decides what becomes of the
  // group.
  EXPECT_TRUE(job_.Write(Of(fill)));
  DWORD written = 0;
  EXPECT_TRUE(job_.Write(Of(DWORD{kGroupEnd | REC_NOPATH}), &written));
  EXPECT_EQ(4u, written);
  // An accepted marker must also empty the collection, or the dropped fill would join the next
  // group.
  EXPECT_EQ(0u, job_.Context()->records.count);
  EXPECT_TRUE(job_.Drawing().empty());
}

TEST_F(IntakeTest, AGroupOfMoreWritesThanPiecesFails) {
  const Bytes clip = ClipBytes({{0, 0, 1, 1}});
  // No write here carries the end bit, so each adds a piece to the same open group until the limit
  // is reached exactly.
  for (int i = 0; i < MAX_RECORD_PIECES; ++i) ASSERT_TRUE(job_.Write(clip)) << i;
  DWORD written = 0;
  EXPECT_FALSE(job_.Write(clip, &written));
  EXPECT_EQ(0u, written);
  EXPECT_EQ(0u, job_.Context()->records.count);
}

TEST_F(IntakeTest, WritesWithoutDataOrTypeFail) {
  DWORD written = 7;
  // The count starts at 7 so that the zero afterwards must come from the call.
  EXPECT_FALSE(DrvSplWritePrinter(job_.Handle(), nullptr, 4, &written));
  EXPECT_EQ(0u, written);
  EXPECT_FALSE(DrvSplWritePrinter(nullptr, &written, 4, &written));
  // Two bytes cannot hold the four-byte type word.
  EXPECT_FALSE(job_.Write(Bytes{1, 2}));
}

TEST_F(IntakeTest, AFontQueryWithoutThePrinterFontAnswersOneByte) {
  FontQueryRecord query{kGroupEnd | REC_FONTQUERY, {}};
  // Twelve bytes are the five UTF-16 units of the name and its terminator.
  memcpy(query.face, u"Arial", 12);
  DWORD written = 0;
  EXPECT_TRUE(job_.Write(Of(query), &written));
  // For a font query the written count carries the answer, not the number of bytes taken.
  EXPECT_EQ(1u, written);
  // A query cut down to its type word has no face name at all and gets the same answer.
  EXPECT_TRUE(job_.Write(Ending(TypeWord(REC_FONTQUERY)), &written));
  EXPECT_EQ(1u, written);
}

}  // namespace
