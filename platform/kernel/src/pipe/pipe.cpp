// Anonymous pipes: CreatePipe and PeekNamedPipe over host pipes.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/pipes.h"
#include "quiv/kernel/processes.h"

namespace quiv {

PipeEnd::PipeEnd(int fd, bool readEnd) : fd_(fd), readEnd_(readEnd) {}

// A pipe end can be a standard descriptor (inherited as a standard handle).
PipeEnd::~PipeEnd() { ReleaseDescriptor(fd_); }

BOOL PipeEnd::Read(void *buffer, DWORD toRead, DWORD *read) {
  *read = 0;
  if (!readEnd_) return Fail(ERROR_ACCESS_DENIED);
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!peeked_.empty()) {
      DWORD n = std::min<DWORD>(toRead, static_cast<DWORD>(peeked_.size()));
      memcpy(buffer, peeked_.data(), n);
      peeked_.erase(peeked_.begin(), peeked_.begin() + n);
      *read = n;
      return TRUE;
    }
  }
  return ReadDescriptor(fd_, buffer, toRead, read);
}

BOOL PipeEnd::Write(const void *buffer, DWORD toWrite, DWORD *written) {
  *written = 0;
  if (readEnd_) return Fail(ERROR_ACCESS_DENIED);
  return WriteDescriptor(fd_, buffer, toWrite, written);
}

BOOL PipeEnd::Peek(void *buffer, DWORD size, DWORD *copied, DWORD *available) {
  *copied = 0;
  *available = 0;
  if (!readEnd_) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard<std::mutex> hold(lock_);
  int waiting = 0;
  if (ioctl(fd_, FIONREAD, &waiting) != 0) waiting = 0;
  // Bytes to show are moved into our own buffer (a host pipe cannot be
  // read without taking the bytes); Read hands them out first.
  if (buffer && size > peeked_.size() && waiting > 0) {
    size_t more = std::min<size_t>(size - peeked_.size(), size_t(waiting));
    size_t old = peeked_.size();
    peeked_.resize(old + more);
    ssize_t n = ::read(fd_, peeked_.data() + old, more);
    peeked_.resize(old + (n > 0 ? size_t(n) : 0));
    if (n > 0) waiting -= static_cast<int>(n);
  }
  DWORD total = static_cast<DWORD>(peeked_.size()) + static_cast<DWORD>(waiting);
  if (total == 0) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & POLLHUP)) return Fail(ERROR_BROKEN_PIPE);
  }
  if (buffer) {
    *copied = std::min<DWORD>(size, static_cast<DWORD>(peeked_.size()));
    memcpy(buffer, peeked_.data(), *copied);
  }
  *available = total;
  return TRUE;
}

}  // namespace quiv

using namespace quiv;

BOOL WINAPI CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES lpPipeAttributes, DWORD nSize) {
  if (!hReadPipe || !hWritePipe) return Fail(ERROR_INVALID_PARAMETER);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return Fail(ERROR_TOO_MANY_OPEN_FILES);
  // The size is a suggestion, as on Windows; the host may cap it.
  if (nSize > 0) fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(std::min<DWORD>(std::max<DWORD>(nSize, 4096), 1u << 30)));
  DWORD flags = lpPipeAttributes && lpPipeAttributes->bInheritHandle ? HANDLE_FLAG_INHERIT : 0;
  auto reader = std::make_shared<PipeEnd>(fds[0], true);
  auto writer = std::make_shared<PipeEnd>(fds[1], false);
  HANDLE r = InsertHandle(reader, GENERIC_READ | SYNCHRONIZE, flags);
  if (!r) return FALSE;
  HANDLE w = InsertHandle(writer, GENERIC_WRITE | SYNCHRONIZE, flags);
  if (!w) {
    CloseHandle(r);
    return FALSE;
  }
  *hReadPipe = r;
  *hWritePipe = w;
  return TRUE;
}

BOOL WINAPI PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize, LPDWORD lpBytesRead, LPDWORD lpTotalBytesAvail,
                          LPDWORD lpBytesLeftThisMessage) {
  auto pipe = ReferenceHandleAs<PipeEnd>(hNamedPipe);
  if (!pipe) return FALSE;
  DWORD copied = 0, available = 0;
  if (!pipe->Peek(lpBuffer, nBufferSize, &copied, &available)) return FALSE;
  if (lpBytesRead) *lpBytesRead = copied;
  if (lpTotalBytesAvail) *lpTotalBytesAvail = available;
  if (lpBytesLeftThisMessage) *lpBytesLeftThisMessage = 0;
  return TRUE;
}
