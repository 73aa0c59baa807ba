// Change notifications: FindFirstChangeNotification over inotify.
//
// The watcher thread reads the inotify descriptor as events come and
// signals the handle on the first that matches the filter; it stays
// signaled until FindNextChangeNotification.

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/paths.h"
#include "quiv/kernel/processes.h"
#include "quiv/kernel/unicode.h"

namespace quiv {

namespace {

constexpr DWORD kKnownFilters = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                                FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_LAST_ACCESS |
                                FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SECURITY;

constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

uint32_t InotifyMask(DWORD filter, bool subtree) {
  uint32_t mask = 0;
  if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME)) mask |= kNameEvents;
  if (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY)) mask |= IN_ATTRIB;
  if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) mask |= IN_MODIFY | IN_CLOSE_WRITE;
  if (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) mask |= IN_ACCESS;
  if (filter & FILE_NOTIFY_CHANGE_CREATION) mask |= IN_CREATE;
  // New folders of a watched tree are watched too.
  if (subtree) mask |= IN_CREATE | IN_MOVED_TO;
  return mask | IN_ONLYDIR;
}

bool Matches(DWORD filter, uint32_t mask) {
  bool folder = (mask & IN_ISDIR) != 0;
  if ((mask & kNameEvents) && (filter & (folder ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME))) return true;
  if ((mask & IN_CREATE) && (filter & FILE_NOTIFY_CHANGE_CREATION)) return true;
  if ((mask & IN_ATTRIB) && (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY))) return true;
  if ((mask & (IN_MODIFY | IN_CLOSE_WRITE)) && (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)))
    return !folder;
  if ((mask & IN_ACCESS) && (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS)) return !folder;
  return false;
}

class ChangeNotification final : public Waitable,
                                 public DescriptorWatch,
                                 public std::enable_shared_from_this<ChangeNotification> {
 public:
  ChangeNotification(int fd, DWORD filter, bool subtree)
      : fd_(fd), filter_(filter), subtree_(subtree), mask_(InotifyMask(filter, subtree)) {}
  ~ChangeNotification() override {
    UnwatchDescriptor(watch_);
    close(fd_);
  }

  bool Start(const std::string &folder) {
    if (!AddFolder(folder)) return false;
    watch_ = WatchDescriptor(fd_, weak_from_this());
    return watch_ != 0;
  }

  const char *TypeName() const override { return "ChangeNotification"; }
  SyncLock &Lock() override { return ProcessLock(); }
  WaitWords &Words() override { return words_; }
  bool Refresh() override { return Drain(); }
  bool Ready(uint32_t) override { return signaled_; }
  bool OnReady() override {
    Lock().Lock();
    bool wake = Drain() && MarkChanged(words_);
    Lock().Unlock();
    if (wake) WakeAll(&words_.seq);
    return true;
  }

  void Next() {
    Lock().Lock();
    Drain();
    signaled_ = false;
    Lock().Unlock();
  }

 private:
  bool AddFolder(const std::string &folder) {
    int wd = inotify_add_watch(fd_, folder.c_str(), mask_);
    if (wd < 0) return false;
    folders_[wd] = folder;
    if (!subtree_) return true;
    if (DIR *dir = opendir(folder.c_str())) {
      while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string path = folder + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) AddFolder(path);
      }
      closedir(dir);
    }
    return true;
  }

  // With the lock held: reads what the descriptor holds; true when it
  // signaled the handle.
  bool Drain() {
    bool changed = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (subtree_ && (event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len) {
          auto it = folders_.find(event->wd);
          if (it != folders_.end()) AddFolder(it->second + "/" + event->name);
        }
        if (!signaled_ && Matches(filter_, event->mask)) {
          signaled_ = true;
          changed = true;
        }
      }
    }
    return changed;
  }

  int fd_;
  DWORD filter_;
  bool subtree_;
  uint32_t mask_;
  uint64_t watch_ = 0;
  std::map<int, std::string> folders_;
  WaitWords words_{};
  bool signaled_ = false;
};

}  // namespace

}  // namespace quiv

using namespace quiv;

HANDLE WINAPI FindFirstChangeNotificationW(LPCWSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter) {
  if (!lpPathName || dwNotifyFilter == 0 || (dwNotifyFilter & ~kKnownFilters))
    return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  std::u16string full;
  HostMapping mapping;
  DWORD error = FullWindowsPath(WideArg(lpPathName), &full) ? MapPath(full, &mapping) : ERROR_INVALID_NAME;
  struct stat st;
  if (error == ERROR_SUCCESS && (!mapping.exists || mapping.isDevice))
    error = mapping.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  else if (error == ERROR_SUCCESS && (stat(mapping.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
    error = ERROR_DIRECTORY;
  if (error != ERROR_SUCCESS) return Fail(error, INVALID_HANDLE_VALUE);
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return Fail(ERROR_TOO_MANY_OPEN_FILES, INVALID_HANDLE_VALUE);
  auto notification = std::make_shared<ChangeNotification>(fd, dwNotifyFilter, bWatchSubtree != FALSE);
  if (!notification->Start(mapping.host)) return Fail(ERROR_TOO_MANY_OPEN_FILES, INVALID_HANDLE_VALUE);
  HANDLE handle = InsertHandle(notification, SYNCHRONIZE);
  return handle ? handle : INVALID_HANDLE_VALUE;
}

HANDLE WINAPI FindFirstChangeNotificationA(LPCSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter) {
  std::u16string path = WideFromAnsiArg(lpPathName);
  return FindFirstChangeNotificationW(lpPathName ? path.c_str() : nullptr, bWatchSubtree, dwNotifyFilter);
}

BOOL WINAPI FindNextChangeNotification(HANDLE hChangeHandle) {
  auto notification = ReferenceHandleAs<ChangeNotification>(hChangeHandle);
  if (!notification) return FALSE;
  notification->Next();
  return TRUE;
}

BOOL WINAPI FindCloseChangeNotification(HANDLE hChangeHandle) {
  if (!ReferenceHandleAs<ChangeNotification>(hChangeHandle)) return FALSE;
  return CloseHandle(hChangeHandle);
}
