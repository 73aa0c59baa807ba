// Walks the records of a job: typed records (job, page, end of page, end of
// document) and the drawing records between them.
#include "job_reader.h"

#include <algorithm>
#include <array>

#include "pdl_format.h"

namespace tl460eng {

namespace {

using namespace pdl;
// Keys and texts longer than this are taken for damage.
constexpr DWORD kLongestKey = 1024;
// Both limits are checked before a string is sized, so a damaged length, which could be close to 4
// GB, fails the read instead of asking for that much memory.
constexpr DWORD kLongestText = 64 * 1024;

// Puts typed reads on top of the chain and keeps the checksum. The other reads all go through
// Bytes, so whatever is consumed between Resume and Pause is summed, skipped bytes included. The
// chain is borrowed and must outlive the reader.
class Reader {
 public:
  Reader(SegmentChain &chain) : chain_(chain) {}

  bool Bytes(void *out, size_t size) {
    if (!chain_.Read(out, size)) return false;
    if (summing_) crc_ = Crc32(crc_, out, size);
    return true;
  }
  bool Byte(BYTE *b) { return Bytes(b, 1); }
  // Assembled low byte first, so 01 02 00 00 gives 513. The top byte is cast before its shift
  // because a value such as 0x80 << 24 does not fit a signed int.
  bool U32(DWORD *v) {
    BYTE b[4];
    if (!Bytes(b, 4)) return false;
    *v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<DWORD>(b[3]) << 24);
    return true;
  }
  // Reads and drops the bytes in pieces of at most 64 KB, so that they still enter the running
  // sum.
  bool Skip(DWORD size) {
    std::array<BYTE, 64 * 1024> buffer;
    while (size > 0) {
      DWORD n = std::min<DWORD>(size, buffer.size());
      if (!Bytes(buffer.data(), n)) return false;
      size -= n;
    }
    return true;
  }

  // The running sum of the page's drawing records: resumed with a record's
  // first bytes, paused after its last.
  void Resume(const void *first, size_t size) {
    // The tag had to be read before it was known to start a drawing record, so it is added to the
    // sum by hand.
    crc_ = Crc32(crc_, first, size);
    summing_ = true;
  }
  uint32_t Pause() {
    summing_ = false;
    return crc_;
  }
  void ResetSum() { crc_ = 0; }

 private:
  SegmentChain &chain_;
  bool summing_ = false;
  uint32_t crc_ = 0;
};

// Reads four counts, then the groups in the fixed order flags, integers, sizes, strings. Counts of
// 1, 0, 2, 1 give one flag, two sizes and one string. On false the vector may already hold some
// entries.
bool ReadEntries(Reader &in, std::vector<Entry> *entries) {
  BYTE counts[4];
  if (!in.Bytes(counts, 4)) return false;
  const Entry::Kind kinds[4] = {Entry::Flag, Entry::Integer, Entry::Size, Entry::String};
  for (int group = 0; group < 4; ++group) {
    for (BYTE i = 0; i < counts[group]; ++i) {
      Entry e{kinds[group], {}, 0, {}};
      DWORD keyLength = 0;
      if (!in.U32(&keyLength) || keyLength > kLongestKey) return false;
      e.key.resize(keyLength);
      if (!in.Bytes(e.key.data(), keyLength)) return false;
      if (e.kind != Entry::String) {
        if (!in.U32(&e.value)) return false;
      } else {
        BYTE textKind = 0;
        DWORD bytes = 0;
        if (!in.Byte(&textKind) || !in.U32(&bytes) || bytes > kLongestText) return false;
        std::string raw(bytes, '\0');
        if (!in.Bytes(raw.data(), bytes)) return false;
        // UTF-16 text is stored low byte first, and an odd last byte is dropped. In any other kind
        // each byte becomes the character of the same number.
        if (textKind == kStringUtf16) {
          for (size_t k = 0; k + 1 < raw.size(); k += 2)
            e.text += static_cast<char16_t>(static_cast<BYTE>(raw[k]) | (static_cast<BYTE>(raw[k + 1]) << 8));
        } else {
          for (char c : raw) e.text += static_cast<char16_t>(static_cast<BYTE>(c));
        }
      }
      entries->push_back(std::move(e));
    }
  }
  return true;
}

// Corners may come in any order: a line from (300, 40) to (10, 20) becomes 10, 20, 300, 40. The
// first rectangle replaces the box outright, since its initial zeros would otherwise stretch it to
// the origin.
void Extend(PageSummary *page, LONG left, LONG top, LONG right, LONG bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (!page->hasBox) {
    page->box[0] = left, page->box[1] = top, page->box[2] = right, page->box[3] = bottom;
    page->hasBox = true;
    return;
  }
  page->box[0] = std::min(page->box[0], left);
  page->box[1] = std::min(page->box[1], top);
  page->box[2] = std::max(page->box[2], right);
  page->box[3] = std::max(page->box[3], bottom);
}

// One drawing record after its tag: integers, then operands. The box takes
// the line's end points and the blits' target rectangles; records without
// such a place (paint, path, text) count by their clip rectangles.
bool ReadDrawing(Reader &in, BYTE tag, PageSummary *page) {
  BYTE n = 0, m = 0;
  if (!in.Byte(&n) || !in.Byte(&m)) return false;
  std::vector<LONG> ints(n);
  for (BYTE i = 0; i < n; ++i) {
    DWORD v = 0;
    if (!in.U32(&v)) return false;
    ints[i] = static_cast<LONG>(v);
  }
  // Set once the integers have given a place; clip rectangles are then skipped and do not widen
  // the box.
  bool placed = false;
  if (tag == PDL_LINE && n >= 4) {
    Extend(page, ints[0], ints[1], ints[2], ints[3]);
    placed = true;
  } else if (tag == PDL_BITBLT && n >= 4) {
    Extend(page, ints[0], ints[1], ints[2], ints[3]);
    placed = true;
  } else if (tag == PDL_STRETCHBLT && n >= 6) {
    Extend(page, ints[2], ints[3], ints[4], ints[5]);
    placed = true;
  }
  for (BYTE i = 0; i < m; ++i) {
    BYTE operand = 0;
    if (!in.Byte(&operand)) return false;
    // An absent operand is its tag byte alone, with no length after it.
    if (operand == kAbsent) continue;
    DWORD length = 0;
    if (!in.U32(&length)) return false;
    if (operand != kClipOperand || placed || length < 4) {
      if (!in.Skip(length)) return false;
      continue;
    }
    DWORD count = 0;
    if (!in.U32(&count)) return false;
    DWORD left = length - 4;
    // Bounded by both the stated count and the operand's length, so the loop cannot run into the
    // next operand. With length 22 and count 3, left starts at 18: two rectangles are read and the
    // last 2 bytes are skipped below.
    for (DWORD r = 0; r < count && left >= 8; ++r, left -= 8) {
      BYTE b[8];
      if (!in.Bytes(b, 8)) return false;
      // The cast to int16_t keeps the sign: bytes FB FF give -5.
      auto i16 = [&](int k) { return static_cast<LONG>(static_cast<int16_t>(b[k] | (b[k + 1] << 8))); };
      Extend(page, i16(0), i16(2), i16(4), i16(6));
    }
    if (!in.Skip(left)) return false;
  }
  ++page->records;
  return true;
}

}  // namespace

uint32_t Crc32(uint32_t crc, const void *data, size_t size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  const BYTE *p = static_cast<const BYTE *>(data);
  // Complementing on entry and exit lets a sum be continued: summing a, then b from that result,
  // equals summing both in one call. The reader's piecewise reads depend on this.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// The first entry with the key wins; strings are passed over, even under the same key.
DWORD EntryValue(const std::vector<Entry> &entries, const char *key, DWORD fallback) {
  for (const Entry &e : entries)
    if (e.kind != Entry::String && e.key == key) return e.value;
  return fallback;
}

ReadResult ReadJob(SegmentChain &chain, JobSink &sink) {
  Reader in(chain);
  // Asks the chain why a read failed. A stop check that ended the wait sets neither state, so it
  // comes out as WriterGone too.
  auto broken = [&] { return chain.AtEnd() || chain.Damaged() ? ReadResult::Damaged : ReadResult::WriterGone; };
  PageSummary page;
  bool inPage = false;
  DWORD pages = 0;
  for (;;) {
    BYTE type = 0;
    if (!in.Byte(&type)) return broken();
    if (type >= PDL_LINE && type <= PDL_STRETCHBLT) {
      // Drawing records belong to a page; the checksum covers them whole.
      if (!inPage) return ReadResult::Damaged;
      in.Resume(&type, 1);
      bool ok = ReadDrawing(in, type, &page);
      page.crc = in.Pause();
      if (!ok) return broken();
      continue;
    }
    std::vector<Entry> entries;
    switch (type) {
      case PDL_JOB:
        if (!ReadEntries(in, &entries)) return broken();
        if (!sink.Ticket(entries)) return ReadResult::Stopped;
        break;
      case PDL_PAGE:
        if (!ReadEntries(in, &entries)) return broken();
        // Settings, count, box and sum all start afresh here; only the page number carries on,
        // from 1 and across segments.
        page = PageSummary();
        page.number = ++pages;
        page.settings = std::move(entries);
        in.ResetSum();
        inPage = true;
        break;
      case PDL_ENDPAGE:
        // The entries go unused but must be read to bring the chain to the next record.
        if (!ReadEntries(in, &entries)) return broken();
        if (!inPage) return ReadResult::Damaged;
        inPage = false;
        if (!sink.Page(page)) return ReadResult::Stopped;
        break;
      case PDL_ENDDOC:
        if (!ReadEntries(in, &entries)) return broken();
        return ReadResult::Done;
      default:
        return ReadResult::Damaged;
    }
  }
}

}  // namespace tl460eng
