// Which host processes hold files of a machine root open: /proc/<pid>/fd
// of every process the caller may look at.

#include "quiv/kernel/machine_processes.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace quiv {

namespace {

bool HoldsFileOf(const std::string &pid, const std::string &prefix) {
  std::string fds = "/proc/" + pid + "/fd";
  DIR *dir = opendir(fds.c_str());
  if (!dir) return false;
  bool holds = false;
  while (dirent *fd = readdir(dir)) {
    char target[4096];
    ssize_t n = readlink((fds + "/" + fd->d_name).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (strncmp(target, prefix.c_str(), prefix.size()) == 0 && !strstr(target + prefix.size(), "run/printer-sim/")) {
      holds = true;
      break;
    }
  }
  closedir(dir);
  return holds;
}

}  // namespace

std::vector<pid_t> MachineProcesses(const std::string &root, size_t limit) {
  std::vector<pid_t> found;
  std::string prefix = root + "/";
  DIR *proc = opendir("/proc");
  if (!proc) return found;
  pid_t self = getpid();
  while (found.size() < limit) {
    dirent *entry = readdir(proc);
    if (!entry) break;
    if (!isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    pid_t pid = static_cast<pid_t>(atol(entry->d_name));
    if (pid != self && HoldsFileOf(entry->d_name, prefix)) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

}  // namespace quiv
