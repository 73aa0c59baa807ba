// Reading a job's segment chain as it grows: each segment's records sit
// behind its 48-byte header; the header's complete flag says the writer has
// finished it, and its name field names the next segment (empty in the
// last).
#include "segment_chain.h"

#include <algorithm>
#include <cstring>

#include "pdl_format.h"

namespace tl460eng {

namespace {

constexpr DWORD kHeaderSize = pdl::kHeaderSize;
// How often a segment that has not grown is looked at again.
constexpr DWORD kPollMs = 5;

DWORD U32(const BYTE *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

uint64_t FileSize(HANDLE file) {
  LARGE_INTEGER size = {};
  return GetFileSizeEx(file, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

HANDLE OpenSegment(const std::u16string &path) {
  // The writer holds the segment open for writing while we read it.
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool ReadAt(HANDLE file, uint64_t at, void *out, DWORD size, DWORD *got) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(at);
  *got = 0;
  return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && ReadFile(file, out, size, got, nullptr);
}

}  // namespace

void DeleteSoon(const std::u16string &path) {
  // The writer closes a segment just after marking it complete.
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (DeleteFileW(path.c_str())) return;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
    Sleep(kPollMs);
  }
}

SegmentChain::SegmentChain(std::u16string idxPath, DWORD idleLimitMs)
    : idxPath_(std::move(idxPath)), path_(idxPath_), idleLimitMs_(idleLimitMs) {
  size_t slash = idxPath_.find_last_of(u"\\/:");
  folder_ = slash == std::u16string::npos ? std::u16string() : idxPath_.substr(0, slash + 1);
}

SegmentChain::~SegmentChain() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

bool SegmentChain::Open() {
  file_ = OpenSegment(path_);
  position_ = kHeaderSize;
  return file_ != INVALID_HANDLE_VALUE;
}

bool SegmentChain::ReadHeader(BYTE *header) {
  DWORD got = 0;
  if (!ReadAt(file_, 0, header, kHeaderSize, &got) || got != kHeaderSize) return false;
  return std::memcmp(header, pdl::kMagic, sizeof pdl::kMagic) == 0 && U32(header + pdl::kHeaderSizeOffset) == kHeaderSize &&
         U32(header + pdl::kVersionOffset) == pdl::kFormatVersion;
}

bool SegmentChain::NextSegment() {
  BYTE header[kHeaderSize];
  damaged_ = true;
  if (!ReadHeader(header)) return false;
  char name[pdl::kNextNameSize + 1] = {};
  std::memcpy(name, header + pdl::kNextNameOffset, pdl::kNextNameSize);
  if (!name[0]) {
    damaged_ = false;
    atEnd_ = true;
    return false;
  }
  // A name is a plain file name in the folder of the IDX segment.
  std::u16string next;
  for (const char *c = name; *c; ++c) {
    if (*c == '\\' || *c == '/' || *c == ':') return false;
    next += static_cast<char16_t>(static_cast<unsigned char>(*c));
  }
  HANDLE file = OpenSegment(folder_ + next);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file_);
  if (path_ != idxPath_) DeleteSoon(path_);
  file_ = file;
  path_ = folder_ + next;
  position_ = kHeaderSize;
  damaged_ = false;
  return true;
}

bool SegmentChain::Read(void *out, size_t size) {
  if (file_ == INVALID_HANDLE_VALUE) return false;
  BYTE *to = static_cast<BYTE *>(out);
  DWORD idleSince = GetTickCount();
  while (size > 0) {
    uint64_t end = FileSize(file_);
    if (end > position_) {
      DWORD want = static_cast<DWORD>(std::min<uint64_t>({size, end - position_, 1u << 20})), got = 0;
      if (!ReadAt(file_, position_, to, want, &got)) return false;
      position_ += got;
      to += got;
      size -= got;
      idleSince = GetTickCount();
      continue;
    }
    // Nothing more in this segment yet: finished, or still being written.
    BYTE header[kHeaderSize];
    bool complete = end >= kHeaderSize && ReadHeader(header) && (U32(header + pdl::kFlagsOffset) & pdl::kSegmentComplete);
    if (complete) {
      // Its records reach the file before its final header.
      if (FileSize(file_) > position_) continue;
      if (!NextSegment()) return false;
      idleSince = GetTickCount();
      continue;
    }
    // A job that failed or was cancelled loses its segments.
    if (GetTickCount() - idleSince > idleLimitMs_ || GetFileAttributesW(path_.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    if (stop_ && stop_()) {
      stopped_ = true;
      return false;
    }
    Sleep(kPollMs);
  }
  return true;
}

void SegmentChain::DeleteRead() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  if (path_ != idxPath_) DeleteSoon(path_);
  DeleteSoon(idxPath_);
}

}  // namespace tl460eng
