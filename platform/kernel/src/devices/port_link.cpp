// Port links (see port_link.h): the machine's end of a physical port.

#include "quiv/kernel/port_link.h"

#include <devhandler.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/files.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/open_markers.h"
#include "quiv/kernel/unicode.h"

namespace quiv {

namespace {

// Carries a port's traffic either to a device listening on a Unix socket or, when none can be
// reached, into a capture file. OpenPortLinkObject makes that choice once, at opening, and callers
// then work through the PortLink interface. On the socket a message is a kind letter, a four-byte
// length and the payload; read, status and control requests wait for an answer of the same kind,
// while writes wait for none. Requests and answers share one stream, so an exchange must be
// finished before the next one starts.
bool SendAll(int fd, const void *data, size_t size) {
  const char *p = static_cast<const char *>(data);
  while (size) {
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Loops because a stream socket may hand over a frame in pieces. A closed peer (0 from recv)
// counts as failure, since the bytes still owed will not come.
bool ReceiveAll(int fd, void *data, size_t size) {
  char *p = static_cast<char *>(data);
  while (size) {
    ssize_t n = recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The length goes out low byte first, whatever the host's order: 0x1234 is sent as 34 12 00 00.
bool SendHeader(int fd, char kind, DWORD length) {
  unsigned char head[5] = {static_cast<unsigned char>(kind), static_cast<unsigned char>(length),
                           static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length >> 16),
                           static_cast<unsigned char>(length >> 24)};
  return SendAll(fd, head, sizeof head);
}

// The answer to a request: its length (at most limit bytes are taken).
bool ReceiveFrame(int fd, char kind, void *data, DWORD limit, DWORD *size) {
  unsigned char head[5];
  if (!ReceiveAll(fd, head, sizeof head) || head[0] != static_cast<unsigned char>(kind)) return false;
  // The top byte is widened to DWORD before its shift, since 0x80 or more shifted by 24 does not
  // fit in an int.
  DWORD length = head[1] | head[2] << 8 | head[3] << 16 | static_cast<DWORD>(head[4]) << 24;
  // Checked before any payload is read, so an answer cannot run past the caller's buffer.
  if (length > limit) return false;
  *size = length;
  return !length || ReceiveAll(fd, data, length);
}

// A device listens on the port.
class CSocketLink final : public PortLink {
 public:
  explicit CSocketLink(int fd) : fd_(fd) {}
  ~CSocketLink() override { close(fd_); }
  const char *TypeName() const override { return "PortLink"; }
  BOOL Write(const void *buffer, DWORD toWrite, DWORD *written) override {
    *written = 0;
    // Success means that the bytes were handed to the socket, not that the device has taken them:
    // no answer is read.
    if (!SendHeader(fd_, 'W', toWrite) || (toWrite && !SendAll(fd_, buffer, toWrite))) return Lost(written);
    *written = toWrite;
    return TRUE;
  }
  BOOL Read(void *buffer, DWORD toRead, DWORD *read) override {
    *read = 0;
    if (!SendHeader(fd_, 'R', toRead) || !ReceiveFrame(fd_, 'R', buffer, toRead, read)) return Lost(read);
    return TRUE;
  }
  BYTE Status() override {
    BYTE status = 0;
    DWORD size = 0;
    // A failed exchange also gives 0, so callers cannot tell it from a device that reports 0.
    if (!SendHeader(fd_, 'S', 0) || !ReceiveFrame(fd_, 'S', &status, 1, &size) || size != 1) return 0;
    return status;
  }
  bool Attached() const override { return true; }
  DWORD FileType() const override { return FILE_TYPE_CHAR; }

 private:
  // ReceiveFrame stores the length before the payload arrives, so a break in between would leave a
  // count of bytes never received; it is set back to 0.
  static BOOL Lost(DWORD *count) {
    *count = 0;
    return Fail(ERROR_DEVICE_NOT_CONNECTED);
  }
  int fd_;
};

// Nothing is attached: what is written lands in the port's capture file.
class CCaptureLink final : public PortLink {
 public:
  explicit CCaptureLink(int fd) : fd_(fd) {}
  ~CCaptureLink() override { close(fd_); }
  const char *TypeName() const override { return "PortLink"; }
  BOOL Write(const void *buffer, DWORD toWrite, DWORD *written) override {
    *written = 0;
    const char *p = static_cast<const char *>(buffer);
    while (*written < toWrite) {
      ssize_t n = write(fd_, p + *written, toWrite - *written);
      if (n < 0 && errno == EINTR) continue;
      // Bytes already captured stay counted in *written when a later write fails.
      if (n <= 0) return Fail(Win32ErrorFromErrno(n < 0 ? errno : ENOSPC));
      *written += static_cast<DWORD>(n);
    }
    return TRUE;
  }
  BOOL Read(void *, DWORD, DWORD *read) override {
    *read = 0;
    return TRUE;
  }
  BYTE Status() override { return 0; }
  bool Attached() const override { return false; }
  DWORD FileType() const override { return FILE_TYPE_CHAR; }

 private:
  int fd_;
};

// Connects to the socket in its folder through /proc/self/fd, so that a
// deep machine root does not pass the socket path's length limit.
int ConnectLinkSocket(const std::string &folder, const std::string &leaf) {
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The number in the path is the open folder's descriptor, so dir must stay open until connect
  // has returned.
  std::string path = "/proc/self/fd/" + std::to_string(dir) + "/" + leaf;
  int fd = -1;
  if (path.size() < sizeof address.sun_path) {
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
      close(fd);
      fd = -1;
    }
  }
  close(dir);
  return fd;
}

}  // namespace

// Turns a port name into a single file name: "com1:" gives "COM1", "com 1" gives "COM_1". A name
// that is empty or made only of dots gives an empty string, which callers take as invalid, so "."
// and ".." never reach a path.
std::string PortLinkName(std::u16string_view port) {
  std::u16string name = Upcase(port);
  if (!name.empty() && name.back() == u':') name.pop_back();
  for (char16_t &c : name)
    if (c == u'/' || c == u'\\' || c == u' ' || c == u':' || c < 0x20) c = u'_';
  if (name.find_first_not_of(u'.') == std::u16string::npos) return std::string();
  return Utf8FromUtf16(name);
}

std::string PortLinkSocketPath(std::u16string_view port) {
  std::string name = PortLinkName(port);
  return name.empty() ? std::string() : RunPath("ports/" + name + ".sock");
}

std::shared_ptr<PortLink> OpenPortLinkObject(std::u16string_view port) {
  std::string name = PortLinkName(port);
  if (name.empty()) return Fail(ERROR_INVALID_NAME, nullptr);
  int fd = ConnectLinkSocket(RunPath("ports"), name + ".sock");
  if (fd >= 0) return std::make_shared<CSocketLink>(fd);
  std::string capture = CurrentMachine().HostPath("ports/" + name + ".prn");
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(capture).parent_path(), ignored);
  // Appending keeps what earlier openings of the port have captured.
  fd = open(capture.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(Win32ErrorFromErrno(errno), nullptr);
  return std::make_shared<CCaptureLink>(fd);
}

// Makes a connection of its own for a single exchange. Unlike opening a link, it has no capture
// file to fall back on, so a port without a listener is an error.
DWORD PortLinkControl(std::u16string_view port, const std::string &request, std::string *answer) {
  std::string name = PortLinkName(port);
  if (name.empty()) return ERROR_INVALID_NAME;
  int fd = ConnectLinkSocket(RunPath("ports"), name + ".sock");
  if (fd < 0) return ERROR_DEVICE_NOT_CONNECTED;
  DWORD size = 0;
  // Answers are limited to 1 MiB (1 << 20 bytes); a longer one makes ReceiveFrame fail, and
  // *answer stays untouched.
  std::string buffer(1 << 20, '\0');
  bool ok = SendHeader(fd, 'C', static_cast<DWORD>(request.size())) && SendAll(fd, request.data(), request.size()) &&
            ReceiveFrame(fd, 'C', buffer.data(), static_cast<DWORD>(buffer.size()), &size);
  close(fd);
  if (!ok) return ERROR_DEVICE_NOT_CONNECTED;
  answer->assign(buffer.data(), size);
  return ERROR_SUCCESS;
}

}  // namespace quiv

using namespace quiv;

HANDLE WINAPI OpenPortLink(LPCWSTR lpPortName) {
  if (!lpPortName) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  std::shared_ptr<PortLink> link = OpenPortLinkObject(lpPortName);
  if (!link) return INVALID_HANDLE_VALUE;
  HANDLE handle = InsertHandle(std::move(link), GENERIC_READ | GENERIC_WRITE);
  // InsertHandle reports failure as null, but callers of this function test for
  // INVALID_HANDLE_VALUE.
  return handle ? handle : INVALID_HANDLE_VALUE;
}

BOOL WINAPI GetPortLinkStatus(HANDLE hLink, LPBYTE lpStatus) {
  auto link = ReferenceHandleAs<PortLink>(hLink);
  if (!link) return FALSE;
  if (!lpStatus) return Fail(ERROR_INVALID_PARAMETER);
  *lpStatus = link->Status();
  return TRUE;
}
