// Processes: exit codes, termination, priorities, the process objects.
//
// A child is an ELF program started with posix_spawn (create_process.cpp).
// The parent keeps a pidfd (the watcher thread wakes waiters when it
// becomes readable) and the read end of a pipe on which the child writes
// its 32-bit exit code as it exits. A suspended child waits in its
// start-up for a byte on another pipe, which ResumeThread writes.

#include <poll.h>
#include <stdlib.h>

#include <set>

#include "process_object.h"
#include "quiv/kernel/child_process.h"
#include "quiv/kernel/errors.h"

namespace quiv {

// The exit code Windows reports for a process that a signal ended.
DWORD ExitCodeOfSignal(int signal) {
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
      return 0xC0000005;  // access violation
    case SIGILL:
      return 0xC000001D;
    case SIGFPE:
      return 0xC0000094;
    case SIGABRT:
      return 3;
    default:
      return 0xC000013A;
  }
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLIN | POLLHUP));
}

DWORD ValidPriorityClass(DWORD flags) {
  const DWORD classes[] = {IDLE_PRIORITY_CLASS,         BELOW_NORMAL_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS,
                           ABOVE_NORMAL_PRIORITY_CLASS, HIGH_PRIORITY_CLASS,         REALTIME_PRIORITY_CLASS};
  for (DWORD c : classes)
    if (flags & c) return c;
  return 0;
}

namespace {

// Reaps a child whose last handle closed while it still ran.
class Reaper final : public DescriptorWatch {
 public:
  Reaper(int pidfd, int exitFd) : pidfd_(pidfd), exitFd_(exitFd) {}
  ~Reaper() override {
    UnwatchDescriptor(watch_);
    close(pidfd_);
    if (exitFd_ >= 0) close(exitFd_);
  }
  bool OnReady() override;
  uint64_t watch_ = 0;

 private:
  int pidfd_;
  int exitFd_;
};

std::mutex g_reaperLock;
std::set<std::shared_ptr<Reaper>> *g_reapers = new std::set<std::shared_ptr<Reaper>>;

bool Reaper::OnReady() {
  siginfo_t info{};
  waitid(static_cast<idtype_t>(P_PIDFD), pidfd_, &info, WEXITED | WNOHANG);
  std::lock_guard<std::mutex> hold(g_reaperLock);
  for (auto it = g_reapers->begin(); it != g_reapers->end(); ++it)
    if (it->get() == this) {
      g_reapers->erase(it);
      break;
    }
  return false;
}

}  // namespace

ProcessObject::~ProcessObject() {
  UnwatchDescriptor(watch_);
  if (resumeFd_ >= 0) close(resumeFd_);
  if (child_ && !exited_) {
    auto reaper = std::make_shared<Reaper>(pidfd_, exitFd_);
    std::lock_guard<std::mutex> hold(g_reaperLock);
    g_reapers->insert(reaper);
    reaper->watch_ = WatchDescriptor(pidfd_, reaper);
    return;
  }
  close(pidfd_);
  if (exitFd_ >= 0) close(exitFd_);
}

namespace {

// The process itself, behind GetCurrentProcess().
class SelfProcess final : public Waitable {
 public:
  const char *TypeName() const override { return "Process"; }
  SyncLock &Lock() override { return ProcessLock(); }
  WaitWords &Words() override { return words_; }
  bool Ready(uint32_t) override { return false; }

 private:
  WaitWords words_{};
};

std::shared_ptr<SelfProcess> Self() {
  static auto *self = new std::shared_ptr<SelfProcess>(std::make_shared<SelfProcess>());
  return *self;
}

DWORD g_priorityClass = 0;

}  // namespace

std::shared_ptr<Waitable> CurrentProcessObject() { return Self(); }

DWORD CurrentPriorityClass() {
  if (g_priorityClass == 0) {
    const char *given = getenv(kPriorityClassVariable);
    DWORD value = given ? static_cast<DWORD>(strtoul(given, nullptr, 10)) : 0;
    g_priorityClass = ValidPriorityClass(value) ? value : NORMAL_PRIORITY_CLASS;
  }
  return g_priorityClass;
}

}  // namespace quiv

using namespace quiv;

void WINAPI GetStartupInfoW(LPSTARTUPINFOW lpStartupInfo) {
  *lpStartupInfo = STARTUPINFOW{};
  lpStartupInfo->cb = sizeof *lpStartupInfo;
  if (const char *show = getenv("QUIV_SHOW_COMMAND")) {
    lpStartupInfo->dwFlags = STARTF_USESHOWWINDOW;
    lpStartupInfo->wShowWindow = static_cast<WORD>(atoi(show));
  }
}

void WINAPI GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo) {
  STARTUPINFOW wide;
  GetStartupInfoW(&wide);
  *lpStartupInfo = STARTUPINFOA{};
  lpStartupInfo->cb = sizeof *lpStartupInfo;
  lpStartupInfo->dwFlags = wide.dwFlags;
  lpStartupInfo->wShowWindow = wide.wShowWindow;
}

void WINAPI ExitProcess(UINT uExitCode) { exit(static_cast<int>(uExitCode)); }

BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  if (hProcess == CurrentProcessPseudoHandle() || ReferenceHandle(hProcess) == ObjectRef(Self())) {
    RecordExitCode(uExitCode);
    _exit(static_cast<int>(uExitCode));
  }
  auto process = ReferenceHandleAs<ProcessObject>(hProcess);
  if (!process) return FALSE;
  return process->Terminate(uExitCode) ? TRUE : FALSE;
}

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  if (!lpExitCode) return Fail(ERROR_NOACCESS);
  if (hProcess == CurrentProcessPseudoHandle() || ReferenceHandle(hProcess) == ObjectRef(Self())) {
    *lpExitCode = STILL_ACTIVE;
    return TRUE;
  }
  auto process = ReferenceHandleAs<ProcessObject>(hProcess);
  if (!process) return FALSE;
  *lpExitCode = process->ExitCode();
  return TRUE;
}

HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId) {
  return Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
    DWORD flags = bInheritHandle ? HANDLE_FLAG_INHERIT : 0;
    if (dwProcessId == static_cast<DWORD>(getpid())) return InsertHandle(Self(), dwDesiredAccess, flags);
    int pidfd = dwProcessId ? pidfd_open(static_cast<pid_t>(dwProcessId), 0) : -1;
    if (pidfd < 0) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    auto process = std::make_shared<ProcessObject>(static_cast<pid_t>(dwProcessId), pidfd, -1, -1, false, NORMAL_PRIORITY_CLASS);
    process->StartWatch();
    return InsertHandle(process, dwDesiredAccess, flags);
  });
}

HANDLE WINAPI GetCurrentProcess(void) { return CurrentProcessPseudoHandle(); }

DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

DWORD WINAPI GetPriorityClass(HANDLE hProcess) {
  if (hProcess == CurrentProcessPseudoHandle() || ReferenceHandle(hProcess) == ObjectRef(Self())) return CurrentPriorityClass();
  auto process = ReferenceHandleAs<ProcessObject>(hProcess);
  return process ? process->PriorityClass() : 0;
}

BOOL WINAPI SetPriorityClass(HANDLE hProcess, DWORD dwPriorityClass) {
  if (ValidPriorityClass(dwPriorityClass) != dwPriorityClass || dwPriorityClass == 0) return Fail(ERROR_INVALID_PARAMETER);
  if (hProcess == CurrentProcessPseudoHandle() || ReferenceHandle(hProcess) == ObjectRef(Self())) {
    g_priorityClass = dwPriorityClass;
    setpriority(PRIO_PROCESS, 0, NiceOfClass(dwPriorityClass));
    return TRUE;
  }
  auto process = ReferenceHandleAs<ProcessObject>(hProcess);
  if (!process) return FALSE;
  process->SetPriorityClass(dwPriorityClass);
  return TRUE;
}
