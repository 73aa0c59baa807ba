// Drawing records as drawrec writes them, and a reader of spool segments
// written apart from the previewer's.
#include "spool_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "spoolside.h"

namespace spooltest {

// Builds the byte streams the tests write and reads the resulting segment files back. Parts become
// writes in GroupWrites, and Job sends those to the DrvSpl entries. Job::Finish then ends the
// document and passes each segment file through ReadHostFile and ParseSegment, keeping the drawing
// records of the first segment for Drawing. The files must be read before Job::Close, which may
// delete them.
Bytes TypeWord(DWORD type) { return Of(type); }

// Neighbouring records without a surface share one write. A surface record first flushes them,
// then goes out alone, followed by its bits in chunks. A blt and a surface of 262145 bytes thus
// make four writes.
std::vector<Bytes> GroupWrites(std::vector<Part> parts) {
  std::vector<Bytes> writes;
  Bytes pending;
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    Part &part = parts[i];
    if (!part.surface) {
      pending.insert(pending.end(), part.record.begin(), part.record.end());
      continue;
    }
    if (!pending.empty()) writes.push_back(std::move(pending));
    // A moved-from vector has no promised content, so it is emptied before it is used again.
    pending.clear();
    // The chunks are bare bits without a type word, so the end bit of a closing surface has to go
    // on its record.
    writes.push_back(last ? Ending(part.record) : part.record);
    for (size_t at = 0; at < part.bits.size(); at += drawrec::kSurfaceChunkSize)
      writes.emplace_back(part.bits.begin() + at,
                          part.bits.begin() + std::min<size_t>(part.bits.size(), at + drawrec::kSurfaceChunkSize));
  }
  // Reached with data only if the last part is not a surface, so the end bit is set once per
  // group.
  if (!pending.empty()) writes.push_back(Ending(pending));
  return writes;
}

Bytes ClipBytes(const std::vector<RECTL> &rects) {
  // The size is 17 bytes of head and 16 per rectangle: 33 for one.
  drawrec::ClipRecord head{drawrec::REC_CLIP, 7, 1, static_cast<uint32_t>(17 + 16 * rects.size()),
                           static_cast<uint32_t>(rects.size())};
  Bytes out = Of(head);
  for (const RECTL &r : rects) Put(out, r);
  return out;
}

Bytes PathBytes(const std::vector<std::pair<POINTL, POINTL>> &lines) {
  // The size is 12 bytes of head and 24 per line: 60 for two lines.
  drawrec::PathRecord head{drawrec::REC_PATH, static_cast<uint32_t>(lines.size()), static_cast<uint32_t>(12 + 24 * lines.size())};
  Bytes out = Of(head);
  for (const auto &[from, to] : lines) Put(out, drawrec::ClipLineEntry{from.x, from.y, to.x, to.y, 0, 0});
  return out;
}

Bytes LineAttrsBytes(DWORD flags, const std::vector<DWORD> &styles) {
  Bytes out = Of(drawrec::LineAttrsRecord{drawrec::REC_LINEATTRS, flags, static_cast<uint32_t>(styles.size()), 0});
  for (DWORD s : styles) Put(out, s);
  // Without styles one zero entry still follows the head, while the count in the head stays 0.
  if (styles.empty()) Put(out, DWORD{0});
  return out;
}

Bytes SurfaceBytes(DWORD format, DWORD width, DWORD height, DWORD stride, DWORD bitsSize, const std::vector<DWORD> &palette,
                   WORD layout16, WORD flags) {
  drawrec::SurfaceRecord head{};
  head.type = drawrec::REC_SURFACE;
  head.width = width;
  head.height = height;
  head.bitsSize = bitsSize;
  head.stride = stride;
  head.uniq = 99;
  head.format = format;
  head.layout16 = layout16;
  head.flags = flags;
  head.paletteCount = static_cast<uint16_t>(palette.size());
  // Rounds up, so 262144 bytes give 1 chunk, 262145 give 2 and no bits give 0.
  head.chunkCount = (bitsSize + drawrec::kSurfaceChunkSize - 1) / drawrec::kSurfaceChunkSize;
  Bytes out = Of(head);
  for (DWORD e : palette) Put(out, e);
  while (out.size() < drawrec::kSurfaceMinSize) out.push_back(0);
  // Holds the head, the palette and zero padding up to the smallest record size; the bits are sent
  // separately.
  return out;
}

Bytes StartDocBytes(const DriverDevMode &dm, DWORD continuation) {
  drawrec::StartDocRecord r{};
  // Sets the end bit itself, so callers send the result without Ending.
  r.type = drawrec::REC_STARTDOC | drawrec::kGroupEnd;
  memcpy(r.devmode, &dm, sizeof dm);
  r.continuation = continuation;
  return Of(r);
}

DriverDevMode PageDevMode(WORD left, WORD top) {
  DriverDevMode dm = {};
  dm.dm.dmSize = sizeof(DEVMODEW);
  dm.dm.dmDriverExtra = DRIVER_EXTRA_SIZE;
  dm.dm.dmPaperSize = DMPAPER_A4;
  dm.PrintableLeft = left;
  dm.PrintableTop = top;
  dm.HorzRes = dm.VertRes = 300;
  return dm;
}

Bytes ReadHostFile(LPCWSTR path) {
  Bytes out;
  // Sharing for writing lets a segment be read while its writer still has it open.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  // A file that cannot be opened gives no bytes, which ParseSegment then turns away as shorter
  // than a header.
  if (file == INVALID_HANDLE_VALUE) return out;
  BYTE chunk[65536];
  for (DWORD got = 0; ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got;) out.insert(out.end(), chunk, chunk + got);
  CloseHandle(file);
  return out;
}

std::string TempFolder() {
  WCHAR folder[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, folder);
  // The count leaves out the terminator. The path ends in a backslash, so callers append a file
  // name directly.
  return std::string(folder, folder + n);
}

namespace {

// A cursor over bytes it does not own. Once a read does not fit, ok stays false and later reads
// return zero or nothing without moving.
struct Reader {
  const Bytes &b;
  size_t at;
  bool ok = true;
  bool Need(size_t n) {
    // at never passes the end of the buffer, so the subtraction cannot wrap.
    ok = ok && b.size() - at >= n;
    return ok;
  }
  BYTE Byte() { return Need(1) ? b[at++] : 0; }
  DWORD Word() {
    if (!Need(4)) return 0;
    DWORD v = U32At(b, at);
    at += 4;
    return v;
  }
  Bytes Take(size_t n) {
    if (!Need(n)) return {};
    Bytes out(b.begin() + at, b.begin() + at + n);
    at += n;
    return out;
  }
};

}  // namespace

Segment ParseSegment(const Bytes &file) {
  Segment s;
  if (file.size() < pdl::kHeaderSize || memcmp(file.data(), pdl::kMagic, 4) != 0) return s;
  // The name starts behind the four magic bytes and ends at a zero or when its field is full.
  for (size_t i = 0; i < pdl::kNextNameSize && file[4 + i]; ++i) s.nextName += char(file[4 + i]);
  s.segmentNumber = U32At(file, pdl::kSegmentNumberOffset);
  s.flags = U32At(file, pdl::kFlagsOffset);
  Reader r{file, pdl::kHeaderSize};
  while (r.ok && r.at < file.size()) {
    Record rec{};
    rec.tag = r.Byte();
    if (rec.tag >= pdl::PDL_JOB && rec.tag <= pdl::PDL_ENDPAGE) {
      for (BYTE &c : rec.counts) c = r.Byte();
      // Four groups of keyed entries follow the counts. The first three hold a four-byte value per
      // key, kept in ints; the fourth holds a tag and text.
      for (int group = 0; group < 4; ++group)
        for (int i = 0; i < rec.counts[group]; ++i) {
          Operand entry{};
          entry.data = r.Take(r.Word());  // the key
          if (group == 3) {
            entry.tag = r.Byte();
            Bytes text = r.Take(r.Word());
            // Key and text are joined as key=text, so a test can compare a single operand.
            entry.data.push_back('=');
            entry.data.insert(entry.data.end(), text.begin(), text.end());
          } else {
            rec.ints.push_back(r.Word());
          }
          rec.operands.push_back(entry);
        }
    } else if (rec.tag >= pdl::PDL_LINE && rec.tag <= pdl::PDL_STRETCHBLT) {
      const BYTE n = r.Byte(), m = r.Byte();
      for (int i = 0; i < n; ++i) rec.ints.push_back(r.Word());
      for (int i = 0; i < m; ++i) {
        Operand op{r.Byte(), {}};
        // An absent operand is its tag alone; reading a length here would swallow the next
        // operand.
        if (op.tag != pdl::kAbsent) op.data = r.Take(r.Word());
        rec.operands.push_back(op);
      }
    } else {
      // The length of an unknown record cannot be known, so there is no way to skip it and parsing
      // stops.
      r.ok = false;
    }
    // A record cut off by the end of the file is left out, while those before it are kept.
    if (r.ok) s.records.push_back(rec);
  }
  s.parsed = r.ok;
  return s;
}

Job::Job(HANDLE printer) : handle_(DrvSplStartDoc(printer, 1)) {}

Job::~Job() { Close(); }

BOOL Job::Write(const Bytes &bytes, DWORD *written) {
  // A count that no real write here would give, so a call that leaves it unset is noticed.
  DWORD count = 0xDEAD;
  BOOL ok = DrvSplWritePrinter(handle_, const_cast<BYTE *>(bytes.data()), static_cast<DWORD>(bytes.size()), &count);
  if (written) *written = count;
  return ok;
}

BOOL Job::Send(const std::vector<Part> &parts, DWORD *lastWritten) {
  BOOL all = TRUE;
  // Write stands left of &&, so the remaining writes are sent even after one has failed, and
  // lastWritten belongs to the final one.
  for (const Bytes &write : GroupWrites(parts)) all = Write(write, lastWritten) && all;
  return all;
}

void Job::BeginPage(const DriverDevMode &dm) {
  ASSERT_TRUE(Write(StartDocBytes(dm)));
  ASSERT_TRUE(Write(Ending(TypeWord(drawrec::REC_STARTPAGE))));
}

std::vector<Segment> Job::Finish() {
  DrvSplEndPage(handle_);
  DrvSplEndDoc(handle_);
  finished_ = true;
  segments_.clear();
  drawing_.clear();
  // A job may have lost its writer; it then yields no segments.
  if (Context()->pWriter)
    for (const std::u16string &path : Context()->pWriter->Segments())
      segments_.push_back(ParseSegment(ReadHostFile(path.c_str())));
  if (!segments_.empty())
    for (const Record &r : segments_[0].records)
      if (r.tag >= pdl::PDL_LINE) drawing_.push_back(r);
  return segments_;
}

const std::vector<Record> &Job::Drawing() {
  // The first call ends the document, so anything written afterwards does not appear in the
  // result.
  if (!finished_) Finish();
  return drawing_;
}

void Job::Close() {
  if (handle_) DrvSplClose(handle_);
  // Cleared so that the destructor does not close the job a second time after an explicit Close.
  handle_ = nullptr;
}

}  // namespace spooltest
