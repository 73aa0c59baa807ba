// Holds counted across the processes of a machine root (see open_markers.h).

#include "quiv/kernel/open_markers.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "quiv/kernel/machine.h"

namespace quiv {

namespace {

std::atomic<unsigned> g_markerSerial{0};

bool ProcessAlive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

std::string RunPath(const std::string &relative) { return CurrentMachine().HostPath("run/" + relative); }

OpenMarker::OpenMarker(const std::string &folder) {
  std::string host = RunPath(folder);
  std::error_code ignored;
  std::filesystem::create_directories(host, ignored);
  path_ = host + "/" + std::to_string(getpid()) + "-" + std::to_string(++g_markerSerial);
  int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) close(fd);
}

OpenMarker::~OpenMarker() { unlink(path_.c_str()); }

MarkerCounts CountOpenMarkers(const std::string &folder) {
  MarkerCounts counts;
  std::string host = RunPath(folder);
  DIR *dir = opendir(host.c_str());
  if (!dir) return counts;
  pid_t self = getpid();
  while (dirent *entry = readdir(dir)) {
    char *end = nullptr;
    long pid = strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '-') continue;
    if (!ProcessAlive(static_cast<pid_t>(pid))) {
      // A hold of a process that died.
      unlink((host + "/" + entry->d_name).c_str());
      continue;
    }
    ++counts.machine;
    if (pid == self) ++counts.thisProcess;
  }
  closedir(dir);
  return counts;
}

}  // namespace quiv
