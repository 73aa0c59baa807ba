// File mapping: CreateFileMapping over a file or over memory, named
// mappings shared by the processes of the machine, and views.
//
// A mapping of memory is a memfd, or for a named one a file in the run
// folder of the root. A named mapping of a file leaves a symbolic link to
// the file there, so other processes open the same file. That backing file
// is complete before the name is registered, and goes with the mapping's
// last reference. Each mapping
// keeps its own descriptor, so it outlives the handle of the file; each
// view keeps its mapping.

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/io_object.h"
#include "quiv/kernel/named_objects.h"
#include "quiv/kernel/unicode.h"

namespace quiv {

namespace {

constexpr uint64_t kGranularity = 65536;

struct NamedMappingState {
  uint64_t size;
  uint32_t protect;
};

class MappingObject final : public KernelObject {
 public:
  MappingObject(int fd, uint64_t size, DWORD protect, std::unique_ptr<NamedObject> named)
      : fd_(fd), size_(size), protect_(protect), named_(std::move(named)) {}
  ~MappingObject() override { close(fd_); }
  const char *TypeName() const override { return "FileMapping"; }
  int fd() const { return fd_; }
  uint64_t size() const { return size_; }
  bool Writable() const { return protect_ == PAGE_READWRITE || protect_ == PAGE_EXECUTE_READWRITE; }

 private:
  int fd_;
  uint64_t size_;
  DWORD protect_;
  std::unique_ptr<NamedObject> named_;
};

struct View {
  size_t length;
  std::shared_ptr<MappingObject> mapping;
};

struct Views {
  std::mutex lock;
  std::map<uintptr_t, View> views;
};

Views &TheViews() {
  static auto *views = new Views;
  return *views;
}

bool ValidProtect(DWORD protect) {
  switch (protect & 0xFF) {
    case PAGE_READONLY:
    case PAGE_READWRITE:
    case PAGE_WRITECOPY:
    case PAGE_EXECUTE_READ:
    case PAGE_EXECUTE_READWRITE:
      return true;
    default:
      return false;
  }
}

// A name for a new backing file in the run folder, unique among the
// processes of the machine.
std::string NewBackingName() {
  static std::atomic<uint64_t> serial{0};
  static const unsigned nonce = std::random_device{}();
  char name[64];
  snprintf(name, sizeof name, "mapping-%d-%08x-%llu", static_cast<int>(getpid()), nonce,
           static_cast<unsigned long long>(serial.fetch_add(1)));
  return name;
}

std::string HostPathOf(int fd) {
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// The descriptor and size of a new mapping of a file.
DWORD MapFile(HANDLE file, DWORD protect, uint64_t size, int *fd, uint64_t *mappedSize) {
  auto io = std::dynamic_pointer_cast<IoObject>(ReferenceHandle(file));
  if (!io) return ERROR_INVALID_HANDLE;
  int source = io->HostDescriptor();
  struct stat st;
  if (source < 0 || io->FileType() != FILE_TYPE_DISK || fstat(source, &st) != 0 || !S_ISREG(st.st_mode))
    return ERROR_INVALID_HANDLE;
  bool write = protect == PAGE_READWRITE || protect == PAGE_EXECUTE_READWRITE;
  int mode = fcntl(source, F_GETFL) & O_ACCMODE;
  if (write && mode == O_RDONLY) return ERROR_ACCESS_DENIED;
  uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  if (size == 0) {
    if (fileSize == 0) return ERROR_FILE_INVALID;
    size = fileSize;
  } else if (size > fileSize) {
    // Only a writable mapping may grow its file.
    if (!write) return ERROR_NOT_ENOUGH_MEMORY;
    if (ftruncate(source, static_cast<off_t>(size)) != 0) return ERROR_DISK_FULL;
  }
  *fd = fcntl(source, F_DUPFD_CLOEXEC, 0);
  if (*fd < 0) return ERROR_TOO_MANY_OPEN_FILES;
  *mappedSize = size;
  return ERROR_SUCCESS;
}

std::shared_ptr<MappingObject> CreateMapping(HANDLE file, DWORD protect, uint64_t size, LPCWSTR name, DWORD *error) {
  bool memory = file == INVALID_HANDLE_VALUE;
  if (memory && size == 0) {
    *error = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  if (!name || !*name) {
    int fd = -1;
    uint64_t mapped = size;
    if (memory) {
      fd = memfd_create("quiv-mapping", MFD_CLOEXEC);
      if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
        if (fd >= 0) close(fd);
        *error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
      }
    } else if ((*error = MapFile(file, protect, size, &fd, &mapped)) != ERROR_SUCCESS) {
      return nullptr;
    }
    *error = ERROR_SUCCESS;
    return std::make_shared<MappingObject>(fd, mapped, protect, nullptr);
  }

  NamedRequest request{NamedKind::Mapping, std::u16string(WideArg(name)), true, nullptr};
  if ((*error = NormalizeObjectName(&request.name)) != ERROR_SUCCESS) return nullptr;
  // The file's descriptor and the backing file are made first, so the
  // mapping is complete before its name can be found.
  int fd = -1;
  uint64_t mapped = size;
  if (!memory && (*error = MapFile(file, protect, size, &fd, &mapped)) != ERROR_SUCCESS) return nullptr;
  std::string folder = NamedObjectsFolder();
  request.backing = NewBackingName();
  std::string backing = folder + "/" + request.backing;
  bool made;
  if (memory) {
    fd = open(backing.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    made = fd >= 0 && ftruncate(fd, static_cast<off_t>(mapped)) == 0;
  } else {
    made = symlink(HostPathOf(fd).c_str(), backing.c_str()) == 0;
  }
  if (!made) {
    if (fd >= 0) close(fd);
    unlink(backing.c_str());
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  request.init = [&](void *state) {
    auto *s = new (state) NamedMappingState{};
    s->size = mapped;
    s->protect = protect;
  };
  std::unique_ptr<NamedObject> named;
  *error = CreateOrOpenNamed(request, &named);
  if (*error != ERROR_SUCCESS) {
    // Not ours: the backing file made for it goes.
    unlink(backing.c_str());
    if (fd >= 0) close(fd);
    fd = -1;
  }
  if (*error != ERROR_SUCCESS && *error != ERROR_ALREADY_EXISTS) return nullptr;
  auto *state = static_cast<NamedMappingState *>(named->State());
  if (*error == ERROR_ALREADY_EXISTS) {
    // The existing mapping, with its own size and contents.
    bool write = state->protect == PAGE_READWRITE || state->protect == PAGE_EXECUTE_READWRITE;
    fd = open(named->BackingFile().c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
      *error = ERROR_NOT_ENOUGH_MEMORY;
      return nullptr;
    }
  }
  return std::make_shared<MappingObject>(fd, state->size, state->protect, std::move(named));
}

}  // namespace

}  // namespace quiv

using namespace quiv;

HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                                 DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName) {
  if (!ValidProtect(flProtect)) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  DWORD protect = flProtect & 0xFF;
  uint64_t size = (uint64_t(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  DWORD error;
  auto mapping = CreateMapping(hFile, protect, size, lpName, &error);
  if (!mapping) return Fail(error, nullptr);
  DWORD flags = lpFileMappingAttributes && lpFileMappingAttributes->bInheritHandle ? HANDLE_FLAG_INHERIT : 0;
  HANDLE handle = InsertHandle(mapping, FILE_MAP_ALL_ACCESS, flags);
  if (handle) SetLastError(error);
  return handle;
}

HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                                 DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName) {
  std::u16string name = WideFromAnsiArg(lpName);
  return CreateFileMappingW(hFile, lpFileMappingAttributes, flProtect, dwMaximumSizeHigh, dwMaximumSizeLow,
                            lpName ? name.c_str() : nullptr);
}

HANDLE WINAPI OpenFileMappingW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName) {
  if (!lpName) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  if (!*lpName) return Fail(ERROR_INVALID_HANDLE, nullptr);
  NamedRequest request{NamedKind::Mapping, std::u16string(WideArg(lpName)), false, nullptr};
  DWORD error = NormalizeObjectName(&request.name);
  std::unique_ptr<NamedObject> named;
  if (error == ERROR_SUCCESS) error = CreateOrOpenNamed(request, &named);
  if (error != ERROR_ALREADY_EXISTS) return Fail(error, nullptr);
  auto *state = static_cast<NamedMappingState *>(named->State());
  bool write =
      (dwDesiredAccess & FILE_MAP_WRITE) && (state->protect == PAGE_READWRITE || state->protect == PAGE_EXECUTE_READWRITE);
  if ((dwDesiredAccess & FILE_MAP_WRITE) && !write) return Fail(ERROR_ACCESS_DENIED, nullptr);
  int fd = open(named->BackingFile().c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return Fail(ERROR_FILE_NOT_FOUND, nullptr);
  DWORD protect = write ? state->protect : PAGE_READONLY;
  auto mapping = std::make_shared<MappingObject>(fd, state->size, protect, std::move(named));
  return InsertHandle(mapping, dwDesiredAccess, bInheritHandle ? HANDLE_FLAG_INHERIT : 0);
}

HANDLE WINAPI OpenFileMappingA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName) {
  std::u16string name = WideFromAnsiArg(lpName);
  return OpenFileMappingW(dwDesiredAccess, bInheritHandle, lpName ? name.c_str() : nullptr);
}

LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                            SIZE_T dwNumberOfBytesToMap) {
  auto mapping = ReferenceHandleAs<MappingObject>(hFileMappingObject);
  if (!mapping) return nullptr;
  bool copy = dwDesiredAccess == FILE_MAP_COPY;
  bool write = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
  if (write && !copy && !mapping->Writable()) return Fail(ERROR_ACCESS_DENIED, nullptr);
  uint64_t offset = (uint64_t(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  if (offset % kGranularity) return Fail(ERROR_MAPPED_ALIGNMENT, nullptr);
  if (offset >= mapping->size()) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  uint64_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : mapping->size() - offset;
  if (length > mapping->size() - offset) return Fail(ERROR_ACCESS_DENIED, nullptr);
  int prot = PROT_READ | (write || copy ? PROT_WRITE : 0);
  void *view = mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, mapping->fd(), static_cast<off_t>(offset));
  if (view == MAP_FAILED) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  Views &views = TheViews();
  std::lock_guard<std::mutex> hold(views.lock);
  views.views[reinterpret_cast<uintptr_t>(view)] = View{length, mapping};
  return view;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
  View view;
  {
    Views &views = TheViews();
    std::lock_guard<std::mutex> hold(views.lock);
    auto it = views.views.find(reinterpret_cast<uintptr_t>(lpBaseAddress));
    if (it == views.views.end()) return Fail(ERROR_INVALID_ADDRESS);
    view = std::move(it->second);
    views.views.erase(it);
  }
  munmap(const_cast<void *>(lpBaseAddress), view.length);
  return TRUE;
}

BOOL WINAPI FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush) {
  auto address = reinterpret_cast<uintptr_t>(lpBaseAddress);
  Views &views = TheViews();
  std::lock_guard<std::mutex> hold(views.lock);
  auto it = views.views.upper_bound(address);
  if (it == views.views.begin()) return Fail(ERROR_INVALID_ADDRESS);
  --it;
  uintptr_t end = it->first + it->second.length;
  if (address >= end) return Fail(ERROR_INVALID_ADDRESS);
  uintptr_t page = address & ~uintptr_t(sysconf(_SC_PAGESIZE) - 1);
  size_t length = dwNumberOfBytesToFlush ? std::min<uintptr_t>(end, address + dwNumberOfBytesToFlush) - page : end - page;
  msync(reinterpret_cast<void *>(page), length, MS_SYNC);
  return TRUE;
}
