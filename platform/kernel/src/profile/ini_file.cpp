// INI files on the host.
//
// A writer opens the file, takes flock(LOCK_EX) on it, reads it, and
// replaces it by renaming a complete new file over it, so that readers never
// see half a file and need no lock. A writer that got the lock on a file
// that was replaced meanwhile starts again on the new one. A writer honours
// the share modes of CreateFile handles open on the file, as a write in
// place would; its new file is held like a delete-on-close file until it
// is renamed, so a writer killed half-way leaves none behind.

#include "ini_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "quiv/kernel/files.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/paths.h"

namespace quiv::ini {

namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool ReadAll(int fd, std::string *out) {
  out->clear();
  char chunk[16384];
  for (off_t offset = 0;;) {
    ssize_t n = pread(fd, chunk, sizeof chunk, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out->append(chunk, size_t(n));
    offset += n;
  }
}

bool WriteAll(int fd, const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// A new file beside the INI file, named ".NAME.XXXXXX", held for deletion
// from before it exists until it is renamed.
int CreateNewFile(const std::string &host, std::string *temp, uint64_t *hold) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;  // fresh in every process, forked ones too
  size_t slash = host.rfind('/');
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = host.substr(0, slash + 1) + "." + host.substr(slash + 1) + ".";
    for (int i = 0; i < 6; ++i) *temp += kLetters[random() % (sizeof kLetters - 1)];
    *hold = HoldDeleteOnClose(*temp, 0, 0, false);
    int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    int error = errno;
    ReleaseDeleteOnClose(*hold);
    if (error != EEXIST) {
      errno = error;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

DWORD Replace(const std::string &host, mode_t mode, const std::string &text) {
  std::string temp;
  uint64_t hold = 0;
  int fd = CreateNewFile(host, &temp, &hold);
  if (fd < 0) return Win32ErrorFromErrno(errno);
  bool ok = WriteAll(fd, text);
  int error = ok ? 0 : errno;
  if (ok) fchmod(fd, mode & 07777);
  close(fd);
  if (ok && rename(temp.c_str(), host.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) unlink(temp.c_str());
  ReleaseDeleteOnClose(hold);
  if (!ok) return error ? Win32ErrorFromErrno(error) : ERROR_WRITE_FAULT;
  return ERROR_SUCCESS;
}

}  // namespace

std::u16string ProfilePath(const char16_t *fileName) {
  std::u16string windows = CurrentMachine().WindowsDirectory();
  if (!fileName) return windows + u"\\WIN.INI";
  std::u16string name(fileName);
  if (name.find_first_of(u"\\/:") == std::u16string::npos) return windows + u"\\" + name;
  return name;
}

DWORD ReadIniFile(const std::u16string &path, Document *doc) {
  HostMapping mapping;
  DWORD error = MapPath(path, &mapping);
  if (error != ERROR_SUCCESS) return error;
  if (mapping.isDevice) return ERROR_ACCESS_DENIED;
  if (!mapping.exists) return mapping.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  Fd fd(open(mapping.host.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return Win32ErrorFromErrno(errno);
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return Win32ErrorFromErrno(errno);
  if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  std::string bytes;
  if (!ReadAll(fd.get(), &bytes)) return Win32ErrorFromErrno(errno);
  *doc = Document::Parse(bytes);
  return ERROR_SUCCESS;
}

DWORD UpdateIniFile(const std::u16string &path, bool create, const std::function<void(Document &)> &edit) {
  for (;;) {
    HostMapping mapping;
    DWORD error = MapPath(path, &mapping);
    if (error != ERROR_SUCCESS) return error;
    if (mapping.isDevice) return ERROR_ACCESS_DENIED;
    if (!mapping.exists && !mapping.parentExists) return ERROR_PATH_NOT_FOUND;
    int raw = open(mapping.host.c_str(), O_RDWR | O_CLOEXEC);
    if (raw < 0 && errno == ENOENT) {
      if (!create) return ERROR_FILE_NOT_FOUND;
      raw = open(mapping.host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (raw < 0 && errno == EEXIST) continue;
    }
    if (raw < 0) return Win32ErrorFromErrno(errno);
    Fd fd(raw);
    struct stat st;
    if (fstat(fd.get(), &st) != 0) return Win32ErrorFromErrno(errno);
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return ERROR_ACCESS_DENIED;
    while (flock(fd.get(), LOCK_EX) != 0)
      if (errno != EINTR) return Win32ErrorFromErrno(errno);
    struct stat now;
    if (stat(mapping.host.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) continue;
    // A handle that denies reading or writing keeps the file as it is.
    error =
        AcquireShareAccess(fd.get(), FILE_READ_DATA | FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (error != ERROR_SUCCESS) return error;
    std::string before;
    if (!ReadAll(fd.get(), &before)) return Win32ErrorFromErrno(errno);
    Document doc = Document::Parse(before);
    edit(doc);
    std::string after = doc.Text();
    if (after == before) return ERROR_SUCCESS;
    return Replace(mapping.host, now.st_mode, after);
  }
}

}  // namespace quiv::ini
