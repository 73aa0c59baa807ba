// The C runtime's file functions on Windows paths: the system's fopen,
// remove and rename (bound to these at link time, see
// quiv/kernel/stdio_paths.h), _wfopen, _access, _unlink, _mkdir and _stat.

#include "quiv/kernel/stdio_paths.h"

#include <direct.h>
#include <io.h>
#include <windows.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "quiv/kernel/clock.h"
#include "quiv/kernel/files.h"
#include "quiv/kernel/unicode.h"

// The host's struct stat names its times by macro; this file fills the
// Windows record only.
#undef st_atime
#undef st_mtime
#undef st_ctime

using namespace quiv;

namespace {

int ErrnoFromWin32(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    default:
      return EINVAL;
  }
}

template <class T>
T FailWith(int error, T result) {
  errno = error;
  return result;
}

struct Mode {
  bool read = false;
  bool write = false;
  bool truncate = false;
  bool append = false;
  bool text = true;  // the runtime's default
  const char *libc = "r";
};

bool ParseMode(std::string_view text, Mode *m) {
  if (text.empty()) return false;
  bool plus = text.find('+') != std::string_view::npos;
  switch (text[0]) {
    case 'r':
      m->read = true;
      m->write = plus;
      m->libc = plus ? "r+" : "r";
      break;
    case 'w':
      m->write = true;
      m->read = plus;
      m->truncate = true;
      m->libc = plus ? "w+" : "w";
      break;
    case 'a':
      m->write = true;
      m->read = plus;
      m->append = true;
      m->libc = plus ? "a+" : "a";
      break;
    default:
      return false;
  }
  for (char c : text.substr(1)) {
    if (c == 'b')
      m->text = false;
    else if (c == 't')
      m->text = true;
  }
  return true;
}

// A stream on a host descriptor. Text mode: "\n" goes to the file as
// "\r\n", "\r\n" comes back as "\n"; such a stream is unbuffered on the
// libc side and keeps its own read-ahead, so that ftell and fseek see
// positions in the file. Both modes move the file's last-access time as
// ReadFile and WriteFile do.
struct TextStream {
  int fd;
  std::string host;
  std::vector<char> buffer = std::vector<char>(8192);
  size_t begin = 0, end = 0;  // read-ahead not yet handed out
  off64_t position = 0;       // file offset of buffer[begin]

  void DropReadAhead() {
    if (begin != end) lseek(fd, position, SEEK_SET);
    begin = end = 0;
  }
};

ssize_t TextRead(void *cookie, char *out, size_t size) {
  auto *s = static_cast<TextStream *>(cookie);
  size_t produced = 0;
  while (produced < size) {
    size_t left = s->end - s->begin;
    if (left == 0 || (left == 1 && s->buffer[s->begin] == '\r')) {
      // Refill, keeping a CR whose LF may follow.
      if (left) s->buffer[0] = s->buffer[s->begin];
      s->begin = 0;
      s->end = left;
      ssize_t n = read(s->fd, s->buffer.data() + s->end, s->buffer.size() - s->end);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return produced ? static_cast<ssize_t>(produced) : -1;
      if (n > 0) NoteFileAccess(s->fd, s->host);
      if (n == 0) {
        if (left) {
          out[produced++] = '\r';
          s->begin = s->end = 0;
          ++s->position;
        }
        break;
      }
      s->end += static_cast<size_t>(n);
      continue;
    }
    char c = s->buffer[s->begin];
    if (c == '\r' && s->buffer[s->begin + 1] == '\n') {
      out[produced++] = '\n';
      s->begin += 2;
      s->position += 2;
    } else {
      out[produced++] = c;
      ++s->begin;
      ++s->position;
    }
  }
  return static_cast<ssize_t>(produced);
}

ssize_t TextWrite(void *cookie, const char *data, size_t size) {
  auto *s = static_cast<TextStream *>(cookie);
  s->DropReadAhead();
  std::string out;
  out.reserve(size + size / 16 + 2);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') out += '\r';
    out += data[i];
  }
  for (size_t done = 0; done < out.size();) {
    ssize_t n = write(s->fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    done += static_cast<size_t>(n);
  }
  s->position = lseek(s->fd, 0, SEEK_CUR);
  if (size) NoteFileAccess(s->fd, s->host);
  return static_cast<ssize_t>(size);
}

ssize_t BinaryRead(void *cookie, char *out, size_t size) {
  auto *s = static_cast<TextStream *>(cookie);
  ssize_t n;
  do n = read(s->fd, out, size);
  while (n < 0 && errno == EINTR);
  if (n > 0) NoteFileAccess(s->fd, s->host);
  return n;
}

ssize_t BinaryWrite(void *cookie, const char *data, size_t size) {
  auto *s = static_cast<TextStream *>(cookie);
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(s->fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return done ? static_cast<ssize_t>(done) : -1;
    done += static_cast<size_t>(n);
  }
  if (size) NoteFileAccess(s->fd, s->host);
  return static_cast<ssize_t>(size);
}

int BinarySeek(void *cookie, off64_t *offset, int whence) {
  auto *s = static_cast<TextStream *>(cookie);
  off64_t at = lseek(s->fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int TextSeek(void *cookie, off64_t *offset, int whence) {
  auto *s = static_cast<TextStream *>(cookie);
  off64_t target;
  if (whence == SEEK_SET)
    target = *offset;
  else if (whence == SEEK_CUR)
    target = s->position + *offset;
  else
    target = lseek(s->fd, *offset, SEEK_END);
  if (target < 0) return FailWith(EINVAL, -1);
  off64_t at = lseek(s->fd, target, SEEK_SET);
  if (at < 0) return -1;
  s->begin = s->end = 0;
  s->position = at;
  *offset = at;
  return 0;
}

int TextClose(void *cookie) {
  auto *s = static_cast<TextStream *>(cookie);
  int rc = close(s->fd);
  delete s;
  return rc;
}

FILE *OpenStream(std::u16string_view path, std::string_view modeText) {
  Mode mode;
  if (!ParseMode(modeText, &mode)) return FailWith<FILE *>(EINVAL, nullptr);
  HostMapping m;
  DWORD error = MapPath(path, &m);
  if (error != ERROR_SUCCESS) return FailWith<FILE *>(ErrnoFromWin32(error), nullptr);
  std::string host = m.host;
  if (m.isDevice) {
    if (!EqualsNoCase(m.device, u"NUL")) return FailWith<FILE *>(ENOENT, nullptr);
    host = "/dev/null";
  } else {
    if (m.trailingSeparator || (m.exists && m.isDirectory)) return FailWith<FILE *>(EACCES, nullptr);
    if (!m.exists && (mode.read && !mode.write)) return FailWith<FILE *>(ENOENT, nullptr);
    if (!m.exists && !m.parentExists) return FailWith<FILE *>(ENOENT, nullptr);
    HostFileInfo info;
    if (m.exists && mode.write && StatHostPath(host, &info) && IsReadOnlyFile(info)) return FailWith<FILE *>(EACCES, nullptr);
  }
  // Read access always: the share state is a read lock.
  int flags = O_CLOEXEC | (mode.write ? O_RDWR | O_CREAT : O_RDONLY) | (mode.append ? O_APPEND : 0);
  int fd = open(host.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  if (!m.exists && !m.isDevice) AssignShortName(host);
  DWORD access = (mode.read ? FILE_READ_DATA : 0) | (mode.write ? FILE_WRITE_DATA : 0);
  if (!m.isDevice && AcquireShareAccess(fd, access, FILE_SHARE_READ | FILE_SHARE_WRITE) != ERROR_SUCCESS) {
    close(fd);
    return FailWith<FILE *>(EACCES, nullptr);
  }
  if (mode.truncate && !m.isDevice && ftruncate(fd, 0) != 0) {
    int saved = errno;
    close(fd);
    return FailWith<FILE *>(saved, nullptr);
  }
  if (mode.write && !m.isDevice) ForgetFileAccess(host);
  auto *stream = new TextStream{fd, host};
  FILE *file;
  if (!mode.text) {
    file = fopencookie(stream, mode.libc, cookie_io_functions_t{BinaryRead, BinaryWrite, BinarySeek, TextClose});
  } else {
    stream->position = lseek(fd, 0, mode.append ? SEEK_END : SEEK_CUR);
    file = fopencookie(stream, mode.libc, cookie_io_functions_t{TextRead, TextWrite, TextSeek, TextClose});
    if (file) setvbuf(file, nullptr, _IONBF, 0);
  }
  if (!file) {
    int saved = errno;
    delete stream;
    close(fd);
    errno = saved;
  }
  return file;
}

int Outcome(BOOL ok, DWORD existsError = EEXIST) {
  if (ok) return 0;
  DWORD error = GetLastError();
  errno = (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) ? static_cast<int>(existsError) : ErrnoFromWin32(error);
  return -1;
}

}  // namespace

extern "C" {

FILE *__wrap_fopen(const char *path, const char *mode) {
  if (!path || !mode) return FailWith<FILE *>(EINVAL, nullptr);
  return OpenStream(Utf16FromAnsi(path), mode);
}

FILE *_wfopen(const WCHAR *path, const WCHAR *mode) {
  if (!path || !mode) return FailWith<FILE *>(EINVAL, nullptr);
  std::string narrow;
  for (const char16_t *c = mode; *c; ++c) narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
  return OpenStream(WideArg(path), narrow);
}

int __wrap_remove(const char *path) {
  if (!path) return FailWith(EINVAL, -1);
  return Outcome(DeleteFileW(Utf16FromAnsi(path).c_str()));
}

int _unlink(const char *path) { return __wrap_remove(path); }

// An existing target is refused with EACCES, as the Windows runtime does.
int __wrap_rename(const char *oldName, const char *newName) {
  if (!oldName || !newName) return FailWith(EINVAL, -1);
  return Outcome(MoveFileW(Utf16FromAnsi(oldName).c_str(), Utf16FromAnsi(newName).c_str()), EACCES);
}

int _mkdir(const char *path) {
  if (!path) return FailWith(EINVAL, -1);
  return Outcome(CreateDirectoryW(Utf16FromAnsi(path).c_str(), nullptr));
}

int _access(const char *path, int mode) {
  if (!path || (mode & ~6)) return FailWith(EINVAL, -1);
  DWORD attributes = GetFileAttributesW(Utf16FromAnsi(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FailWith(ErrnoFromWin32(GetLastError()), -1);
  if ((mode & 2) && (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return FailWith(EACCES, -1);
  return 0;
}

int _stat(const char *path, struct _stat *buffer) {
  if (!path || !buffer) return FailWith(EINVAL, -1);
  std::u16string name = Utf16FromAnsi(path);
  if (name.find_first_of(u"*?") != std::u16string::npos) return FailWith(ENOENT, -1);
  HostMapping m;
  DWORD error = MapFilePath(name, &m);
  if (error != ERROR_SUCCESS) return FailWith(ErrnoFromWin32(error), -1);
  HostFileInfo info;
  if (!m.exists || !StatHostPath(m.host, &info)) return FailWith(ENOENT, -1);
  DWORD attributes = FileAttributesOf(m.host, info);
  unsigned short mode = _S_IREAD;
  if (info.IsDirectory()) {
    mode |= _S_IFDIR | _S_IWRITE | _S_IEXEC;
  } else {
    mode |= _S_IFREG;
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) mode |= _S_IWRITE;
    size_t dot = name.rfind(u'.');
    std::u16string extension = dot == std::u16string::npos ? u"" : Upcase(std::u16string_view(name).substr(dot));
    if (extension == u".EXE" || extension == u".COM" || extension == u".BAT" || extension == u".CMD") mode |= _S_IEXEC;
  }
  // The owner's bits for group and others too, as the runtime gives them.
  mode |= (mode & 0700) >> 3 | (mode & 0700) >> 6;
  struct _stat out = {};
  out.st_dev = out.st_rdev = static_cast<unsigned>(UpcaseChar(m.full[0]) - u'A');
  out.st_mode = mode;
  out.st_nlink = 1;
  out.st_size = info.IsDirectory() ? 0 : static_cast<LONG>(info.size);
  out.st_atime = UnixFromFileTime(info.lastAccess).tv_sec;
  out.st_mtime = UnixFromFileTime(info.lastWrite).tv_sec;
  out.st_ctime = UnixFromFileTime(info.creation).tv_sec;
  *buffer = out;
  return 0;
}

}  // extern "C"
