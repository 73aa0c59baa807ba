// Named objects shared by the processes of one machine root.

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "child_programs.h"
#include "test_machine.h"

using quiv::testing::FinishChild;
using quiv::testing::InstallProgram;
using quiv::testing::StartChild;
using quiv::testing::TestMachine;

namespace {

class SharedTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallProgram(machine_, "quivkid.exe", "C:\\apps\\quivkid.exe"); }
  TestMachine machine_;
};

TEST_F(SharedTest, SingleInstanceRace) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, u"Go");
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, u"Done");
  PROCESS_INFORMATION a = StartChild(u"C:\\apps\\quivkid.exe single App.Instance Go Done");
  PROCESS_INFORMATION b = StartChild(u"C:\\apps\\quivkid.exe single App.Instance Go Done");
  SetEvent(go);
  // The one that found the mutex ends at once with 2; the owner waits.
  HANDLE both[2] = {a.hProcess, b.hProcess};
  DWORD first = WaitForMultipleObjects(2, both, FALSE, 30000);
  ASSERT_LT(first, 2u);
  DWORD code = 0;
  GetExitCodeProcess(both[first], &code);
  EXPECT_EQ(code, 2u);
  SetEvent(done);
  PROCESS_INFORMATION &owner = first == 0 ? b : a;
  PROCESS_INFORMATION &other = first == 0 ? a : b;
  EXPECT_EQ(FinishChild(owner), 1u);
  FinishChild(other);
  // With both gone, the next instance is the first again.
  SetLastError(0xdead);
  HANDLE next = CreateMutexW(nullptr, TRUE, u"App.Instance");
  EXPECT_EQ(GetLastError(), 0u);
  CloseHandle(next);
  CloseHandle(go);
  CloseHandle(done);
}

TEST_F(SharedTest, MutexAbandonedByAKilledProcess) {
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, u"Held");
  PROCESS_INFORMATION holder = StartChild(u"C:\\apps\\quivkid.exe hold-mutex Shared.Lock Held");
  ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
  HANDLE m = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"Shared.Lock");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
  // One waiter is asleep when the holder dies; it must wake.
  DWORD waited = 0;
  std::thread waiter([&] {
    waited = WaitForSingleObject(m, 30000);
    if (waited == WAIT_ABANDONED) ReleaseMutex(m);
  });
  Sleep(100);
  EXPECT_TRUE(TerminateProcess(holder.hProcess, 9));
  waiter.join();
  EXPECT_EQ(waited, static_cast<DWORD>(WAIT_ABANDONED));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(FinishChild(holder), 9u);
  CloseHandle(m);
  CloseHandle(ready);
}

TEST_F(SharedTest, NamedManualResetEventSharedByTwoProcesses) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, u"Shared.Go");
  PROCESS_INFORMATION waiter = StartChild(u"C:\\apps\\quivkid.exe wait-event Shared.Go 30000");
  EXPECT_EQ(WaitForSingleObject(waiter.hProcess, 200), WAIT_TIMEOUT);
  SetEvent(e);
  EXPECT_EQ(FinishChild(waiter), 0u);
  // Manual: still set for the next one.
  waiter = StartChild(u"C:\\apps\\quivkid.exe wait-event Shared.Go 0");
  EXPECT_EQ(FinishChild(waiter), 0u);
  ResetEvent(e);
  waiter = StartChild(u"C:\\apps\\quivkid.exe wait-event Shared.Go 0");
  EXPECT_EQ(FinishChild(waiter), 1u);
  // And the other way round.
  ResetEvent(e);
  PROCESS_INFORMATION setter = StartChild(u"C:\\apps\\quivkid.exe set-event Shared.Go");
  EXPECT_EQ(WaitForSingleObject(e, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(FinishChild(setter), 0u);
  CloseHandle(e);
}

TEST_F(SharedTest, ObjectsOfOtherMachinesAreApart) {
  HANDLE e = CreateEventW(nullptr, TRUE, TRUE, u"Per.Machine");
  {
    TestMachine other;
    SetLastError(0xdead);
    HANDLE there = CreateEventW(nullptr, TRUE, FALSE, u"Per.Machine");
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(WaitForSingleObject(there, 0), WAIT_TIMEOUT);
    CloseHandle(there);
  }
  CloseHandle(e);
}

}  // namespace
