// The print engine's view of a job's spool segments: the IDX segment and
// the PDL segments its headers name, read in order while the spooler-side
// DLL is still writing them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace tl460eng {

class SegmentChain {
 public:
  // idxPath: the job's first segment. idleLimitMs: how long a segment may
  // stay without growing before the writer is taken to be gone.
  SegmentChain(std::u16string idxPath, DWORD idleLimitMs);
  ~SegmentChain();
  SegmentChain(const SegmentChain &) = delete;
  SegmentChain &operator=(const SegmentChain &) = delete;

  // Opens the first segment; false when it does not exist.
  bool Open();
  // The next size bytes of the job, waiting for the writer as needed.
  // False at the end of the chain, on a damaged header, when the writer
  // stopped writing (nothing new for the idle limit) or when the segment
  // being read was deleted (the job failed or was cancelled).
  bool Read(void *out, size_t size);
  // Why Read failed: the last segment was read to its end, or a header
  // was damaged or named a segment that does not exist.
  bool AtEnd() const { return atEnd_; }
  bool Damaged() const { return damaged_; }
  // Asked while waiting for the writer: true stops the read (Stopped()).
  void SetStopCheck(std::function<bool()> stop) { stop_ = std::move(stop); }
  bool Stopped() const { return stopped_; }
  // Deletes the segments read so far and the one open now (the IDX
  // segment last). Finished PDL segments are deleted as reading moves on;
  // the IDX segment is kept to the end, so that its base number, and with
  // it the names of the job's segments, stay reserved.
  void DeleteRead();

 private:
  bool ReadHeader(BYTE *header);
  bool NextSegment();

  std::u16string folder_, idxPath_, path_;
  DWORD idleLimitMs_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  uint64_t position_ = 0;
  bool atEnd_ = false;
  bool damaged_ = false;
  bool stopped_ = false;
  std::function<bool()> stop_;
};

// Deletes a file that its writer may be about to close.
void DeleteSoon(const std::u16string &path);

}  // namespace tl460eng
