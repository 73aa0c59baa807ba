// The previewer's reader of a job's spool segments: the chain of segment
// files the spooler-side DLL writes while the previewer reads them. A
// segment is mapped read-only once its header says it is complete; the
// header names the next segment, which is opened when the reader gets
// there, so a job is shown page by page as its segments are finished.
#pragma once

#include <windows.h>

#include <vector>

// Where the record decoder reads: the first byte behind a segment's header
// and the end of its view.
struct ReaderPosition {
  const BYTE *pbAt = nullptr;
  const BYTE *pbEnd = nullptr;
};

// One opened segment file.
struct SegmentEntry {
  CHAR szPath[MAX_PATH] = {};
  HANDLE hFile = INVALID_HANDLE_VALUE;
  HANDLE hMapping = nullptr;
  const BYTE *pbView = nullptr;
  DWORD cbView = 0;
  DWORD dwDataOffset = 0;    // the data behind the 48-byte header
  CHAR szNextName[16] = {};  // the next segment's file name, empty at the end
  BOOL bComplete = FALSE;
};

class SegmentList {
 public:
  SegmentList() = default;
  ~SegmentList() { CloseSegments(); }
  SegmentList(const SegmentList &) = delete;
  SegmentList &operator=(const SegmentList &) = delete;

  // The reader's waits end when this event is set (the job was cancelled,
  // the engine side ended or the window closed): the call then fails with
  // HRESULT_FROM_WIN32(ERROR_CANCELLED). Without one a wait lasts until
  // the segment is complete.
  void SetStopEvent(HANDLE hStop) { m_hStop = hStop; }

  // Opens a segment file, waits until it is complete, maps it and checks
  // its header (size 48, version 6 or later): the position is the first
  // byte behind the header. A failed open gives the Win32 error as an
  // HRESULT, a bad header 0x8007000D.
  HRESULT OpenSegment(LPCSTR pszPath, ReaderPosition *pPosition);
  // Makes the segments up to `index` available, opening the next files of
  // the chain. S_OK, STRSAFE_E_END_OF_FILE past the last segment (or, with
  // bRequireNext clear, when the next file does not exist yet or is empty),
  // E_FAIL for a negative index or a next segment that cannot be opened.
  // Views are released behind the reader unless bKeepViews is set.
  HRESULT EnsureSegment(int index, BOOL bRequireNext, ReaderPosition *pPosition, BOOL bKeepViews);
  // Maps an opened segment (waiting until it is complete) and positions
  // the reader at its data. STRSAFE_E_END_OF_FILE beyond the opened
  // segments, E_FAIL for a negative index.
  HRESULT MapSegment(int index, ReaderPosition *pPosition);
  // Unmaps and closes every segment; the files stay.
  void CloseSegments();

  int SegmentCount() const { return static_cast<int>(m_entries.size()); }
  const SegmentEntry &Segment(int index) const { return m_entries[static_cast<size_t>(index)]; }
  // The format version of the first segment.
  DWORD FormatVersion() const { return m_dwFormatVersion; }
  // The previewer never deletes the files it read.
  BOOL KeepsFiles() const { return m_bKeepFiles; }

 private:
  HRESULT WaitUntilComplete(HANDLE hFile);
  HRESULT Map(SegmentEntry &entry, ReaderPosition *pPosition);
  static void Unmap(SegmentEntry &entry);

  std::vector<SegmentEntry> m_entries;
  BOOL m_bKeepFiles = TRUE;
  DWORD m_dwFormatVersion = 0;
  HANDLE m_hStop = nullptr;
};
