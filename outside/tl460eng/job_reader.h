// The records of a job's segment chain, as the engine sees them: the job
// ticket once, then one summary per page.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "segment_chain.h"

namespace tl460eng {

// A typed record's entry: a flag, integer or size (times 10000) with its
// value, or a string.
struct Entry {
  enum Kind { Flag, Integer, Size, String } kind;
  std::string key;
  DWORD value = 0;
  std::u16string text;
};

// What the engine prints for a page: the page record's entries, the count
// of drawing records, the box they cover and a CRC-32 of their bytes.
struct PageSummary {
  DWORD number = 0;
  std::vector<Entry> settings;
  DWORD records = 0;
  bool hasBox = false;
  LONG box[4] = {};  // left, top, right, bottom
  uint32_t crc = 0;
};

class JobSink {
 public:
  virtual ~JobSink() = default;
  // Each returns false to stop reading.
  virtual bool Ticket(const std::vector<Entry> &ticket) = 0;
  virtual bool Page(const PageSummary &page) = 0;
};

enum class ReadResult {
  Done,        // the end-of-document record was read
  Stopped,     // the sink stopped
  Damaged,     // a record the engine does not know, or a chain that ends early
  WriterGone,  // the chain stopped growing before the job ended
};

ReadResult ReadJob(SegmentChain &chain, JobSink &sink);

// CRC-32 (the polynomial of zip files), continued from crc.
uint32_t Crc32(uint32_t crc, const void *data, size_t size);

// The value of a ticket entry by key; fallback when the ticket lacks it.
DWORD EntryValue(const std::vector<Entry> &entries, const char *key, DWORD fallback);

}  // namespace tl460eng
