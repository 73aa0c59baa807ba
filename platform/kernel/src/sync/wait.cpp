// Locks, futex words and the wait functions.

#include <errno.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include "quiv/kernel/clock.h"
#include "quiv/kernel/errors.h"
#include "quiv/kernel/waitable.h"

namespace quiv {

void SyncLock::Init(bool shared) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  if (shared) {
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  }
  pthread_mutex_init(&mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  recovered = 0;
}

void SyncLock::Lock() {
  // A process that died holding a shared lock left its state as it was:
  // the state of one object is small enough to be taken as it stands, and
  // the memory's owner restores its own tables when it sees the mark.
  if (pthread_mutex_lock(&mutex) == EOWNERDEAD) {
    recovered = 1;
    pthread_mutex_consistent(&mutex);
  }
}

void SyncLock::Unlock() { pthread_mutex_unlock(&mutex); }

SyncLock &ProcessLock() {
  static SyncLock *lock = [] {
    auto *l = new SyncLock;
    l->Init(false);
    return l;
  }();
  return *lock;
}

void OwnerLock::Init(bool shared) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  if (shared) pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  // Robust in both cases, unlike SyncLock, since the death of a single thread has to show in the
  // lock word.
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

// Tries without blocking, because MutexObject::Take calls it with the object's SyncLock held.
// EOWNERDEAD means the lock was acquired from a dead holder; it must be made consistent or it
// becomes unusable after the unlock.
bool OwnerLock::Take() {
  int rc = pthread_mutex_trylock(&mutex);
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(&mutex);
    return true;
  }
  return rc == 0;
}

void OwnerLock::Give() { pthread_mutex_unlock(&mutex); }

// Reaches into glibc's pthread_mutex_t: for a robust mutex this word holds the owner's thread id
// together with the FUTEX_WAITERS and FUTEX_OWNER_DIED bits.
std::atomic<uint32_t> *OwnerLock::Word() { return reinterpret_cast<std::atomic<uint32_t> *>(&mutex.__data.__lock); }

bool OwnerLock::HolderDied() { return (Word()->load(std::memory_order_acquire) & FUTEX_OWNER_DIED) != 0; }

// When a holder dies, the kernel wakes a sleeper on the word only if FUTEX_WAITERS is set, so the
// bit goes in before the sleep. *expected includes it: holder 1234 (0x4D2) gives 0x800004D2, the
// value the futex call compares. A failed exchange reloads value and the checks start over.
bool OwnerLock::PrepareSleep(uint32_t *expected) {
  std::atomic<uint32_t> *word = Word();
  uint32_t value = word->load(std::memory_order_acquire);
  for (;;) {
    if ((value & FUTEX_TID_MASK) == 0 || (value & FUTEX_OWNER_DIED)) return false;
    if (value & FUTEX_WAITERS) break;
    if (word->compare_exchange_weak(value, value | FUTEX_WAITERS, std::memory_order_acq_rel)) {
      value |= FUTEX_WAITERS;
      break;
    }
  }
  *expected = value;
  return true;
}

void FutexWait(std::atomic<uint32_t> *word, uint32_t expected) {
  syscall(SYS_futex, reinterpret_cast<uint32_t *>(word), FUTEX_WAIT, expected, nullptr, nullptr, 0);
}

void FutexWake(std::atomic<uint32_t> *word, int count) {
  syscall(SYS_futex, reinterpret_cast<uint32_t *>(word), FUTEX_WAKE, count, nullptr, nullptr, 0);
}

void WakeAll(std::atomic<uint32_t> *word) { FutexWake(word, INT_MAX); }

void KeepUntilHolderDies(std::shared_ptr<void> memory, OwnerLock *lock) {
  struct Kept {
    std::shared_ptr<void> memory;
    OwnerLock *lock;
  };
  static std::mutex guard;
  static auto *kept = new std::vector<Kept>;
  std::lock_guard<std::mutex> hold(guard);
  // An entry goes when a later call finds its holder dead. Freed earlier, the memory would still
  // be on the living thread's robust list, which the kernel walks when that thread exits.
  kept->erase(std::remove_if(kept->begin(), kept->end(), [](Kept &k) { return k.lock->HolderDied(); }), kept->end());
  kept->push_back({std::move(memory), lock});
}

uint32_t CurrentThreadTid() {
  static thread_local uint32_t tid = static_cast<uint32_t>(gettid());
  return tid;
}

namespace {

std::atomic<const MessageQueueHook *> g_queueHook{nullptr};

constexpr DWORD kNotYet = 0xFFFFFFFE;

// Sleeps until one of the words changes, a wake or the deadline.
void SleepOnWords(futex_waitv *words, unsigned count, const timespec *deadline) {
  if (count == 0) {
    // Nothing to watch (a message wait before the queue exists): just the time.
    if (deadline) {
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, deadline, nullptr);
    } else {
      static std::atomic<uint32_t> never{0};
      FutexWait(&never, 0);
    }
    return;
  }
  // The result is ignored: a changed word, a timeout and a signal all lead back to WaitForObjects,
  // which checks everything again. The deadline is absolute, so sleeping again does not extend the
  // wait.
  syscall(SYS_futex_waitv, words, count, 0, deadline, CLOCK_MONOTONIC);
}

futex_waitv WaitEntry(std::atomic<uint32_t> *word, uint32_t expected) {
  futex_waitv entry{};
  entry.val = expected;
  entry.uaddr = reinterpret_cast<uintptr_t>(word);
  entry.flags = FUTEX_32;
  return entry;
}

bool Passed(const timespec &deadline) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec);
}

}  // namespace

void SetMessageQueueHook(const MessageQueueHook *hook) { g_queueHook.store(hook, std::memory_order_release); }

DWORD WaitForObjects(std::shared_ptr<Waitable> *objects, DWORD count, bool waitAll, DWORD timeout, DWORD queueMask) {
  const MessageQueueHook *hook = queueMask ? g_queueHook.load(std::memory_order_acquire) : nullptr;
  std::atomic<uint32_t> *queueWord = hook ? hook->wakeWord() : nullptr;
  if (!queueWord) hook = nullptr;

  // The distinct locks, in address order, so that waits never deadlock.
  SyncLock *locks[MAXIMUM_WAIT_OBJECTS];
  // Unnamed objects share ProcessLock, and locking it twice would hang this thread, so three
  // unnamed events yield one entry.
  unsigned lockCount = 0;
  for (DWORD i = 0; i < count; ++i) {
    SyncLock *lock = &objects[i]->Lock();
    if (std::find(locks, locks + lockCount, lock) == locks + lockCount) locks[lockCount++] = lock;
  }
  std::sort(locks, locks + lockCount);
  // A wait for all may name each object once; an object named twice by a
  // wait for any is only watched once.
  Waitable *distinct[MAXIMUM_WAIT_OBJECTS];
  unsigned distinctCount = 0;
  for (DWORD i = 0; i < count; ++i) {
    Waitable *object = objects[i].get();
    bool seen = false;
    // Compared by wait words rather than by object, since two objects opened on one name are
    // separate wrappers of the same state.
    for (unsigned j = 0; j < distinctCount && !seen; ++j) seen = &distinct[j]->Words() == &object->Words();
    if (seen && waitAll) return Fail(ERROR_INVALID_PARAMETER, WAIT_FAILED);
    if (!seen) distinct[distinctCount++] = object;
  }

  DWORD scaled = ScaleTimeout(timeout);
  timespec deadline{};
  bool forever = scaled == INFINITE;
  if (!forever) {
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += scaled / 1000;
    deadline.tv_nsec += long(scaled % 1000) * 1000000;
    // One carry is enough, as both parts are below a second: 2750 ms from 10.6 s gives 12 s and
    // 1350000000 ns, which becomes 13.35 s.
    if (deadline.tv_nsec >= 1000000000) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000;
    }
  }

  uint32_t tid = CurrentThreadTid();
  bool registered = false;
  // Room for a seq and a death word per object, plus the queue's word. A full plain wait needs at
  // most 2 * 64 = 128, the most futex_waitv accepts; a message wait, limited to 63 handles, needs
  // at most 127.
  futex_waitv words[2 * MAXIMUM_WAIT_OBJECTS + 1];
  for (;;) {
    // Read before hasInput is asked below, so that a change in between makes the sleep return at
    // once.
    uint32_t queueValue = hook ? queueWord->load(std::memory_order_acquire) : 0;
    std::atomic<uint32_t> *toWake[MAXIMUM_WAIT_OBJECTS];
    unsigned wakeCount = 0;
    unsigned wordCount = 0;
    DWORD result = kNotYet;

    for (unsigned i = 0; i < lockCount; ++i) locks[i]->Lock();
    for (unsigned i = 0; i < distinctCount; ++i) {
      if (registered) distinct[i]->Words().sleepers--;
      // The kernel wakes a single sleeper when an owner dies, so the thread that notices passes
      // the news on to the others after unlocking.
      if (distinct[i]->Refresh() && MarkChanged(distinct[i]->Words())) toWake[wakeCount++] = &distinct[i]->Words().seq;
    }
    registered = false;
    if (!waitAll) {
      // The lowest ready index wins. i runs over the caller's array, not distinct, because the
      // result names the caller's position: an abandoned mutex at index 2 gives WAIT_ABANDONED_0 +
      // 2.
      for (DWORD i = 0; i < count && result == kNotYet; ++i)
        if (objects[i]->Ready(tid)) result = (objects[i]->Take(tid) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
    } else {
      bool all = true;
      // Nothing is taken until all are ready, and the locks stay held between the two passes, so
      // the wait does not sleep while holding part of its objects.
      for (DWORD i = 0; i < count && all; ++i) all = objects[i]->Ready(tid);
      if (all) {
        result = WAIT_OBJECT_0;
        for (DWORD i = 0; i < count; ++i)
          if (objects[i]->Take(tid) && result == WAIT_OBJECT_0) result = WAIT_ABANDONED_0 + i;
      }
    }
    // Comes after the readiness check, so a zero timeout still takes a ready object. With a hook
    // the timeout is decided further down, because queue input has to be looked at first.
    if (result == kNotYet && !hook && (scaled == 0 || (!forever && Passed(deadline)))) result = WAIT_TIMEOUT;
    if (result == kNotYet) {
      // seq is read under the lock that guards the state just checked. If it changes after the
      // unlock, it no longer matches the expected value and the sleep returns at once instead of
      // missing the wake.
      for (unsigned i = 0; i < distinctCount; ++i) {
        WaitWords &w = distinct[i]->Words();
        w.sleepers++;
        words[wordCount++] = WaitEntry(&w.seq, w.seq.load(std::memory_order_relaxed));
        uint32_t expected;
        if (std::atomic<uint32_t> *death = distinct[i]->DeathWord(&expected)) words[wordCount++] = WaitEntry(death, expected);
      }
      registered = true;
    }
    for (unsigned i = lockCount; i-- > 0;) locks[i]->Unlock();
    for (unsigned i = 0; i < wakeCount; ++i) WakeAll(toWake[i]);
    if (result != kNotYet) return result;

    if (hook) {
      bool input = hook->hasInput(queueMask);
      if (input || scaled == 0 || (!forever && Passed(deadline))) {
        // This exit skips the next turn of the loop, so the sleepers added above are taken back
        // here; otherwise a later Pulse would count this thread.
        for (unsigned i = 0; i < lockCount; ++i) locks[i]->Lock();
        for (unsigned i = 0; i < distinctCount; ++i) distinct[i]->Words().sleepers--;
        for (unsigned i = lockCount; i-- > 0;) locks[i]->Unlock();
        return input ? WAIT_OBJECT_0 + count : WAIT_TIMEOUT;
      }
      words[wordCount++] = WaitEntry(queueWord, queueValue);
    }
    SleepOnWords(words, wordCount, forever ? nullptr : &deadline);
  }
}

}  // namespace quiv

using namespace quiv;

namespace {

DWORD WaitOnHandles(DWORD count, const HANDLE *handles, bool waitAll, DWORD timeout, DWORD queueMask, DWORD limit) {
  if (count > limit || (count == 0 && queueMask == 0)) return Fail(ERROR_INVALID_PARAMETER, WAIT_FAILED);
  if (count && !handles) return Fail(ERROR_NOACCESS, WAIT_FAILED);
  // These references keep the objects alive for the whole wait, even if a handle is closed
  // meanwhile.
  std::shared_ptr<Waitable> objects[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) {
    objects[i] = ReferenceWaitable(handles[i]);
    if (!objects[i]) return WAIT_FAILED;
  }
  return WaitForObjects(objects, count, waitAll, timeout, queueMask);
}

}  // namespace

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  std::shared_ptr<Waitable> object = ReferenceWaitable(hHandle);
  if (!object) return WAIT_FAILED;
  return WaitForObjects(&object, 1, false, dwMilliseconds);
}

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE *lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  return WaitOnHandles(nCount, lpHandles, bWaitAll != FALSE, dwMilliseconds, 0, MAXIMUM_WAIT_OBJECTS);
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE *pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                       DWORD dwWakeMask) {
  // One slot of the 64 is the queue's. Without a queue mask it is a plain wait.
  if (dwWakeMask == 0) return WaitOnHandles(nCount, pHandles, fWaitAll != FALSE, dwMilliseconds, 0, MAXIMUM_WAIT_OBJECTS - 1);
  // With at most 63 handles, the queue's result WAIT_OBJECT_0 + count stays within the 64 indexes.
  return WaitOnHandles(nCount, pHandles, fWaitAll != FALSE, dwMilliseconds, dwWakeMask, MAXIMUM_WAIT_OBJECTS - 1);
}
