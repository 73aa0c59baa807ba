// The spool segment writer.
#include "pdl_writer.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes a job's spool segments through one 32 KB buffer, with the current file, its header and
// its byte counts held in the object. WriteHeader starts a segment, the record and entry methods
// feed Append, and CloseSegment patches the header and closes the file. A PDL_PAGE record after an
// ended page goes through NextSegment, which creates the following file before closing the current
// one because the old header must name the new file. Once a segment is closed, Append fails until
// WriteHeader is given another file.
void PutU32(BYTE *at, DWORD value) { memcpy(at, &value, sizeof value); }

// "<folder>KV<bbb><nnn>.<ext>" into name (MAX_PATH characters).
void FormSegmentName(LPCWSTR folder, int base, DWORD number, bool first, LPWSTR name) {
  wsprintfW(name, first ? u"%sKV%03X%03X.IDX" : u"%sKV%03X%03X.PDL", folder, base, number);
}

}  // namespace

PdlWriter::PdlWriter() { memset(header_, 0, sizeof header_); }

PdlWriter::~PdlWriter() { Release(); }

HANDLE PdlWriter::CreateSegmentFile(LPWSTR name) {
  WCHAR folder[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, folder);
  // Room for the folder and the 15 characters of a segment's file name.
  if (length == 0 || length + 16 > MAX_PATH) return INVALID_HANDLE_VALUE;
  // A negative base_ marks the first call, which varies the base number; later calls keep that
  // base and vary the segment number.
  const bool first = base_ < 0;
  const DWORD segment = static_cast<DWORD>(segments_.size());
  for (DWORD i = 0; i < pdl::kNameNumbers; ++i) {
    const int base = first ? static_cast<int>(i) : base_;
    // The search starts at the count of segments made so far and wraps: with two made it tries
    // 002, then 003, and after FFF comes 000.
    const DWORD number = first ? 0 : (segment + i) & 0xFFF;
    FormSegmentName(folder, base, number, first, name);
    HANDLE file = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      // The name is taken (by this job's other segments or another job's):
      // the next one is tried.
      DWORD error = GetLastError();
      // Only a taken name moves the search on; another error, such as a denied folder, would
      // repeat for each name and ends it.
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return INVALID_HANDLE_VALUE;
    }
    if (first) base_ = base;
    // The path is listed as soon as the file exists, so DeleteSegments also reaches a segment
    // whose later steps failed.
    segments_.emplace_back(reinterpret_cast<const char16_t *>(name));
    return file;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// From here the writer owns the handle, and CloseSegment or Release closes it. The previous
// segment must be closed already, since file_ is simply overwritten. The header stays in header_
// as well, for CloseSegment to complete.
BOOL PdlWriter::WriteHeader(HANDLE file) {
  file_ = file;
  written_ = 0;
  used_ = 0;
  endPagesInSegment_ = 0;
  memset(header_, 0, sizeof header_);
  memcpy(header_, pdl::kMagic, sizeof pdl::kMagic);
  PutU32(header_ + pdl::kHeaderSizeOffset, pdl::kHeaderSize);
  PutU32(header_ + pdl::kVersionOffset, pdl::kFormatVersion);
  // This is the count of ended pages, which can differ from the number in the file name when that
  // search skipped taken names.
  PutU32(header_ + pdl::kSegmentNumberOffset, completedPages_);
  return Append(header_, sizeof header_);
}

BOOL PdlWriter::WriteOut(const BYTE *data, DWORD length) {
  if (file_ == INVALID_HANDLE_VALUE) return FALSE;
  DWORD done = 0;
  if (!WriteFile(file_, data, length, &done, nullptr) || done != length) return FALSE;
  written_ += done;
  return TRUE;
}

// The buffer counts as empty even after a failed write, so its bytes are dropped and not tried
// again.
BOOL PdlWriter::FlushBuffer() {
  BOOL ok = used_ == 0 || WriteOut(buffer_, used_);
  used_ = 0;
  return ok;
}

// On success used_ stays below kBufferSize. With 32760 bytes buffered and 50000 to add, 8 fill the
// buffer, it is flushed, 49152 (three units of 16384) go straight to the file and 840 start the
// new buffer.
BOOL PdlWriter::Append(const void *data, DWORD length) {
  if (file_ == INVALID_HANDLE_VALUE) return FALSE;
  const BYTE *from = static_cast<const BYTE *>(data);
  DWORD part = std::min(length, kBufferSize - used_);
  memcpy(buffer_ + used_, from, part);
  used_ += part;
  from += part;
  length -= part;
  if (used_ < kBufferSize) return TRUE;
  if (!FlushBuffer()) return FALSE;
  if (length > kDirectWriteUnit) {
    DWORD direct = length - length % kDirectWriteUnit;
    if (!WriteOut(from, direct)) return FALSE;
    from += direct;
    length -= direct;
  }
  memcpy(buffer_, from, length);
  used_ = length;
  return TRUE;
}

// While written_ is 0 the whole segment is still in the buffer, header first, so patching the
// buffer and flushing once is enough. The file is closed on failure too.
BOOL PdlWriter::CloseSegment(LPCWSTR nextName) {
  if (file_ == INVALID_HANDLE_VALUE) return FALSE;
  BOOL ok = TRUE;
  if (written_ > 0) {
    // Part of the segment is in the file already: the rest goes after it,
    // then the header alone is written again at the start.
    ok = FlushBuffer();
    if (ok) ok = SetFilePointer(file_, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
    // The final flush then writes only the 48 header bytes over the start of the file.
    used_ = pdl::kHeaderSize;
  }
  PutU32(header_ + pdl::kFlagsOffset, pdl::kSegmentComplete);
  BYTE *field = header_ + pdl::kNextNameOffset;
  memset(field, 0, pdl::kNextNameSize);
  if (nextName) {
    LPCWSTR file = nextName;
    for (LPCWSTR p = nextName; *p; ++p)
      if (*p == u':' || *p == u'\\' || *p == u'/') file = p + 1;
    // Each character is cut to its low byte; a 12-character name leaves 16 zero bytes in the
    // field.
    for (size_t i = 0; i < pdl::kNextNameSize && file[i]; ++i) field[i] = static_cast<BYTE>(file[i] & 0xFF);
  }
  memcpy(buffer_, header_, sizeof header_);
  if (ok) ok = FlushBuffer();
  if (ok) ok = FlushFileBuffers(file_);
  used_ = 0;
  CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  return ok;
}

BOOL PdlWriter::NextSegment() {
  WCHAR name[MAX_PATH];
  HANDLE next = CreateSegmentFile(name);
  if (next == INVALID_HANDLE_VALUE) return FALSE;
  if (!CloseSegment(name)) {
    // file_ never took this handle, so Release would not close it.
    CloseHandle(next);
    return FALSE;
  }
  return WriteHeader(next);
}

BOOL PdlWriter::WriteRecord(BYTE type, BYTE flags, BYTE ints, BYTE sizes, BYTE strings) {
  // WriteHeader resets the count of ended pages, so the first page stays in the segment that holds
  // the job ticket.
  if (type == pdl::PDL_PAGE && endPagesInSegment_ > 0 && !NextSegment()) return FALSE;
  const BYTE head[5] = {type, flags, ints, sizes, strings};
  if (!Append(head, sizeof head)) return FALSE;
  switch (type) {
    case pdl::PDL_JOB:
      ticketWritten_ = TRUE;
      break;
    case pdl::PDL_ENDDOC:
      // The segment closes right behind the five-byte head, so this record can have no entries.
      return CloseSegment(nullptr);
    case pdl::PDL_PAGE:
      pageStarted_ = TRUE;
      break;
    case pdl::PDL_ENDPAGE:
      ++completedPages_;
      ++endPagesInSegment_;
      break;
    default:
      break;
  }
  return TRUE;
}

BOOL PdlWriter::WriteFlagEntry(LPCSTR key, DWORD value) { return WriteIntEntry(key, value); }

BOOL PdlWriter::WriteIntEntry(LPCSTR key, DWORD value) {
  const DWORD keyLength = static_cast<DWORD>(strlen(key));
  BYTE word[4];
  PutU32(word, keyLength);
  if (!Append(word, 4) || !Append(key, keyLength)) return FALSE;
  PutU32(word, value);
  return Append(word, 4);
}

BOOL PdlWriter::WriteStringEntry(LPCSTR key, LPCWSTR text) {
  const DWORD keyLength = static_cast<DWORD>(strlen(key));
  const DWORD textBytes = static_cast<DWORD>(lstrlenW(text) * sizeof(WCHAR));
  BYTE word[4];
  PutU32(word, keyLength);
  if (!Append(word, 4) || !Append(key, keyLength)) return FALSE;
  const BYTE kind = pdl::kStringUtf16;
  PutU32(word, textBytes);
  return Append(&kind, 1) && Append(word, 4) && Append(text, textBytes);
}

BOOL PdlWriter::WriteVarRecord(BYTE tag, BYTE n, BYTE m, const DWORD *ints) {
  const BYTE head[3] = {tag, n, m};
  return Append(head, sizeof head) && (n == 0 || Append(ints, n * sizeof(DWORD)));
}

// The caller must append exactly length bytes afterwards; nothing here checks it.
BOOL PdlWriter::BeginBlob(BYTE tag, DWORD length) {
  BYTE head[5] = {tag};
  PutU32(head + 1, length);
  return Append(head, sizeof head);
}

BOOL PdlWriter::WriteBlob(BYTE tag, const void *data, DWORD length) {
  if (!data || length == 0 || tag == pdl::kAbsent) {
    const BYTE absent = pdl::kAbsent;
    return Append(&absent, 1);
  }
  return BeginBlob(tag, length) && Append(data, length);
}

void PdlWriter::Release() {
  if (file_ == INVALID_HANDLE_VALUE) return;
  FlushBuffer();
  CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}

void PdlWriter::DeleteSegments() {
  // The files are opened without delete sharing, so one that is still open cannot be deleted.
  for (const std::u16string &path : segments_) DeleteFileW(path.c_str());
}
