// Events, mutexes, semaphores and the waits, within one process.

#include <windows.h>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "owned_handle.h"
#include "quiv/kernel/waitable.h"
#include "test_machine.h"

using quiv::testing::TestMachine;

namespace {

using Handle = quiv::testing::OwnedHandle;

DWORD WaitNow(HANDLE h) { return WaitForSingleObject(h, 0); }

// Runs fn on a new thread and returns it (joinable).
template <class F>
std::thread Start(F fn) {
  return std::thread(fn);
}

// Returns once n threads sleep in waits on h, so that what follows happens
// while they wait (or after ten seconds, for the test to fail on).
void AwaitSleepers(HANDLE h, uint32_t n) {
  auto object = quiv::ReferenceWaitable(h);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    object->Lock().Lock();
    uint32_t sleepers = object->Words().sleepers;
    object->Lock().Unlock();
    if (sleepers == n || std::chrono::steady_clock::now() > deadline) return;
    std::this_thread::yield();
  }
}

// The same for a condition of the test's own.
template <class Condition>
void AwaitTrue(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

struct EventCase {
  BOOL manual;
  BOOL initial;
  DWORD first, second;  // two waits with no time-out
};

class EventStateTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventStateTest, WaitsConsumeOnlyAutoReset) {
  const EventCase &c = GetParam();
  Handle e(CreateEventW(nullptr, c.manual, c.initial, nullptr));
  ASSERT_NE(e.get(), nullptr);
  EXPECT_EQ(WaitNow(e), c.first);
  EXPECT_EQ(WaitNow(e), c.second);
}

INSTANTIATE_TEST_SUITE_P(Events, EventStateTest,
                         ::testing::Values(EventCase{TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
                                           EventCase{FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
                                           EventCase{TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
                                           EventCase{FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT}));

TEST(Events, SetResetAndPulseWithoutWaiters) {
  for (BOOL manual : {TRUE, FALSE}) {
    SCOPED_TRACE(manual ? "manual" : "auto");
    Handle e(CreateEventW(nullptr, manual, FALSE, nullptr));
    SetLastError(1234);
    EXPECT_TRUE(SetEvent(e));
    EXPECT_EQ(GetLastError(), 1234u);
    EXPECT_TRUE(SetEvent(e));  // setting twice still releases one wait of an auto event
    EXPECT_EQ(WaitNow(e), WAIT_OBJECT_0);
    EXPECT_TRUE(SetEvent(e));
    EXPECT_TRUE(ResetEvent(e));
    EXPECT_EQ(WaitNow(e), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(e));
    EXPECT_TRUE(PulseEvent(e));  // nobody waits: just reset
    EXPECT_EQ(WaitNow(e), WAIT_TIMEOUT);
  }
}

TEST(Events, AutoResetReleasesExactlyOneOfTwoWaiters) {
  Handle e(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i)
    waiters.push_back(Start([&] {
      if (WaitForSingleObject(e, 10000) == WAIT_OBJECT_0) released++;
    }));
  AwaitSleepers(e, 2);
  SetEvent(e);
  // One woke; the other sleeps on.
  AwaitTrue([&] { return released.load() == 1; });
  AwaitSleepers(e, 1);
  EXPECT_EQ(released.load(), 1);
  EXPECT_EQ(WaitNow(e), WAIT_TIMEOUT);  // the release used the signal up
  SetEvent(e);
  for (auto &t : waiters) t.join();
  EXPECT_EQ(released.load(), 2);
}

TEST(Events, PulseReleasesTheWaitingThreads) {
  struct Case {
    BOOL manual;
    int released;
  };
  for (Case c : {Case{TRUE, 3}, Case{FALSE, 1}}) {
    SCOPED_TRACE(c.manual ? "manual" : "auto");
    Handle e(CreateEventW(nullptr, c.manual, FALSE, nullptr));
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
      waiters.push_back(Start([&] {
        if (WaitForSingleObject(e, 3000) == WAIT_OBJECT_0) released++;
      }));
    // Pulse once all three sleep on it.
    AwaitSleepers(e, 3);
    PulseEvent(e);
    for (auto &t : waiters) t.join();
    EXPECT_EQ(released.load(), c.released);
    EXPECT_EQ(WaitNow(e), WAIT_TIMEOUT);
  }
}

TEST(Mutexes, OwnerRecursesAndOnlyTheOwnerReleases) {
  Handle m(CreateMutexW(nullptr, TRUE, nullptr));
  ASSERT_NE(m.get(), nullptr);
  EXPECT_EQ(WaitNow(m), WAIT_OBJECT_0);  // recursion: held twice now
  Start([&] {
    EXPECT_EQ(WaitNow(m), WAIT_TIMEOUT);
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  }).join();
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  Start([&] {
    EXPECT_EQ(WaitNow(m), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
  }).join();
}

TEST(Mutexes, AbandonedWhenTheOwnerThreadEnds) {
  Handle m(CreateMutexW(nullptr, FALSE, nullptr));
  Handle owned(CreateEventW(nullptr, TRUE, FALSE, nullptr)), end(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // A waiter asleep before the owner ends is woken by the end itself.
  std::thread waiter;
  DWORD waited = 0;
  std::thread owner = Start([&] {
    EXPECT_EQ(WaitNow(m), WAIT_OBJECT_0);
    SetEvent(owned);
    WaitForSingleObject(end, 10000);
  });
  ASSERT_EQ(WaitForSingleObject(owned, 10000), WAIT_OBJECT_0);
  waiter = Start([&] {
    waited = WaitForSingleObject(m, 10000);
    if (waited == WAIT_ABANDONED) ReleaseMutex(m);
  });
  AwaitSleepers(m, 1);
  SetEvent(end);
  owner.join();
  waiter.join();
  EXPECT_EQ(waited, static_cast<DWORD>(WAIT_ABANDONED));
  // Once taken, it is an ordinary mutex again.
  EXPECT_EQ(WaitNow(m), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
}

TEST(Mutexes, AbandonedMutexInAWaitForAll) {
  Handle m(CreateMutexW(nullptr, FALSE, nullptr));
  Handle e(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  Start([&] { WaitNow(m); }).join();
  HANDLE both[2] = {e, m};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_ABANDONED_0 + 1));
  EXPECT_TRUE(ReleaseMutex(m));
}

TEST(Semaphores, ReleaseCountsAndLimits) {
  Handle s(CreateSemaphoreW(nullptr, 1, 2, nullptr));
  struct Case {
    LONG count;
    BOOL ok;
    DWORD error;
    LONG previous;
  };
  const Case cases[] = {
      {2, FALSE, ERROR_TOO_MANY_POSTS, 77},  // 1 + 2 > 2
      {1, TRUE, 0, 1},
      {0, TRUE, 0, 2},
      {-1, FALSE, ERROR_TOO_MANY_POSTS, 77},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.count);
    LONG previous = 77;
    SetLastError(0);
    EXPECT_EQ(ReleaseSemaphore(s, c.count, &previous), c.ok);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(previous, c.previous);
  }
  EXPECT_EQ(WaitNow(s), WAIT_OBJECT_0);
  EXPECT_EQ(WaitNow(s), WAIT_OBJECT_0);
  EXPECT_EQ(WaitNow(s), WAIT_TIMEOUT);
}

TEST(Semaphores, BadCountsAreRefused) {
  struct Case {
    LONG initial, maximum;
  };
  for (Case c : {Case{3, 2}, Case{-1, 2}, Case{0, 0}}) {
    SetLastError(0);
    EXPECT_EQ(CreateSemaphoreW(nullptr, c.initial, c.maximum, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST(Waits, BadArguments) {
  Handle e(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  HANDLE bogus = reinterpret_cast<HANDLE>(0x1234);
  HANDLE withBad[2] = {e, bogus};
  HANDLE twice[2] = {e, e};
  struct Case {
    const char *what;
    DWORD result;
    DWORD error;
  };
  auto check = [](const Case &c, DWORD result) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(result, c.result);
    if (c.result == WAIT_FAILED) {
      EXPECT_EQ(GetLastError(), c.error);
    }
  };
  SetLastError(0);
  check({"bogus", WAIT_FAILED, ERROR_INVALID_HANDLE}, WaitForSingleObject(bogus, 0));
  check({"null", WAIT_FAILED, ERROR_INVALID_HANDLE}, WaitForSingleObject(nullptr, 0));
  check({"bad among", WAIT_FAILED, ERROR_INVALID_HANDLE}, WaitForMultipleObjects(2, withBad, FALSE, 0));
  check({"none", WAIT_FAILED, ERROR_INVALID_PARAMETER}, WaitForMultipleObjects(0, withBad, FALSE, 0));
  check({"65", WAIT_FAILED, ERROR_INVALID_PARAMETER}, WaitForMultipleObjects(65, withBad, FALSE, 0));
  check({"twice, all", WAIT_FAILED, ERROR_INVALID_PARAMETER}, WaitForMultipleObjects(2, twice, TRUE, 0));
  check({"twice, any", WAIT_OBJECT_0, 0}, WaitForMultipleObjects(2, twice, FALSE, 0));
  check({"own process", WAIT_TIMEOUT, 0}, WaitForSingleObject(GetCurrentProcess(), 0));
  check({"own thread", WAIT_TIMEOUT, 0}, WaitForSingleObject(GetCurrentThread(), 0));
  HANDLE closed = e.Release();
  CloseHandle(closed);
  check({"closed", WAIT_FAILED, ERROR_INVALID_HANDLE}, WaitForSingleObject(closed, 0));
}

TEST(Waits, WaitForAnyGivesTheLowestReadyIndex) {
  Handle a(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  Handle b(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  Handle c(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  HANDLE all[3] = {a, b, c};
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 1);
  SetEvent(a);
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0);
}

TEST(Waits, WaitForAllTakesAllOrNothing) {
  Handle s(CreateSemaphoreW(nullptr, 1, 1, nullptr));
  Handle e(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  HANDLE both[2] = {s, e};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
  LONG previous = -1;
  ReleaseSemaphore(s, 0, &previous);
  EXPECT_EQ(previous, 1);  // not taken by the failed wait
  std::thread waiter = Start([&] { EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10000), WAIT_OBJECT_0); });
  AwaitSleepers(e, 1);
  SetEvent(e);
  waiter.join();
  EXPECT_EQ(WaitNow(s), WAIT_TIMEOUT);
  EXPECT_EQ(WaitNow(e), WAIT_TIMEOUT);
}

TEST(Waits, WakesWhenAnObjectIsSignaledFromAnotherThread) {
  Handle e(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  Handle never(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  HANDLE both[2] = {never, e};
  std::thread setter = Start([&] {
    AwaitSleepers(e, 1);
    SetEvent(e);
  });
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_OBJECT_0 + 1);
  setter.join();
}

TEST(Waits, TimeOutsFollowTheTimeScale) {
  TestMachine::Options options;
  options.timeScale = 100;
  TestMachine machine(options);
  Handle e(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(e, 3000), WAIT_TIMEOUT);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_GE(elapsed.count(), 25);
  EXPECT_LT(elapsed.count(), 1000);
}

TEST(Waits, AnIdleWaitUsesNoProcessorTime) {
  Handle e(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  EXPECT_EQ(WaitForSingleObject(e, 300), WAIT_TIMEOUT);
  getrusage(RUSAGE_SELF, &after);
  auto usec = [](const rusage &r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000L + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
  };
  EXPECT_LT(usec(after) - usec(before), 30000);
}

// A stand-in message queue for MsgWaitForMultipleObjects.
std::atomic<uint32_t> g_queueWord{0};
std::atomic<bool> g_queueInput{false};
const quiv::MessageQueueHook kFakeQueue = {
    [] { return &g_queueWord; },
    [](DWORD mask) { return (mask & QS_POSTMESSAGE) && g_queueInput.load(); },
};

TEST(Waits, MessageWaitWakesOnQueueInput) {
  Handle e(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  HANDLE one[1] = {e};
  // Without a queue it is a plain wait.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, one, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
  quiv::SetMessageQueueHook(&kFakeQueue);
  g_queueInput = false;
  std::thread poster = Start([&] {
    AwaitSleepers(e, 1);
    g_queueInput = true;
    g_queueWord++;
    quiv::WakeAll(&g_queueWord);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, one, FALSE, 10000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  poster.join();
  // Objects come first; a mask without the input's kind ignores it.
  SetEvent(e);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, one, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, one, FALSE, 20, QS_KEY), WAIT_TIMEOUT);
  quiv::SetMessageQueueHook(nullptr);
}

TEST(CriticalSections, RecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  Start([&] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); }).join();
  LeaveCriticalSection(&cs);
  Start([&] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); }).join();
  LeaveCriticalSection(&cs);
  Start([&] {
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);
  }).join();

  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.push_back(Start([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&cs);
        EnterCriticalSection(&cs);
        ++counter;
        LeaveCriticalSection(&cs);
        LeaveCriticalSection(&cs);
      }
    }));
  for (auto &t : threads) t.join();
  EXPECT_EQ(counter, 80000);
  DeleteCriticalSection(&cs);
}

TEST(Interlocked, ResultsAsWindowsGivesThem) {
  LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 12);  // no match: unchanged
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
  EXPECT_EQ(v, 1);
  int a = 0, b = 0;
  PVOID p = &a;
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, &a), &a);
  EXPECT_EQ(InterlockedExchangePointer(&p, nullptr), &b);
}

}  // namespace
