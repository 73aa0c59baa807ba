// PdlWriter: writes one job's chain of spool segments (pdl_format.h). The
// writer buffers 32 KB, starts a new segment before a page that follows an
// ended one, and rewrites each segment's header when it is closed, with
// the complete flag and the next segment's name.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "pdl_format.h"

class PdlWriter {
 public:
  static constexpr DWORD kBufferSize = 32768;
  // Writes of more than this go straight to the file in multiples of it.
  static constexpr DWORD kDirectWriteUnit = 16384;

  PdlWriter();
  ~PdlWriter();
  PdlWriter(const PdlWriter &) = delete;
  PdlWriter &operator=(const PdlWriter &) = delete;

  // Creates the job's next segment file (GENERIC_WRITE, FILE_SHARE_READ,
  // CREATE_NEW) and gives its full path in name (MAX_PATH characters). The
  // first call takes the job's base number: the smallest whose IDX name is
  // free. The creation itself is the test, so a name another job takes at
  // the same moment is passed over for the next free one.
  // INVALID_HANDLE_VALUE when all names are taken.
  HANDLE CreateSegmentFile(LPWSTR name);
  // Makes the file current and starts its header in the buffer.
  BOOL WriteHeader(HANDLE file);
  // Completes the current segment: the header gets the complete flag and
  // the next segment's file name (without its folder; null for none), the
  // file is written out and closed.
  BOOL CloseSegment(LPCWSTR nextName);

  // A typed record's head; PDL_PAGE after an ended page opens the next
  // segment first, PDL_ENDDOC completes the current one.
  BOOL WriteRecord(BYTE type, BYTE flags, BYTE ints, BYTE sizes, BYTE strings);
  // Entries of typed records (flags, integers and sizes share one layout).
  BOOL WriteFlagEntry(LPCSTR key, DWORD value);
  BOOL WriteIntEntry(LPCSTR key, DWORD value);
  BOOL WriteStringEntry(LPCSTR key, LPCWSTR text);

  // A drawing record's head with its n integers.
  BOOL WriteVarRecord(BYTE tag, BYTE n, BYTE m, const DWORD *ints);
  // An operand; no data, a zero length or the tag '0' writes the single
  // byte '0'.
  BOOL WriteBlob(BYTE tag, const void *data, DWORD length);
  // The head of an operand whose length bytes follow through Append.
  BOOL BeginBlob(BYTE tag, DWORD length);
  // Buffered writing to the current segment; FALSE when a file write fell
  // short.
  BOOL Append(const void *data, DWORD length);

  // Flushes the buffer and closes the current segment as it stands (its
  // header is not rewritten, so an unfinished segment stays incomplete).
  void Release();

  BOOL TicketWritten() const { return ticketWritten_; }
  BOOL PageStarted() const { return pageStarted_; }
  DWORD CompletedPages() const { return completedPages_; }
  // Full paths of every segment created so far, first one first.
  const std::vector<std::u16string> &Segments() const { return segments_; }
  // Deletes every segment of the job (after Release).
  void DeleteSegments();

 private:
  BOOL WriteOut(const BYTE *data, DWORD length);
  BOOL FlushBuffer();
  BOOL NextSegment();

  BYTE header_[pdl::kHeaderSize];
  ULONGLONG written_ = 0;  // bytes of the current segment already in its file
  BYTE buffer_[kBufferSize];
  DWORD used_ = 0;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  DWORD completedPages_ = 0;
  int base_ = -1;
  BOOL ticketWritten_ = FALSE;
  BOOL pageStarted_ = FALSE;
  DWORD endPagesInSegment_ = 0;
  std::vector<std::u16string> segments_;
};
