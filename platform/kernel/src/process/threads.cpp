// Threads of this process: CreateThread and the thread functions.
//
// A thread holds its own owner lock from its start to its end, so the
// kernel marks the thread as ended however it ends (return, ExitThread,
// TerminateThread) and a wait on its handle wakes.

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "quiv/kernel/errors.h"
#include "quiv/kernel/processes.h"

namespace quiv {

namespace {

struct ThreadState {
  WaitWords words;
  uint32_t ended;
};

class ThreadRecord;
thread_local ThreadRecord *t_current = nullptr;

class ThreadRecord final : public ThreadControl {
 public:
  ThreadRecord() { life_.Init(false); }
  const char *TypeName() const override { return "Thread"; }
  SyncLock &Lock() override { return ProcessLock(); }
  WaitWords &Words() override { return state_.words; }
  bool Refresh() override {
    if (state_.ended || !life_.HolderDied()) return false;
    state_.ended = 1;
    return true;
  }
  bool Ready(uint32_t) override { return state_.ended; }
  std::atomic<uint32_t> *DeathWord(uint32_t *expected) override { return life_.PrepareSleep(expected) ? life_.Word() : nullptr; }

  DWORD Id() override { return tid_; }
  DWORD Resume() override {
    std::lock_guard<std::mutex> hold(gate_);
    DWORD previous = suspend_.load();
    if (previous) {
      suspend_.store(previous - 1);
      if (previous == 1) FutexWake(&suspend_, 1);
    }
    return previous;
  }
  DWORD Suspend() override {
    std::lock_guard<std::mutex> hold(gate_);
    // Only a thread that has not started to run can be held.
    if (!suspend_ && pastGate_) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return DWORD(-1);
    }
    return suspend_.fetch_add(1);
  }
  bool SetPriority(int priority) override {
    priority_ = priority;
    if (!Ended()) setpriority(PRIO_PROCESS, tid_, NiceOfThread(CurrentPriorityClass(), priority));
    return true;
  }
  int Priority() override { return priority_; }
  DWORD ExitCode() override { return Ended() ? exitCode_.load() : STILL_ACTIVE; }
  bool Terminate(DWORD code) override;

  bool Ended() { return life_.HolderDied(); }
  // Called on the thread itself when it starts or is first seen.
  void Adopt() {
    tid_ = CurrentThreadTid();
    thread_ = pthread_self();
    life_.Take();
    t_current = this;
  }
  void SetExitCode(DWORD code) { exitCode_ = code; }
  OwnerLock &Life() { return life_; }

  // For CreateThread.
  LPTHREAD_START_ROUTINE start = nullptr;
  void *parameter = nullptr;
  std::atomic<uint32_t> started{0};
  // Holds a thread created suspended until it is resumed. A futex word
  // rather than a condition variable: a thread terminated while it waits
  // here must leave nothing behind that blocks its record's destruction.
  void PassGate() {
    for (;;) {
      uint32_t count;
      {
        std::lock_guard<std::mutex> hold(gate_);
        count = suspend_.load();
        if (count == 0) {
          pastGate_ = true;
          return;
        }
      }
      FutexWait(&suspend_, count);
    }
  }
  void SetInitialSuspend(DWORD count) { suspend_ = count; }
  pthread_t Thread() const { return thread_; }

 private:
  ThreadState state_{};
  OwnerLock life_;
  DWORD tid_ = 0;
  pthread_t thread_{};
  std::atomic<DWORD> exitCode_{STILL_ACTIVE};
  int priority_ = THREAD_PRIORITY_NORMAL;
  std::mutex gate_;
  std::atomic<uint32_t> suspend_{0};
  bool pastGate_ = false;
};

// Records of live threads by id; a record stays until its thread has
// ended, since the thread's owner lock is on the kernel's list till then.
struct Registry {
  std::mutex lock;
  std::map<DWORD, std::shared_ptr<ThreadRecord>> threads;

  void Add(const std::shared_ptr<ThreadRecord> &record) {
    std::lock_guard<std::mutex> hold(lock);
    for (auto it = threads.begin(); it != threads.end();) it = it->second->Ended() ? threads.erase(it) : std::next(it);
    threads[record->Id()] = record;
  }
  std::shared_ptr<ThreadRecord> Find(ThreadRecord *record) {
    std::lock_guard<std::mutex> hold(lock);
    auto it = threads.find(record->Id());
    return it != threads.end() && it->second.get() == record ? it->second : nullptr;
  }
};

Registry &Threads() {
  static auto *registry = new Registry;
  return *registry;
}

// The signal TerminateThread sends: the thread ends on the spot, as on
// Windows, without running anything of its own.
constexpr int kTerminateSignal = 40;

void OnTerminateSignal(int) { syscall(SYS_exit, 0); }

void InstallTerminateHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    sigaction(kTerminateSignal, &action, nullptr);
  });
}

bool ThreadRecord::Terminate(DWORD code) {
  if (Ended()) return true;
  if (this == t_current) {
    SetExitCode(code);
    syscall(SYS_exit, 0);
  }
  InstallTerminateHandler();
  exitCode_ = code;
  pthread_kill(thread_, kTerminateSignal);
  return true;
}

ThreadRecord *CurrentRecord() {
  if (!t_current) {
    auto record = std::make_shared<ThreadRecord>();
    record->Adopt();
    Threads().Add(record);
  }
  return t_current;
}

void *ThreadMain(void *argument) {
  auto *record = static_cast<ThreadRecord *>(argument);
  record->Adopt();
  record->started.store(1, std::memory_order_release);
  FutexWake(&record->started, 1);
  record->PassGate();
  record->SetExitCode(record->start(record->parameter));
  return nullptr;
}

std::shared_ptr<ThreadControl> ReferenceThread(HANDLE handle) {
  if (handle == CurrentThreadPseudoHandle()) return std::static_pointer_cast<ThreadControl>(CurrentThreadObject());
  return ReferenceHandleAs<ThreadControl>(handle);
}

bool ValidThreadPriority(int priority) {
  return (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) || priority == THREAD_PRIORITY_IDLE ||
         priority == THREAD_PRIORITY_TIME_CRITICAL;
}

}  // namespace

DescriptorWatch::~DescriptorWatch() = default;

std::shared_ptr<Waitable> CurrentThreadObject() { return Threads().Find(CurrentRecord()); }

int NiceOfClass(DWORD priorityClass) {
  switch (priorityClass) {
    case IDLE_PRIORITY_CLASS:
      return 15;
    case BELOW_NORMAL_PRIORITY_CLASS:
      return 5;
    case ABOVE_NORMAL_PRIORITY_CLASS:
      return -5;
    case HIGH_PRIORITY_CLASS:
      return -10;
    case REALTIME_PRIORITY_CLASS:
      return -15;
    default:
      return 0;
  }
}

int NiceOfThread(DWORD priorityClass, int threadPriority) {
  if (threadPriority == THREAD_PRIORITY_IDLE) return 19;
  if (threadPriority == THREAD_PRIORITY_TIME_CRITICAL) return -20;
  return std::clamp(NiceOfClass(priorityClass) - 2 * threadPriority, -20, 19);
}

}  // namespace quiv

using namespace quiv;

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                           LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  return Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
    if (!lpStartAddress) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    auto record = std::make_shared<ThreadRecord>();
    record->start = lpStartAddress;
    record->parameter = lpParameter;
    record->SetInitialSuspend(dwCreationFlags & CREATE_SUSPENDED ? 1 : 0);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // The size asked for is a minimum; small requests get the usual stack.
    size_t stack = 0;
    pthread_attr_getstacksize(&attr, &stack);
    if (dwStackSize > stack) pthread_attr_setstacksize(&attr, (dwStackSize + 65535) & ~size_t(65535));
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, ThreadMain, record.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    // The new thread takes its owner lock and id before anyone can wait on it.
    while (record->started.load(std::memory_order_acquire) == 0) FutexWait(&record->started, 0);
    Threads().Add(record);
    DWORD flags = lpThreadAttributes && lpThreadAttributes->bInheritHandle ? HANDLE_FLAG_INHERIT : 0;
    HANDLE handle = InsertHandle(record, THREAD_ALL_ACCESS, flags);
    if (!handle) {
      record->Resume();
      return nullptr;
    }
    if (lpThreadId) *lpThreadId = record->Id();
    return handle;
  });
}

void WINAPI ExitThread(DWORD dwExitCode) {
  CurrentRecord()->SetExitCode(dwExitCode);
  pthread_exit(nullptr);
}

BOOL WINAPI TerminateThread(HANDLE hThread, DWORD dwExitCode) {
  auto thread = ReferenceThread(hThread);
  if (!thread) return FALSE;
  return thread->Terminate(dwExitCode) ? TRUE : FALSE;
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  auto thread = ReferenceThread(hThread);
  if (!thread) return FALSE;
  if (!lpExitCode) return Fail(ERROR_NOACCESS);
  *lpExitCode = thread->ExitCode();
  return TRUE;
}

HANDLE WINAPI GetCurrentThread(void) { return CurrentThreadPseudoHandle(); }

DWORD WINAPI GetCurrentThreadId(void) { return CurrentThreadTid(); }

DWORD WINAPI ResumeThread(HANDLE hThread) {
  auto thread = ReferenceThread(hThread);
  if (!thread) return DWORD(-1);
  return thread->Resume();
}

DWORD WINAPI SuspendThread(HANDLE hThread) {
  auto thread = ReferenceThread(hThread);
  if (!thread) return DWORD(-1);
  return thread->Suspend();
}

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
  auto thread = ReferenceThread(hThread);
  if (!thread) return FALSE;
  if (!ValidThreadPriority(nPriority)) return Fail(ERROR_INVALID_PARAMETER);
  return thread->SetPriority(nPriority) ? TRUE : FALSE;
}

int WINAPI GetThreadPriority(HANDLE hThread) {
  auto thread = ReferenceThread(hThread);
  if (!thread) return THREAD_PRIORITY_ERROR_RETURN;
  return thread->Priority();
}
