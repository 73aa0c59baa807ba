// Host file facts in Windows terms.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <time.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "quiv/kernel/clock.h"
#include "quiv/kernel/files.h"

namespace quiv {

bool HostFileInfo::IsDirectory() const { return S_ISDIR(mode); }

namespace {

FILETIME FromStatx(const statx_timestamp &t) {
  timespec ts;
  ts.tv_sec = t.tv_sec;
  ts.tv_nsec = t.tv_nsec;
  // Times before 1970 are not kept by Windows file systems either.
  if (ts.tv_sec < 0) ts = timespec{0, 0};
  return FileTimeFromUnix(ts);
}

bool Fill(int dirfd, const char *path, int flags, HostFileInfo *info) {
  struct statx sx;
  if (statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  info->mode = sx.stx_mode;
  info->size = sx.stx_size;
  info->links = sx.stx_nlink;
  info->device = (uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  info->inode = sx.stx_ino;
  info->lastAccess = FromStatx(sx.stx_atime);
  info->lastWrite = FromStatx(sx.stx_mtime);
  info->creation = (sx.stx_mask & STATX_BTIME) ? FromStatx(sx.stx_btime) : info->lastWrite;
  return true;
}

}  // namespace

bool StatHostPath(const std::string &host, HostFileInfo *info) {
  if (Fill(AT_FDCWD, host.c_str(), 0, info)) return true;
  int saved = errno;
  if (saved == ENOENT && Fill(AT_FDCWD, host.c_str(), AT_SYMLINK_NOFOLLOW, info)) return true;
  errno = saved;
  return false;
}

bool StatHostDescriptor(int fd, HostFileInfo *info) { return Fill(fd, "", AT_EMPTY_PATH, info); }

namespace {

// When this process last moved each file's last-access time.
struct AccessNotes {
  std::mutex lock;
  std::unordered_map<std::string, int64_t> moved;  // CoarseNow() of the move
};

AccessNotes &Notes() {
  static AccessNotes *notes = new AccessNotes;
  return *notes;
}

constexpr int64_t kAccessGranularity = 1000000000;  // nanoseconds

// A monotonic clock of a few milliseconds' resolution, cheap enough for
// every read.
int64_t CoarseNow() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Counts the forgotten notes, so that a thread's last note is not taken
// for a note of a file opened for writing since.
std::atomic<uint64_t> g_forgetGeneration{0};
constexpr size_t kMostNotes = 4096;

}  // namespace

void NoteFileAccess(int fd, const std::string &host) {
  const int64_t now = CoarseNow();
  // The file this thread moved last, the usual case, without the lock.
  thread_local std::string lastHost;
  thread_local int64_t lastMoved = 0;
  thread_local uint64_t lastGeneration = 0;
  if (host == lastHost && now - lastMoved < kAccessGranularity &&
      lastGeneration == g_forgetGeneration.load(std::memory_order_relaxed))
    return;
  {
    AccessNotes &notes = Notes();
    std::lock_guard<std::mutex> hold(notes.lock);
    auto it = notes.moved.find(host);
    if (it != notes.moved.end() && now - it->second < kAccessGranularity) return;
    if (it != notes.moved.end())
      it->second = now;
    else {
      if (notes.moved.size() >= kMostNotes) notes.moved.clear();
      notes.moved.emplace(host, now);
    }
  }
  lastHost = host;
  lastMoved = now;
  lastGeneration = g_forgetGeneration.load(std::memory_order_relaxed);
  const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
  futimens(fd, times);
}

void ForgetFileAccess(const std::string &host) {
  AccessNotes &notes = Notes();
  std::lock_guard<std::mutex> hold(notes.lock);
  notes.moved.erase(host);
  g_forgetGeneration.fetch_add(1, std::memory_order_relaxed);
}

DWORD FileAccessMask(DWORD desired) {
  DWORD access = desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
  if (desired & GENERIC_READ) access |= FILE_GENERIC_READ;
  if (desired & GENERIC_WRITE) access |= FILE_GENERIC_WRITE;
  if (desired & GENERIC_EXECUTE) access |= FILE_GENERIC_EXECUTE;
  if (desired & (GENERIC_ALL | MAXIMUM_ALLOWED)) access |= FILE_ALL_ACCESS;
  return access | SYNCHRONIZE | FILE_READ_ATTRIBUTES;
}

}  // namespace quiv
