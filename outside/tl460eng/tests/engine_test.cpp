// The print engine's reading of a segment chain (whole, growing, cut
// short, damaged), the job it makes and its packets in return files.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "job_output.h"
#include "job_reader.h"
#include "packets.h"
#include "segment_chain.h"
#include "test_machine.h"

using namespace tl460eng;

namespace {

// Bytes of the spool format, built by hand.
struct Bytes {
  // The bytes built so far. The methods append to them and return the object, so a record is
  // written as one chain of calls in file order.
  std::string b;
  Bytes &u8(BYTE v) {
    b += static_cast<char>(v);
    return *this;
  }
  // Low byte first, the order in which the reader puts its integers together.
  Bytes &u32(DWORD v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<BYTE>(v >> (8 * i)));
    return *this;
  }
  // Clip rectangles hold 16-bit coordinates, while the integers of a drawing record take 32 bits.
  Bytes &i16(int v) {
    u8(static_cast<BYTE>(v));
    return u8(static_cast<BYTE>(v >> 8));
  }
  Bytes &raw(const std::string &s) {
    b += s;
    return *this;
  }
  Bytes &entry(const std::string &key, DWORD value) { return u32(static_cast<DWORD>(key.size())).raw(key).u32(value); }
  // The 1 marks the text as UTF-16, and the length after it counts bytes, hence twice the number
  // of characters.
  Bytes &text(const std::string &key, const std::u16string &value) {
    u32(static_cast<DWORD>(key.size())).raw(key).u8(1).u32(static_cast<DWORD>(value.size() * 2));
    for (char16_t c : value) u8(static_cast<BYTE>(c)).u8(static_cast<BYTE>(c >> 8));
    return *this;
  }
};

// Magic (4), next name (28) and four 32-bit fields (16) make the 48 bytes at which the records
// start. The name is padded with zeros; an empty one marks the last segment. The final field
// carries the complete flag.
std::string Header(const std::string &next, DWORD number, bool complete) {
  Bytes h;
  h.raw(std::string("PDL\x1A", 4));
  std::string name = next;
  name.resize(28, '\0');
  h.raw(name).u32(48).u32(7).u32(number).u32(complete ? 1 : 0);
  return h.b;
}

// Type 1 is followed by the four group counts, each 1 here, so the entries must come in the order
// flag, integer, size, string. The name mixes Cyrillic letters and quotes, which shows that both
// bytes of a character survive.
std::string Ticket() {
  Bytes t;
  t.u8(1).u8(1).u8(1).u8(1).u8(1);
  t.entry("Banner", 0).entry("PaperSize", 1).entry("WidthInUnits", 85000).text("DocumentName", u"Отчёт \"Q3\"");
  return t.b;
}

// The counts 0, 1, 0, 0 announce a single integer entry.
std::string PageRecord(DWORD paper) {
  Bytes p;
  p.u8(3).u8(0).u8(1).u8(0).u8(0).entry("PaperSize", paper);
  return p.b;
}

// A type byte and four zero counts. The length is passed explicitly because the string would
// otherwise end at its first zero byte.
std::string EndPage() { return std::string("\x04\0\0\0\0", 5); }
std::string EndDoc() { return std::string("\x02\0\0\0\0", 5); }

// A line from (x1, y1) to (x2, y2) without clip or brush.
std::string Line(int x1, int y1, int x2, int y2) {
  // Tag 32, five integers and two absent operands. With no clip operand, the page's box can come
  // only from the four coordinates.
  Bytes l;
  l.u8(32).u8(5).u8(2).u32(x1).u32(y1).u32(x2).u32(y2).u32(13).u8('0').u8('0');
  return l.b;
}

// A paint record placed by one clip rectangle, with a solid colour.
std::string Paint(int left, int top, int right, int bottom) {
  Bytes p;
  // Tag 34 with three integers, none of which the reader takes as a place.
  p.u8(34).u8(3).u8(2).u32(0).u32(0).u32(0x0D0D);
  // The clip operand's length of 12 covers the rectangle count (4) and one rectangle of four
  // 16-bit values (8).
  p.u8(']').u32(12).u32(1).i16(left).i16(top).i16(right).i16(bottom);
  // An operand the reader does not interpret. It has to skip it by its length and still include it
  // in the page's checksum.
  p.u8('C').u32(4).u32(0x0000FF);
  return p.b;
}

// Puts segments into the test machine's file system, which the engine's own Windows calls then
// read. Path gives the wide name for those calls.
class EngineTest : public ::testing::Test {
 protected:
  std::u16string Path(const char16_t *name) { return std::u16string(u"C:\\WINNT\\TEMP\\") + name; }
  void Write(const char16_t *name, const std::string &content) {
    // Copies each character into one byte, which suffices for the plain ASCII names used here.
    std::string narrow(name, name + std::char_traits<char16_t>::length(name));
    machine_.WriteFile("C:\\WINNT\\TEMP\\" + narrow, content);
  }
  bool Exists(const char16_t *name) { return GetFileAttributesW(Path(name).c_str()) != INVALID_FILE_ATTRIBUTES; }

  quiv::testing::TestMachine machine_;
};

// Keeps copies of the ticket and the pages, so that they can be checked after ReadJob has
// returned.
class Collector : public JobSink {
 public:
  bool Ticket(const std::vector<Entry> &ticket) override {
    ticket_ = ticket;
    return true;
  }
  bool Page(const PageSummary &page) override {
    pages_.push_back(page);
    // With stopAfter_ at 0 reading goes on to the end; otherwise the page that brings the count to
    // stopAfter_ is still kept and then stops the read.
    return stopAfter_ == 0 || pages_.size() < stopAfter_;
  }
  std::vector<Entry> ticket_;
  std::vector<PageSummary> pages_;
  size_t stopAfter_ = 0;
};

// The job is split between two pages, so the reader must follow the name in the first header to
// find page 2 and the end record.
TEST_F(EngineTest, ReadsAChainOfSegmentsAndDeletesThemOnceRead) {
  Write(u"KV000000.IDX",
        Header("KV000001.PDL", 0, true) + Ticket() + PageRecord(1) + Line(10, 20, 300, 40) + Paint(5, 50, 200, 400) + EndPage());
  Write(u"KV000001.PDL", Header("", 1, true) + PageRecord(9) + EndPage() + EndDoc());
  SegmentChain chain(Path(u"KV000000.IDX"), 1000);
  ASSERT_TRUE(chain.Open());
  Collector sink;
  EXPECT_EQ(ReadResult::Done, ReadJob(chain, sink));
  ASSERT_EQ(4u, sink.ticket_.size());
  EXPECT_EQ(u"Отчёт \"Q3\"", sink.ticket_[3].text);
  ASSERT_EQ(2u, sink.pages_.size());
  const PageSummary &first = sink.pages_[0];
  EXPECT_EQ(2u, first.records);
  ASSERT_TRUE(first.hasBox);
  // The line gives 10, 20, 300, 40 and the paint's clip 5, 50, 200, 400. The smaller left and top
  // and the larger right and bottom make 5, 20, 300, 400.
  EXPECT_EQ((std::vector<LONG>{5, 20, 300, 400}), std::vector<LONG>(first.box, first.box + 4));
  std::string drawn = Line(10, 20, 300, 40) + Paint(5, 50, 200, 400);
  // The sum covers the drawing records whole, tags included, but neither the page record nor the
  // end-of-page record.
  EXPECT_EQ(Crc32(0, drawn.data(), drawn.size()), first.crc);
  EXPECT_EQ(9u, EntryValue(sink.pages_[1].settings, "PaperSize", 0));
  // Page 2 draws nothing, so a count or box left over from page 1 would show here.
  EXPECT_EQ(0u, sink.pages_[1].records);
  EXPECT_FALSE(sink.pages_[1].hasBox);
  // The IDX segment stays until the job is done, keeping its names taken.
  EXPECT_TRUE(Exists(u"KV000000.IDX"));
  chain.DeleteRead();
  EXPECT_FALSE(Exists(u"KV000000.IDX"));
  EXPECT_FALSE(Exists(u"KV000001.PDL"));
}

// A second thread plays the writer while the reader polls the same files.
TEST_F(EngineTest, FollowsAChainThatGrowsWhileItReads) {
  // The writer's order: a segment's header first with the flag clear, its
  // records, then the header again with the next name and the flag.
  std::string idx = Ticket() + PageRecord(1) + Line(1, 2, 3, 4) + EndPage();
  std::string pdl = PageRecord(5) + Line(7, 8, 9, 10) + EndPage() + EndDoc();
  Write(u"KV000000.IDX", Header("", 0, false));
  std::thread writer([&] {
    auto append = [&](const char16_t *name, const std::string &part) {
      HANDLE f =
          CreateFileW(Path(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      // OPEN_ALWAYS keeps existing content and starts at offset 0, so the pointer is moved to the
      // end before writing.
      SetFilePointer(f, 0, nullptr, FILE_END);
      DWORD n = 0;
      WriteFile(f, part.data(), static_cast<DWORD>(part.size()), &n, nullptr);
      CloseHandle(f);
    };
    auto rewriteHeader = [&](const char16_t *name, const std::string &header) {
      HANDLE f =
          CreateFileW(Path(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      DWORD n = 0;
      // Written from offset 0, the 48 bytes replace the old header exactly and leave the records
      // behind it alone.
      WriteFile(f, header.data(), static_cast<DWORD>(header.size()), &n, nullptr);
      CloseHandle(f);
    };
    // Pieces of 7 bytes cut across integers and keys, so single reads have to wait for their
    // remaining bytes.
    for (size_t at = 0; at < idx.size(); at += 7) {
      append(u"KV000000.IDX", idx.substr(at, 7));
      Sleep(1);
    }
    // The second segment must exist before the first header names it, since the reader takes a
    // missing next segment for damage. The 10 bytes end after the first letter of the page
    // record's key.
    append(u"KV000001.PDL", Header("", 1, false) + pdl.substr(0, 10));
    rewriteHeader(u"KV000000.IDX", Header("KV000001.PDL", 0, true));
    Sleep(20);
    append(u"KV000001.PDL", pdl.substr(10));
    // The flag is set only after all records are in the file, the order the reader relies on when
    // it sees a complete segment.
    rewriteHeader(u"KV000001.PDL", Header("", 1, true));
  });
  SegmentChain chain(Path(u"KV000000.IDX"), 5000);
  ASSERT_TRUE(chain.Open());
  Collector sink;
  EXPECT_EQ(ReadResult::Done, ReadJob(chain, sink));
  writer.join();
  ASSERT_EQ(2u, sink.pages_.size());
  // 3 is the right end of the line in the first segment, 10 the bottom of the one in the second,
  // so both pages arrived with their own drawing.
  EXPECT_EQ(3, sink.pages_[0].box[2]);
  EXPECT_EQ(10, sink.pages_[1].box[3]);
}

// Covers the ways a read ends without Done. The first case waits out the 50 ms idle limit; the
// others fail on the content or on a header marked complete.
TEST_F(EngineTest, AChainThatStopsGrowingOrIsDamagedEndsTheRead) {
  struct Case {
    const char *what;
    std::string idx;
    ReadResult expected;
  } cases[] = {
      {"writer gone before the end", Header("", 0, false) + Ticket() + PageRecord(1), ReadResult::WriterGone},
      {"complete chain without the end record", Header("", 0, true) + Ticket() + PageRecord(1) + EndPage(), ReadResult::Damaged},
      {"unknown record", Header("", 0, true) + Ticket() + std::string("\x63", 1), ReadResult::Damaged},
      {"drawing outside a page", Header("", 0, true) + Ticket() + Line(0, 0, 1, 1), ReadResult::Damaged},
      {"next segment missing", Header("KV000009.PDL", 0, true) + Ticket(), ReadResult::Damaged},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Write(u"KV000000.IDX", c.idx);
    SegmentChain chain(Path(u"KV000000.IDX"), 50);
    ASSERT_TRUE(chain.Open());
    Collector sink;
    EXPECT_EQ(c.expected, ReadJob(chain, sink));
  }
  // A segment deleted under the reader ends the read at once.
  Write(u"KV000000.IDX", Header("", 0, false) + Ticket());
  // The idle limit is a minute, so finishing in under five seconds shows that the deletion, not
  // the limit, ended the wait.
  SegmentChain chain(Path(u"KV000000.IDX"), 60000);
  ASSERT_TRUE(chain.Open());
  std::thread remover([&] {
    Sleep(20);
    DeleteFileW(Path(u"KV000000.IDX").c_str());
  });
  Collector sink;
  DWORD start = GetTickCount();
  EXPECT_EQ(ReadResult::WriterGone, ReadJob(chain, sink));
  EXPECT_LT(GetTickCount() - start, 5000u);
  remover.join();
  // So does the engine's own reason to stop.
  Write(u"KV000000.IDX", Header("", 0, false) + Ticket());
  SegmentChain told(Path(u"KV000000.IDX"), 60000);
  ASSERT_TRUE(told.Open());
  int asked = 0;
  // Two checks let the wait go on and the third ends it. ReadJob reports WriterGone, and only
  // Stopped() tells this apart from a writer that went away.
  told.SetStopCheck([&] { return ++asked == 3; });
  EXPECT_EQ(ReadResult::WriterGone, ReadJob(told, sink));
  EXPECT_TRUE(told.Stopped());
  SegmentChain missing(Path(u"KV00F000.IDX"), 50);
  EXPECT_FALSE(missing.Open());
}

// Compares the exact text. Integers print signed, sizes are divided by 10000 with four decimals
// (85000 gives 8.5000), and in strings the quote, the CR and the LF each become an apostrophe. The
// job name is taken from DocumentName.
TEST_F(EngineTest, TheJobCarriesTheTicketAndOneBlockPerPage) {
  std::vector<Entry> ticket = {{Entry::Flag, "Banner", 1, {}},
                               {Entry::Integer, "Quality", static_cast<DWORD>(-3), {}},
                               {Entry::Size, "WidthInUnits", 85000, {}},
                               {Entry::String, "DocumentName", 0, u"Q\"3\r\n"}};
  // The literal is split before the E because \x would otherwise take it as a further hex digit.
  EXPECT_EQ(
      "\x1B%-12345X@PJL JOB NAME=\"Q'3''\"\r\n"
      "@PJL COMMENT TL460ENG FORMAT=1\r\n"
      "@PJL SET TICKET.Banner=1\r\n"
      "@PJL SET TICKET.Quality=-3\r\n"
      "@PJL SET TICKET.WidthInUnits=8.5000\r\n"
      "@PJL SET TICKET.DocumentName=\"Q'3''\"\r\n"
      "@PJL ENTER LANGUAGE=PCL\r\n\x1B"
      "E",
      JobHeader(ticket));
  PageSummary page;
  page.number = 2;
  page.settings = {{Entry::Integer, "PaperSize", 9, {}}, {Entry::Size, "HeightInUnits", 2970000, {}}};
  page.records = 3;
  page.hasBox = true;
  page.box[0] = -5, page.box[1] = 0, page.box[2] = 4800, page.box[3] = 6600;
  page.crc = 0xAB;
  // A size of 2970000 prints as 297.0000, negative box values keep their sign, and the checksum is
  // padded to eight hex digits.
  EXPECT_EQ("PAGE 2 PaperSize=9 HeightInUnits=297.0000 RECORDS=3 BOX=-5,0,4800,6600 CRC32=000000AB\r\n\f", PageBlock(page));
  page.hasBox = false;
  EXPECT_EQ("PAGE 2 PaperSize=9 HeightInUnits=297.0000 RECORDS=3 BOX=NONE CRC32=000000AB\r\n\f", PageBlock(page));
  EXPECT_EQ(
      "\x1B"
      "E\x1B%-12345X@PJL COMMENT PAGES=2\r\n@PJL EOJ NAME=\"Q'3''\"\r\n\x1B%-12345X",
      JobFooter(ticket, 2));
}

// The path cases come first: an extension is cut, a dot in a folder name is not, and the event
// name is upper-cased.
TEST_F(EngineTest, ReturnFilesEndAtEachPagePacketButTheFirst) {
  EXPECT_EQ(u"C:\\WINNT\\TEMP\\KV001000", ReturnBase(u"C:\\WINNT\\TEMP\\KV001000.IDX"));
  EXPECT_EQ(u"C:\\A.B\\KV", ReturnBase(u"C:\\A.B\\KV"));
  EXPECT_EQ(u"KV001000.PDL", FlowEventName(u"C:\\WINNT\\TEMP\\kv001000"));
  {
    FileOut out(Path(u"KV000000"));
    // The job header's 'P' is the first one, so page 1 joins it in file 000. Page 2 then fills 001
    // by itself, and the footer stays open in 002 until 'T' ends it.
    ASSERT_TRUE(SendData(out, 'P', "header", 4));  // 'D' "head", 'P' "er"
    ASSERT_TRUE(SendData(out, 'P', "page 1", 63));
    ASSERT_TRUE(SendData(out, 'P', "page 2", 63));
    ASSERT_TRUE(SendData(out, 'D', "footer", 63));
    DWORD zero = 0;
    ASSERT_TRUE(out.Send('T', &zero, 4));
  }
  auto packet = [](char tag, const std::string &payload) {
    return Bytes().u8(tag).u32(static_cast<DWORD>(payload.size())).raw(payload).b;
  };
  EXPECT_EQ(packet('D', "head") + packet('P', "er") + packet('P', "page 1"), machine_.ReadFile("C:\\WINNT\\TEMP\\KV000000.000"));
  EXPECT_EQ(packet('P', "page 2"), machine_.ReadFile("C:\\WINNT\\TEMP\\KV000000.001"));
  EXPECT_EQ(packet('D', "footer") + packet('T', std::string(4, '\0')), machine_.ReadFile("C:\\WINNT\\TEMP\\KV000000.002"));
}

}  // namespace
