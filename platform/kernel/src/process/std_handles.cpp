// Standard handles and the I/O objects over host descriptors.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/files.h"
#include "quiv/kernel/processes.h"

namespace quiv {

namespace {

DWORD TypeOfDescriptor(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return FILE_TYPE_UNKNOWN;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  return FILE_TYPE_DISK;
}

struct StdTable {
  std::mutex lock;
  bool loaded = false;
  HANDLE handles[3] = {};
};

StdTable &Std() {
  static auto *table = new StdTable;
  return *table;
}

int StdIndex(DWORD which) {
  switch (which) {
    case STD_INPUT_HANDLE:
      return 0;
    case STD_OUTPUT_HANDLE:
      return 1;
    case STD_ERROR_HANDLE:
      return 2;
    default:
      return -1;
  }
}

void LoadLocked(StdTable &table) {
  if (table.loaded) return;
  table.loaded = true;
  // An inherited handle the parent gave as a standard handle is that
  // standard handle here too.
  ForEachHandle([&](const HandleInfo &info) {
    auto io = std::dynamic_pointer_cast<IoObject>(info.object);
    int fd = io ? io->HostDescriptor() : -1;
    if (fd >= 0 && fd < 3 && !table.handles[fd]) table.handles[fd] = info.handle;
  });
  for (int fd = 0; fd < 3; ++fd)
    if (!table.handles[fd] && fcntl(fd, F_GETFD) >= 0) table.handles[fd] = InsertHandle(std::make_shared<DescriptorObject>(fd));
}

}  // namespace

DescriptorObject::DescriptorObject(int fd) : fd_(fd), type_(TypeOfDescriptor(fd)) {}

DescriptorObject::~DescriptorObject() { ReleaseDescriptor(fd_); }

BOOL DescriptorObject::Read(void *buffer, DWORD toRead, DWORD *read) { return ReadDescriptor(fd_, buffer, toRead, read); }

BOOL DescriptorObject::Write(const void *buffer, DWORD toWrite, DWORD *written) {
  return WriteDescriptor(fd_, buffer, toWrite, written);
}

BOOL DescriptorObject::Flush() {
  if (type_ == FILE_TYPE_DISK && fsync(fd_) != 0 && errno != EINVAL) return Fail(Win32ErrorFromErrno(errno));
  return TRUE;
}

void ReleaseDescriptor(int fd) {
  if (fd > 2) {
    close(fd);
    return;
  }
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, fd);
    close(null);
  }
}

BOOL ReadDescriptor(int fd, void *buffer, DWORD toRead, DWORD *read) {
  *read = 0;
  if (toRead == 0) return TRUE;
  for (;;) {
    ssize_t n = ::read(fd, buffer, toRead);
    if (n > 0) {
      *read = static_cast<DWORD>(n);
      return TRUE;
    }
    if (n == 0) {
      // The end of a pipe is the last writer gone; the end of a file is a
      // successful read of nothing.
      struct stat st;
      if (fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) return Fail(ERROR_BROKEN_PIPE);
      return TRUE;
    }
    if (errno == EINTR) continue;
    return Fail(Win32ErrorFromErrno(errno));
  }
}

BOOL WriteDescriptor(int fd, const void *buffer, DWORD toWrite, DWORD *written) {
  *written = 0;
  const char *p = static_cast<const char *>(buffer);
  DWORD done = 0;
  while (done < toWrite) {
    ssize_t n = ::write(fd, p + done, toWrite - done);
    if (n >= 0) {
      done += static_cast<DWORD>(n);
      continue;
    }
    if (errno == EINTR) continue;
    *written = done;
    return Fail(errno == EPIPE ? ERROR_NO_DATA : Win32ErrorFromErrno(errno));
  }
  *written = done;
  return TRUE;
}

HANDLE CurrentStdHandle(DWORD which) {
  int index = StdIndex(which);
  if (index < 0) return nullptr;
  StdTable &table = Std();
  std::lock_guard<std::mutex> hold(table.lock);
  LoadLocked(table);
  return table.handles[index];
}

}  // namespace quiv

using namespace quiv;

HANDLE WINAPI GetStdHandle(DWORD nStdHandle) {
  return Guarded<HANDLE>(INVALID_HANDLE_VALUE, [&]() -> HANDLE {
    int index = StdIndex(nStdHandle);
    if (index < 0) return Fail(ERROR_INVALID_HANDLE, INVALID_HANDLE_VALUE);
    StdTable &table = Std();
    std::lock_guard<std::mutex> hold(table.lock);
    LoadLocked(table);
    return table.handles[index];
  });
}

BOOL WINAPI SetStdHandle(DWORD nStdHandle, HANDLE hHandle) {
  return Guarded(FALSE, [&] {
    int index = StdIndex(nStdHandle);
    if (index < 0) return Fail(ERROR_INVALID_HANDLE);
    StdTable &table = Std();
    std::lock_guard<std::mutex> hold(table.lock);
    LoadLocked(table);
    table.handles[index] = hHandle;
    return TRUE;
  });
}
