// The spool segment writer: segment names, the chain of headers, the
// buffered writing and what an unfinished segment looks like.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pdl_writer.h"
#include "spool_test_support.h"
#include "spoolside.h"
#include "test_machine.h"

namespace {

using namespace spooltest;
using quiv::testing::TestMachine;

// Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
// taken. Each character is cut to one byte, which is enough for the plain ASCII segment names.
std::string FileName(const std::u16string &path) {
  std::string name;
  for (size_t i = path.find_last_of(u'\\') + 1; i < path.size(); ++i) name += char(path[i]);
  return name;
}

// A writer with its first segment open.
std::unique_ptr<PdlWriter> Started() {
  auto writer = std::make_unique<PdlWriter>();
  WCHAR name[MAX_PATH];
  HANDLE file = writer->CreateSegmentFile(name);
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in a
  // function that returns one.
  EXPECT_NE(INVALID_HANDLE_VALUE, file);
  EXPECT_TRUE(writer->WriteHeader(file));
  return writer;
}

// Returns nothing so that it may use ASSERT. A failure leaves only this helper; the calling test
// goes on.
void WritePages(PdlWriter &writer, int pages) {
  for (int i = 0; i < pages; ++i) {
    ASSERT_TRUE(writer.WriteRecord(pdl::PDL_PAGE, 0, 0, 0, 0));
    ASSERT_TRUE(writer.WriteRecord(pdl::PDL_ENDPAGE, 0, 0, 0, 0));
  }
}

TEST(PdlWriterTest, JobsTakeTheFirstFreeBaseNumberAndPagesTheNextFreeSegment) {
  TestMachine machine;
  auto first = Started();
  WritePages(*first, 1);
  // The first job's file is still there, so base number 000 is taken and this job gets 001.
  auto second = Started();
  // A file of the second job's own name range is in the way of its chain.
  machine.WriteFile(TempFolder() + "KV001002.PDL", "someone else's");
  // Page one goes into the .IDX segment and each further page opens a new one. Page two takes 001;
  // 002 is in the way, so page three takes 003. The foreign file is skipped, neither overwritten
  // nor listed among the segments.
  WritePages(*second, 3);
  ASSERT_TRUE(second->WriteRecord(pdl::PDL_ENDDOC, 0, 0, 0, 0));
  ASSERT_EQ(1u, first->Segments().size());
  EXPECT_EQ("KV000000.IDX", FileName(first->Segments()[0]));
  std::vector<std::string> names;
  for (const auto &path : second->Segments()) names.push_back(FileName(path));
  EXPECT_EQ((std::vector<std::string>{"KV001000.IDX", "KV001001.PDL", "KV001003.PDL"}), names);
}

TEST(PdlWriterTest, AThreePageJobIsAChainOfCompleteSegments) {
  TestMachine machine;
  auto writer = Started();
  WritePages(*writer, 3);
  ASSERT_TRUE(writer->WriteRecord(pdl::PDL_ENDDOC, 0, 0, 0, 0));
  ASSERT_EQ(3u, writer->Segments().size());
  // The chain is read back from the files after PDL_ENDDOC, when the last segment too is complete.
  std::vector<Segment> segments;
  for (const auto &path : writer->Segments()) segments.push_back(ParseSegment(ReadHostFile(path.c_str())));
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Bytes file = ReadHostFile(writer->Segments()[i].c_str());
    EXPECT_EQ(48u, U32At(file, 32));
    EXPECT_EQ(7u, U32At(file, 36));
    // Numbers count the job's segments from 0. They need not agree with the digits in the names,
    // which may skip.
    EXPECT_EQ(i, segments[i].segmentNumber);
    EXPECT_EQ(pdl::kSegmentComplete, segments[i].flags);
    EXPECT_TRUE(segments[i].parsed);
    // A header names its successor without a folder, and the last one leaves the name empty. This
    // is how the end of the chain is known.
    EXPECT_EQ(i + 1 < 3 ? FileName(writer->Segments()[i + 1]) : "", segments[i].nextName);
    ASSERT_GE(segments[i].records.size(), 2u);
    EXPECT_EQ(pdl::PDL_PAGE, segments[i].records[0].tag);
    EXPECT_EQ(pdl::PDL_ENDPAGE, segments[i].records[1].tag);
  }
  EXPECT_EQ(pdl::PDL_ENDDOC, segments[2].records.back().tag);
  // Counts the pages that were ended, here one in each segment.
  EXPECT_EQ(3u, writer->CompletedPages());
}

TEST(PdlWriterTest, LargeWritesFillTheBufferThenGoStraightToTheFileInWholeUnits) {
  TestMachine machine;
  auto writer = Started();
  // With the 48 bytes of the header the file comes to exactly 50000 bytes.
  Bytes big(50000 - 48, 0x5A);
  ASSERT_TRUE(writer->Append(big.data(), static_cast<DWORD>(big.size())));
  // 32768 bytes filled the buffer, 16384 went straight on, 848 wait.
  EXPECT_EQ(32768u + 16384u, ReadHostFile(writer->Segments()[0].c_str()).size());
  // Releasing writes out what still waits in the buffer.
  writer->Release();
  EXPECT_EQ(50000u, ReadHostFile(writer->Segments()[0].c_str()).size());
}

TEST(PdlWriterTest, ASegmentReleasedWithoutTheEndOfTheDocumentStaysIncomplete) {
  TestMachine machine;
  // Without filler the 58 bytes never leave the buffer before Release. With 40000 more, the buffer
  // has been flushed and the header is already on disk. The flags must read 0 both ways.
  for (DWORD filler : {0u, 40000u}) {
    SCOPED_TRACE(filler);  // never flushed before, and flushed once
    auto writer = Started();
    WritePages(*writer, 1);
    Bytes more(filler, 1);
    if (filler) {
      ASSERT_TRUE(writer->Append(more.data(), filler));
    }
    writer->Release();
    Bytes file = ReadHostFile(writer->Segments()[0].c_str());
    // 48 bytes of header and two records of 5 bytes, each a tag and its four byte values.
    EXPECT_EQ(48u + 10u + filler, file.size());
    EXPECT_EQ(0u, U32At(file, pdl::kFlagsOffset));
    // Frees the name for the next round. It comes after Release, which has closed the file.
    writer->DeleteSegments();
  }
}

TEST(PdlWriterTest, RecordsAndOperandsHaveTheirLayouts) {
  TestMachine machine;
  auto writer = Started();
  const DWORD ints[2] = {7, 0xFFFFFFFF};
  const BYTE clip[4] = {1, 2, 3, 4};
  ASSERT_TRUE(writer->WriteRecord(pdl::PDL_JOB, 1, 1, 0, 1));
  ASSERT_TRUE(writer->WriteFlagEntry("Banner", 1));
  ASSERT_TRUE(writer->WriteIntEntry("Quality", 2));
  // The name is preceded by its length and has no null. The text follows a byte 1 and its length
  // in bytes, 10 for five UTF-16 characters, again without a null.
  ASSERT_TRUE(writer->WriteStringEntry("PortName", u"LPT1:"));
  // A byte after the tag gives the number of integers, here 2. The 3 follows, and then the
  // integers as they are.
  ASSERT_TRUE(writer->WriteVarRecord(pdl::PDL_PAINT, 2, 3, ints));
  ASSERT_TRUE(writer->WriteBlob(']', clip, sizeof clip));
  // A null pointer and a length of zero give the same single '0' instead of a tag and a length.
  // The operand still holds its place, so a reader can count operands by position.
  ASSERT_TRUE(writer->WriteBlob('C', nullptr, 0));
  ASSERT_TRUE(writer->WriteBlob('C', clip, 0));
  writer->Release();
  Bytes file = ReadHostFile(writer->Segments()[0].c_str());
  const Bytes expected = Join({{1, 1, 1, 0, 1},
                               Of(DWORD{6}),
                               {'B', 'a', 'n', 'n', 'e', 'r'},
                               Of(DWORD{1}),
                               Of(DWORD{7}),
                               {'Q', 'u', 'a', 'l', 'i', 't', 'y'},
                               Of(DWORD{2}),
                               Of(DWORD{8}),
                               {'P', 'o', 'r', 't', 'N', 'a', 'm', 'e'},
                               {1},
                               Of(DWORD{10}),
                               {'L', 0, 'P', 0, 'T', 0, '1', 0, ':', 0},
                               {pdl::PDL_PAINT, 2, 3},
                               Of(DWORD{7}),
                               Of(DWORD{0xFFFFFFFF}),
                               {']'},
                               Of(DWORD{4}),
                               {1, 2, 3, 4},
                               {'0'},
                               {'0'}});
  // The comparison starts behind the 48 bytes of the header and runs to the end of the file, so a
  // stray byte after the last operand fails as well.
  EXPECT_EQ(expected, Bytes(file.begin() + 48, file.end()));
}

TEST(PdlWriterTest, StartDocFailsWhenEveryFirstSegmentNameIsTaken) {
  TestMachine machine;
  char name[32];
  // The base number has three hexadecimal digits, 000 to FFF, which makes 4096 names. Empty files
  // are enough, since it is the name that must be free.
  for (int i = 0; i < 4096; ++i) {
    snprintf(name, sizeof name, "KV%03X000.IDX", i);
    machine.WriteFile(TempFolder() + name, "");
  }
  // With no name left CreateSegmentFile gives INVALID_HANDLE_VALUE, and the entry turns that into
  // a null job handle.
  EXPECT_EQ(nullptr, DrvSplStartDoc(nullptr, 1));
  // The one free number lies in the middle, so the search has to pass 2047 taken names before it.
  const std::string freed = TempFolder() + "KV7FF000.IDX";
  DeleteFileA(freed.c_str());
  HANDLE job = DrvSplStartDoc(nullptr, 2);
  ASSERT_NE(nullptr, job);
  // The handle the spooler holds is the job context itself, which lets the test read the path from
  // it.
  EXPECT_EQ(std::u16string(freed.begin(), freed.end()), std::u16string(static_cast<JOB_CONTEXT *>(job)->szSpoolPath));
  // Frees the context. The document was never ended, so its segment is deleted too.
  DrvSplClose(job);
}

}  // namespace
