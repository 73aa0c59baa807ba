// The machine's clock and its time scale, Sleep, and the wall clock.

#include <windows.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "quiv/kernel/clock.h"
#include "quiv/kernel/machine.h"
#include "test_machine.h"

using quiv::testing::TestMachine;

namespace {

TestMachine::Options Scaled(double scale) {
  TestMachine::Options options;
  options.timeScale = scale;
  return options;
}

double RealMilliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

TEST(ScaleTimeoutTest, DividesRoundingUp) {
  struct Case {
    double scale;
    DWORD in;
    DWORD out;
  } cases[] = {
      {1, 1000, 1000},
      {10, 1000, 100},
      {3, 1000, 334},
      {1000, 1, 1},
      {1000, 999, 1},
      {10, 0, 0},
      {10, INFINITE, INFINITE},
      {0.1, 1000, 10000},
      {0.001, 0xFFFFFFF0u, INFINITE - 1},  // a slowed time-out stays finite
  };
  for (const Case &c : cases) {
    TestMachine machine(Scaled(c.scale));
    EXPECT_EQ(quiv::TimeScale(), c.scale);
    EXPECT_EQ(quiv::ScaleTimeout(c.in), c.out) << c.scale << " " << c.in;
  }
}

TEST(TickCountTest, RunsAtTheTimeScale) {
  struct Case {
    double scale;
    DWORD sleep;
  } cases[] = {{1, 50}, {50, 2000}};
  for (const Case &c : cases) {
    TestMachine machine(Scaled(c.scale));
    auto start = std::chrono::steady_clock::now();
    ULONGLONG ticks = GetTickCount64();
    Sleep(c.sleep);
    ULONGLONG elapsed = GetTickCount64() - ticks;
    double real = RealMilliseconds(start);
    EXPECT_GE(elapsed, c.sleep) << c.scale;
    EXPECT_GE(real, c.sleep / c.scale - 1) << c.scale;
    // The machine clock is the real one times the scale.
    EXPECT_LE(double(elapsed), real * c.scale + c.scale) << c.scale;
    EXPECT_LT(real, c.sleep / c.scale + 500) << c.scale;
    // GetTickCount is the low 32 bits of the same clock.
    ULONGLONG low = GetTickCount64();
    DWORD ticks32 = GetTickCount();
    ULONGLONG high = GetTickCount64();
    EXPECT_LE(DWORD(low), ticks32);
    EXPECT_LE(ticks32, DWORD(high));
  }
}

TEST(TickCountTest, StartsWithTheMachineAndIsSharedByItsProcesses) {
  TestMachine machine;
  DWORD before = GetTickCount();
  EXPECT_LT(before, 60000u);  // a fresh machine has just started
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Drop the clock state inherited from the parent (it is kept per root),
    // so that the child finds the machine's start as a new process would.
    std::string root = machine.Root();
    setenv("QUIV_ROOT", (root + "/elsewhere").c_str(), 1);
    quiv::ReloadMachine();
    GetTickCount();
    setenv("QUIV_ROOT", root.c_str(), 1);
    quiv::ReloadMachine();
    DWORD ticks = GetTickCount();
    _exit(write(fds[1], &ticks, sizeof ticks) == sizeof ticks ? 0 : 1);
  }
  DWORD child = 0;
  ASSERT_EQ(read(fds[0], &child, sizeof child), ssize_t(sizeof child));
  waitpid(pid, nullptr, 0);
  close(fds[0]);
  close(fds[1]);
  DWORD after = GetTickCount();
  EXPECT_LE(before, child);
  EXPECT_LE(child, after);
}

TEST(TickCountTest, NeverStepsBackWhenTheScaleChanges) {
  TestMachine machine(Scaled(100));
  ULONGLONG start = GetTickCount64();
  Sleep(1000);
  ULONGLONG fast = GetTickCount64();
  machine.Reconfigure(Scaled(1));
  ULONGLONG slow = GetTickCount64();
  EXPECT_GE(slow, fast);
  EXPECT_GE(fast - start, 1000u);
}

TEST(PerformanceCounterTest, RunsWithTheTickCount) {
  TestMachine machine(Scaled(20));
  LARGE_INTEGER frequency, count;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 10000000);
  ULONGLONG before = GetTickCount64();
  ASSERT_TRUE(QueryPerformanceCounter(&count));
  Sleep(400);
  LARGE_INTEGER later;
  ASSERT_TRUE(QueryPerformanceCounter(&later));
  ULONGLONG after = GetTickCount64();
  EXPECT_GE(ULONGLONG(count.QuadPart / 10000), before);
  EXPECT_LE(ULONGLONG(later.QuadPart / 10000), after);
  EXPECT_GE(later.QuadPart - count.QuadPart, 400 * 10000);

  SetLastError(0);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SleepTest, ZeroYieldsAtOnce) {
  TestMachine machine;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) Sleep(0);
  EXPECT_EQ(SleepEx(0, TRUE), 0u);
  EXPECT_LT(RealMilliseconds(start), 100.0);
}

// The wall clock is the host's, whatever the time scale.
TEST(WallClockTest, IsTheHostsAndUnscaled) {
  TestMachine machine(Scaled(1000));
  FILETIME ft;
  time_t before = time(nullptr);
  GetSystemTimeAsFileTime(&ft);
  SYSTEMTIME st;
  GetSystemTime(&st);
  time_t after = time(nullptr);
  uint64_t seconds = (quiv::FileTimeValue(ft) - quiv::kUnixEpochAsFileTime) / 10000000;
  EXPECT_GE(seconds, uint64_t(before));
  EXPECT_LE(seconds, uint64_t(after));

  tm utc;
  time_t t = time_t(seconds);
  gmtime_r(&t, &utc);
  EXPECT_EQ(st.wYear, utc.tm_year + 1900);
  EXPECT_EQ(st.wMonth, utc.tm_mon + 1);
  EXPECT_EQ(st.wDayOfWeek, utc.tm_wday);
  EXPECT_LT(st.wMilliseconds, 1000);

  Sleep(2000);  // 2 ms of real time
  FILETIME later;
  GetSystemTimeAsFileTime(&later);
  EXPECT_LT(quiv::FileTimeValue(later) - quiv::FileTimeValue(ft), 10000000u);
}

TEST(WallClockTest, LocalTimeFollowsTheHostZone) {
  TestMachine machine;
  const char *previous = getenv("TZ");
  std::string saved = previous ? previous : "";
  setenv("TZ", "MSK-3", 1);  // three hours east of UTC
  tzset();
  SYSTEMTIME utc, local;
  do {
    GetSystemTime(&utc);
    GetLocalTime(&local);
  } while (utc.wMinute != local.wMinute);  // read again across a minute's end
  if (previous)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  EXPECT_EQ(local.wHour, (utc.wHour + 3) % 24);
}

}  // namespace
