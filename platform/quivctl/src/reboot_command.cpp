// quivctl reboot: a restart of the machine. The programs still running on
// it are ended first, as a shutdown ends them; then, in the order Windows
// takes them at its start: the file operations left for the restart (NT's
// PendingFileRenameOperations, WININIT.INI's [rename] section on 9x), the
// named objects and the running state of the old session cleared, the
// services of automatic start started, then the RunOnce entries run (each
// taken from the registry before it runs).

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "quiv/kernel/machine.h"
#include "quiv/kernel/machine_processes.h"
#include "quiv/kernel/open_markers.h"
#include "quiv/kernel/services.h"
#include "quiv/kernel/unicode.h"

namespace quivctl {
namespace {

int RunReboot(const Arguments &args);

const Command kReboot = {"reboot", "  quivctl reboot          (restarts the machine of QUIV_ROOT)\n", RunReboot};
CommandRegistration g_reboot(kReboot);

constexpr char16_t kSessionManager[] = u"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr char16_t kPending[] = u"PendingFileRenameOperations";

std::string Narrow(const std::u16string &text) { return quiv::Utf8FromUtf16(text); }

std::u16string StripObjectPrefix(std::u16string path) {
  if (path.compare(0, 4, u"\\??\\") == 0) path.erase(0, 4);
  return path;
}

// This process and those it was started from (the shell or test that asked
// for the restart, which may hold files of the root themselves).
std::vector<pid_t> SelfAndAncestors() {
  std::vector<pid_t> chain;
  for (pid_t pid = getpid(); pid > 1 && chain.size() < 64;) {
    chain.push_back(pid);
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid ...: the name may hold blanks and parentheses.
    size_t close = line.rfind(')');
    if (close == std::string::npos) break;
    char state = 0;
    long parent = 0;
    if (sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2) break;
    pid = static_cast<pid_t>(parent);
  }
  return chain;
}

std::vector<pid_t> ProcessesToEnd(const std::vector<pid_t> &spared) {
  std::vector<pid_t> running = quiv::MachineProcesses(quiv::CurrentMachine().root);
  running.erase(std::remove_if(running.begin(), running.end(),
                               [&](pid_t pid) { return std::find(spared.begin(), spared.end(), pid) != spared.end(); }),
                running.end());
  return running;
}

// The shutdown: every program of the machine is asked to end (SIGTERM) and,
// when it has not closed its files of the root within five seconds,
// killed.
void EndPrograms() {
  std::vector<pid_t> spared = SelfAndAncestors();
  std::vector<pid_t> running = ProcessesToEnd(spared);
  if (running.empty()) return;
  for (pid_t pid : running) kill(pid, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::vector<pid_t> left = ProcessesToEnd(spared);
  while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    left = ProcessesToEnd(spared);
  }
  for (pid_t pid : left) kill(pid, SIGKILL);
  printf("  programs ended: %zu (%zu killed)\n", running.size(), left.size());
}

// One rename or delete; a failure is reported and the next goes on.
void Apply(const std::u16string &source, const std::u16string *target, bool replace, int *failures) {
  BOOL ok;
  if (!target) {
    DWORD attributes = GetFileAttributesW(source.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      SetFileAttributesW(source.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    ok = (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) ? RemoveDirectoryW(source.c_str())
                                                                                            : DeleteFileW(source.c_str());
    printf("  delete %s: %s\n", Narrow(source).c_str(), ok ? "done" : "failed");
  } else {
    // The restart itself does it (MoveFileEx is NT's only): the target
    // goes first when it may be replaced.
    if (replace && GetFileAttributesW(target->c_str()) != INVALID_FILE_ATTRIBUTES) {
      DWORD attributes = GetFileAttributesW(target->c_str());
      if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(target->c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
      DeleteFileW(target->c_str());
    }
    ok = MoveFileW(source.c_str(), target->c_str());
    printf("  rename %s -> %s: %s\n", Narrow(source).c_str(), Narrow(*target).c_str(), ok ? "done" : "failed");
  }
  if (!ok) ++*failures;
}

void ApplyPendingRenames(int *failures) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, kPending, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_MULTI_SZ) {
    std::vector<char16_t> data(size / 2 + 2, 0);
    RegQueryValueExW(key, kPending, nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &size);
    // Pairs of strings: the source, then the target (empty: delete).
    std::vector<std::u16string> strings;
    size_t count = size / 2;
    size_t start = 0;
    for (size_t i = 0; i < count; ++i)
      if (data[i] == 0) {
        strings.emplace_back(data.data() + start, i - start);
        start = i + 1;
      }
    for (size_t i = 0; i + 1 < strings.size(); i += 2) {
      if (strings[i].empty()) break;
      std::u16string source = StripObjectPrefix(strings[i]);
      std::u16string target = strings[i + 1];
      bool replace = !target.empty() && target[0] == u'!';
      if (replace) target.erase(0, 1);
      target = StripObjectPrefix(target);
      Apply(source, target.empty() ? nullptr : &target, replace, failures);
    }
    RegDeleteValueW(key, kPending);
  }
  RegCloseKey(key);
}

// WININIT.INI [rename]: "target=source" renames, "NUL=file" deletes, in
// order; the file is kept as WININIT.BAK afterwards.
void ApplyWininit(int *failures) {
  std::u16string windows = quiv::CurrentMachine().WindowsDirectory();
  std::u16string path = windows + u"\\WININIT.INI";
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  std::vector<char16_t> section(32767, 0);
  DWORD n = GetPrivateProfileSectionW(u"rename", section.data(), static_cast<DWORD>(section.size()), path.c_str());
  for (size_t at = 0; at < n && section[at];) {
    std::u16string line(section.data() + at);
    at += line.size() + 1;
    size_t eq = line.find(u'=');
    if (eq == std::u16string::npos) continue;
    std::u16string target = line.substr(0, eq), source = line.substr(eq + 1);
    if (quiv::EqualsNoCase(target, u"NUL"))
      Apply(source, nullptr, false, failures);
    else
      Apply(source, &target, true, failures);
  }
  std::u16string backup = windows + u"\\WININIT.BAK";
  DeleteFileW(backup.c_str());
  MoveFileW(path.c_str(), backup.c_str());
}

// What the old session left in run/: named objects, windows, devices and
// service states. The printers on the ports are not the machine's: they
// stay, and so do the spooler's jobs and the UI journal.
void ClearSession() {
  std::error_code ignored;
  std::string run = quiv::RunPath("");
  for (const auto &entry : std::filesystem::directory_iterator(run, ignored)) {
    std::string name = entry.path().filename().string();
    if (name == "ports" || name == "printer-sim" || name == "spool" || name.rfind("ui-journal", 0) == 0) continue;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

void RunOnce(HKEY root, const char16_t *rootName, int *failures) {
  HKEY key;
  if (RegOpenKeyExW(root, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return;
  for (;;) {
    char16_t name[256], command[2048];
    DWORD nameSize = 256, size = sizeof command - 2, type = 0;
    if (RegEnumValueW(key, 0, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE *>(command), &size) != ERROR_SUCCESS) break;
    command[size / 2] = 0;
    // Taken out before it runs, so that a failing entry does not run at
    // every start.
    RegDeleteValueW(key, name);
    if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
    std::u16string line(command);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    printf("  RunOnce %s\\%s: %s %s\n", Narrow(rootName).c_str(), Narrow(name).c_str(), Narrow(command).c_str(),
           started ? "started" : "did not start");
    if (!started) {
      ++*failures;
      continue;
    }
    WaitForSingleObject(pi.hProcess, 60000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  RegCloseKey(key);
}

int RunReboot(const Arguments &args) {
  if (!args.empty()) return UsageError(kReboot, "no arguments");
  const quiv::Machine &machine = quiv::CurrentMachine();
  printf("restarting %s (%s)\n", machine.root.c_str(), quiv::OsKindName(machine.settings.os));
  EndPrograms();
  int failures = 0;
  if (machine.IsNt())
    ApplyPendingRenames(&failures);
  else
    ApplyWininit(&failures);
  ClearSession();
  std::u16string failed = quiv::RestartServices();
  if (!failed.empty()) {
    printf("  services that did not start: %s\n", Narrow(failed).c_str());
    ++failures;
  }
  RunOnce(HKEY_LOCAL_MACHINE, u"HKLM", &failures);
  RunOnce(HKEY_CURRENT_USER, u"HKCU", &failures);
  printf("restarted%s\n", failures ? " with failures" : "");
  return failures ? 1 : 0;
}

}  // namespace
}  // namespace quivctl
