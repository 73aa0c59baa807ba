// Test support for spoolside: drawing records built as drawrec writes
// them, a job driven through the DrvSpl entries, and a reader of the spool
// segments it leaves.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw_records.h"
#include "driver_devmode.h"
#include "job_context.h"
#include "pdl_format.h"
#include "test_machine.h"

namespace spooltest {

using Bytes = std::vector<BYTE>;

template <class T>
void Put(Bytes &out, const T &value) {
  const BYTE *p = reinterpret_cast<const BYTE *>(&value);
  out.insert(out.end(), p, p + sizeof value);
}
template <class T>
Bytes Of(const T &value) {
  Bytes out;
  Put(out, value);
  return out;
}
inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// The first word with the group-end bit.
inline Bytes Ending(Bytes record) {
  record[3] |= 0x80;
  return record;
}
inline DWORD U32At(const Bytes &bytes, size_t at) {
  DWORD v;
  memcpy(&v, bytes.data() + at, 4);
  return v;
}

// A REC_CLIP record of the rectangles.
Bytes ClipBytes(const std::vector<RECTL> &rects);
// A REC_PATH record of lines without runs.
Bytes PathBytes(const std::vector<std::pair<POINTL, POINTL>> &lines);
Bytes LineAttrsBytes(DWORD flags, const std::vector<DWORD> &styles);
// A REC_SURFACE record announcing bits of the given size.
Bytes SurfaceBytes(DWORD format, DWORD width, DWORD height, DWORD stride, DWORD bitsSize, const std::vector<DWORD> &palette = {},
                   WORD layout16 = 0, WORD flags = 0);
Bytes StartDocBytes(const DriverDevMode &dm, DWORD continuation = 0);
Bytes TypeWord(DWORD type);

// One record of a group, with the bits that follow a surface record.
struct Part {
  Bytes record;
  Bytes bits;
  bool surface = false;
};
inline Part Rec(Bytes record) { return {std::move(record), {}, false}; }
inline Part Surf(Bytes record, Bytes bits) { return {std::move(record), std::move(bits), true}; }
// The writes drawrec makes of a group: records gathered in one write, a
// surface record alone followed by its bits in chunks, the group-end bit
// on the last write's first record.
std::vector<Bytes> GroupWrites(std::vector<Part> parts);

// A driver DEVMODE with the printable area's offset.
DriverDevMode PageDevMode(WORD left, WORD top);

// One record of a segment as the reader finds it.
struct Operand {
  BYTE tag;
  Bytes data;
};
struct Record {
  BYTE tag;
  BYTE counts[4];           // typed records
  std::vector<DWORD> ints;  // drawing records
  std::vector<Operand> operands;
};
struct Segment {
  std::string nextName;
  DWORD segmentNumber = 0;
  DWORD flags = 0;
  std::vector<Record> records;
  bool parsed = false;  // the whole file was records
};
Bytes ReadHostFile(LPCWSTR path);
// The temporary folder (with its trailing backslash), narrow.
std::string TempFolder();
Segment ParseSegment(const Bytes &file);

// A job driven through the entries in this process, with the spooler's
// printer handle given (none by default).
class Job {
 public:
  explicit Job(HANDLE printer = nullptr);
  ~Job();
  JOB_CONTEXT *Context() const { return static_cast<JOB_CONTEXT *>(handle_); }
  HANDLE Handle() const { return handle_; }
  // One write: its result and the written count.
  BOOL Write(const Bytes &bytes, DWORD *written = nullptr);
  // Every write of a group; TRUE when all succeeded.
  BOOL Send(const std::vector<Part> &parts, DWORD *lastWritten = nullptr);
  // A document with its page offset and an open page.
  void BeginPage(const DriverDevMode &dm);
  // Ends the page and the document and reads every segment.
  std::vector<Segment> Finish();
  // The drawing records of the first segment (finishing the job first).
  const std::vector<Record> &Drawing();
  void Close();

 private:
  HANDLE handle_ = nullptr;
  bool finished_ = false;
  std::vector<Segment> segments_;
  std::vector<Record> drawing_;
};

// A fresh machine and a job whose page is open, its printable area offset
// by (left, top).
class OpenPageTest : public ::testing::Test {
 protected:
  explicit OpenPageTest(WORD left = 0, WORD top = 0) : left_(left), top_(top) {}
  void SetUp() override {
    ASSERT_NE(nullptr, job_.Handle());
    job_.BeginPage(PageDevMode(left_, top_));
  }

  quiv::testing::TestMachine machine_;
  Job job_;

 private:
  WORD left_, top_;
};

}  // namespace spooltest
