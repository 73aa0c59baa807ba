// The previewer's segment reader: following a chain of segments, refusing
// bad headers and names, and waiting for a segment to be complete.
#include <windows.h>

#include <gtest/gtest.h>
#include <strsafe.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "owned_handle.h"
#include "pdl_format.h"
#include "segment_reader.h"
#include "test_machine.h"

namespace {

using quiv::testing::TestMachine;

// The defaults make a valid, complete header, and the order of the fields matters: a case names
// the leading ones and leaves the rest, so {"", 40} changes only the header size.
struct Header {
  std::string next;
  DWORD size = pdl::kHeaderSize;
  DWORD version = pdl::kFormatVersion;
  DWORD flags = pdl::kSegmentComplete;
  // The explicit length takes exactly the four bytes that Segment copies.
  std::string magic{"PDL\x1A", 4};
};

// A segment file: its 48-byte header, then the data.
std::string Segment(const Header &h, const std::string &data) {
  // Zero filling ends a short next name with a NUL and makes an empty one mark the end of the
  // chain.
  std::string bytes(pdl::kHeaderSize, '\0');
  std::memcpy(&bytes[0], h.magic.data(), 4);
  // Cuts a name longer than the field, so it cannot run into other parts of the header.
  std::memcpy(&bytes[pdl::kNextNameOffset], h.next.data(), std::min(h.next.size(), pdl::kNextNameSize));
  std::memcpy(&bytes[pdl::kHeaderSizeOffset], &h.size, 4);
  std::memcpy(&bytes[pdl::kVersionOffset], &h.version, 4);
  std::memcpy(&bytes[pdl::kFlagsOffset], &h.flags, 4);
  return bytes + data;
}

// Copies the data out, so the text can still be compared after the segment is unmapped.
std::string Data(const ReaderPosition &at) {
  return std::string(reinterpret_cast<const char *>(at.pbAt), size_t(at.pbEnd - at.pbAt));
}

bool Exists(LPCSTR path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

TEST(SegmentReaderTest, FollowsTheChainSegmentBySegment) {
  TestMachine machine;
  machine.WriteFile("C:\\TEMP\\KV001001.PDL", Segment({"KV001002.PDL"}, "page one"));
  machine.WriteFile("C:\\TEMP\\KV001002.PDL", Segment({""}, "page two"));
  SegmentList segments;
  ReaderPosition at;
  ASSERT_EQ(S_OK, segments.OpenSegment("C:\\TEMP\\KV001001.PDL", &at));
  EXPECT_EQ("page one", Data(at));
  EXPECT_EQ(pdl::kFormatVersion, segments.FormatVersion());
  EXPECT_TRUE(segments.KeepsFiles());

  // Opening the second segment checks its header, which needs a view for a moment; that view is
  // gone again when the call returns.
  ASSERT_EQ(S_OK, segments.EnsureSegment(1, TRUE, nullptr, FALSE));
  EXPECT_STREQ("C:\\TEMP\\KV001002.PDL", segments.Segment(1).szPath);
  EXPECT_EQ(nullptr, segments.Segment(1).pbView) << "mapped only when the decoder gets there";
  ASSERT_EQ(S_OK, segments.MapSegment(1, &at));
  EXPECT_EQ("page two", Data(at));

  // The second segment names no successor, so the chain ends here even though the next one is
  // required.
  EXPECT_EQ(STRSAFE_E_END_OF_FILE, segments.EnsureSegment(2, TRUE, nullptr, FALSE));
  // MapSegment never opens files; an index equal to the count of opened segments is already past
  // the end.
  EXPECT_EQ(STRSAFE_E_END_OF_FILE, segments.MapSegment(2, &at));
  EXPECT_EQ(E_FAIL, segments.MapSegment(-1, &at));
  EXPECT_EQ(E_FAIL, segments.EnsureSegment(-1, TRUE, nullptr, FALSE));

  segments.CloseSegments();
  EXPECT_EQ(0, segments.SegmentCount());
  EXPECT_TRUE(Exists("C:\\TEMP\\KV001001.PDL") && Exists("C:\\TEMP\\KV001002.PDL")) << "the previewer keeps the files";
}

TEST(SegmentReaderTest, RefusesBadHeadersAndNames) {
  struct Case {
    const char *what;
    Header header;
  };
  // Each case spoils one thing and leaves the complete flag set. Without the flag the open would
  // keep waiting and never reach the check that is meant.
  const Case cases[] = {
      {"version 5", {"", pdl::kHeaderSize, 5}},
      {"a header of 40 bytes", {"", 40}},
      {"no magic", {"", pdl::kHeaderSize, pdl::kFormatVersion, pdl::kSegmentComplete, "PDF\x1A"}},
      {"a next name with a folder", {"..\\KV1.PDL"}},
      {"a next name with a slash", {"a/KV1.PDL"}},
      {"a next name with a drive", {"D:KV1.PDL"}},
      {"a next name going up", {"..KV1.PDL"}},
      {"a next name too long for its entry", {"KV0010020000.PDL"}},
  };
  TestMachine machine;
  for (const Case &c : cases) {
    // The same path is written anew for each case and read by a fresh list, so nothing carries
    // over from the case before.
    machine.WriteFile("C:\\TEMP\\KV002000.IDX", Segment(c.header, "data"));
    SegmentList segments;
    ReaderPosition at;
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), segments.OpenSegment("C:\\TEMP\\KV002000.IDX", &at)) << c.what;
    // A refused segment is not added, so the list stays as if it had never been tried.
    EXPECT_EQ(0, segments.SegmentCount()) << c.what;
  }
  SegmentList segments;
  ReaderPosition at;
  // A missing first file fails at once with the system's own error; only a file that exists is
  // waited for.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), segments.OpenSegment("C:\\TEMP\\KV00F000.IDX", &at));
}

// Takes the next file through three states, missing, empty and complete, and asks the same list
// again each time: an end reported once is not final.
TEST(SegmentReaderTest, ANextSegmentNotWrittenYetEndsTheDocumentUnlessRequired) {
  TestMachine machine;
  machine.WriteFile("C:\\TEMP\\KV003000.IDX", Segment({"KV003001.PDL"}, "first"));
  SegmentList segments;
  ReaderPosition at;
  ASSERT_EQ(S_OK, segments.OpenSegment("C:\\TEMP\\KV003000.IDX", &at));
  EXPECT_EQ(STRSAFE_E_END_OF_FILE, segments.EnsureSegment(1, FALSE, nullptr, TRUE));
  // The failed open adds nothing, so the calls below can still reach the segment.
  EXPECT_EQ(E_FAIL, segments.EnsureSegment(1, TRUE, nullptr, TRUE)) << "required, it cannot be opened";
  machine.WriteFile("C:\\TEMP\\KV003001.PDL", "");
  EXPECT_EQ(STRSAFE_E_END_OF_FILE, segments.EnsureSegment(1, FALSE, nullptr, TRUE)) << "an empty file is not there yet";
  machine.WriteFile("C:\\TEMP\\KV003001.PDL", Segment({""}, "second"));
  // The file now has a size and a complete header, so the same call that reported the end opens
  // it.
  ASSERT_EQ(S_OK, segments.EnsureSegment(1, FALSE, nullptr, TRUE));
  EXPECT_NE(nullptr, segments.Segment(0).pbView) << "kept as asked";
  ASSERT_EQ(S_OK, segments.MapSegment(1, &at));
  EXPECT_EQ("second", Data(at));
}

// The writer still adding to a segment: the reader shows none of it until
// the header says complete, and a stop event ends the wait.
TEST(SegmentReaderTest, WaitsForTheCompleteFlagOrTheStopEvent) {
  TestMachine machine;
  Header growing{""};
  // The header is valid but for the flag, so the flag alone holds the reader back.
  growing.flags = 0;
  machine.WriteFile("C:\\TEMP\\KV004000.IDX", Segment(growing, "half a pa"));
  // Atomic because it is read while the thread runs. `hr` and `seen` are read only after the join
  // and need no such care.
  std::atomic<bool> done{false};
  HRESULT hr = E_PENDING;
  std::string seen;
  std::thread reader([&] {
    SegmentList segments;
    ReaderPosition at;
    hr = segments.OpenSegment("C:\\TEMP\\KV004000.IDX", &at);
    // Copied inside the thread, since the list unmaps the segment when the lambda ends.
    if (SUCCEEDED(hr)) seen = Data(at);
    done = true;
  });
  // Longer than two polls of 250 ms, so the size has already been seen unchanged and only the
  // missing flag can explain the wait.
  Sleep(700);
  EXPECT_FALSE(done) << "mapped before the segment was complete";
  // The new text changes the size, so the reader needs one more poll with the size unchanged
  // before it accepts the file.
  machine.WriteFile("C:\\TEMP\\KV004000.IDX", Segment({""}, "half a page, then the rest"));
  reader.join();
  EXPECT_EQ(S_OK, hr);
  EXPECT_EQ("half a page, then the rest", seen);

  machine.WriteFile("C:\\TEMP\\KV004001.IDX", Segment(growing, "never finished"));
  // A manual-reset event that starts unset; once set, it stays set for later waits too.
  quiv::testing::OwnedHandle stop(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  SegmentList segments;
  // Must come before the open, which blocks this thread until the segment is complete or the event
  // is set.
  segments.SetStopEvent(stop.get());
  // The event is set from a second thread because the open below holds this one. Without it the
  // wait would never end, as nobody completes this file.
  std::thread cancel([&] {
    Sleep(300);
    SetEvent(stop.get());
  });
  ReaderPosition at;
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_CANCELLED), segments.OpenSegment("C:\\TEMP\\KV004001.IDX", &at));
  // Joined before `stop` goes out of scope, so the thread cannot touch a closed handle.
  cancel.join();
}

}  // namespace
