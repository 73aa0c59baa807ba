// Processes, waits and pipes, each beside a host baseline in the same run:
//   SetEvent-to-wake round trip between two threads, beside
//     std::condition_variable;
//   the same between two processes (named events), beside one byte each
//     way through two pipes between two processes;
//   CreateProcess and wait of a trivial program, beside posix_spawn and
//     waitpid of the same binary (one of each per iteration);
//   256 MB through a pipe (CreatePipe, WriteFile, ReadFile), beside
//     pipe(2) with write and read.
// The ratios and their targets are printed at the end.

#include <windows.h>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bench_ratio.h"
#include "quiv/kernel/unicode.h"
#include "test_machine.h"
#include "pipe_round_trip.h"

extern char **environ;

namespace {

std::unique_ptr<quiv::testing::TestMachine> g_pMachine;

constexpr int kProcessRounds = 20000;
constexpr size_t kPipeBytes = size_t(256) << 20;
constexpr size_t kChunk = 64 * 1024;
// Both pipe runs move the same buffers.
char g_out[kChunk], g_in[kChunk];

// Built programs: QUIV_BIN_DIR, or bin/ beside this program's folder.
std::string ProgramFolder() {
  if (const char *bin = getenv("QUIV_BIN_DIR")) return bin;
  return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin").string();
}

void Prepare() {
  if (g_pMachine) return;
  g_pMachine = std::make_unique<quiv::testing::TestMachine>();
  for (const char *program : {"quivnop.exe", "quivkid.exe"}) {
    std::filesystem::path target = g_pMachine->HostPath(std::string("C:\\bench\\") + program);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::create_symlink(std::filesystem::path(ProgramFolder()) / program, target);
  }
}

void BM_ThreadRoundTrip_ConditionVariable(benchmark::State &state) {
  std::mutex lock;
  std::condition_variable changed;
  int turn = 0;  // 0: ours, 1: the partner's, 2: stop
  std::thread partner([&] {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      changed.wait(hold, [&] { return turn != 0; });
      if (turn == 2) return;
      turn = 0;
      changed.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock<std::mutex> hold(lock);
    turn = 1;
    changed.notify_all();
    changed.wait(hold, [&] { return turn == 0; });
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    turn = 2;
  }
  changed.notify_all();
  partner.join();
}

void BM_ThreadRoundTrip_SetEvent(benchmark::State &state) {
  HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> stop{false};
  std::thread partner([&] {
    for (;;) {
      WaitForSingleObject(ping, INFINITE);
      if (stop) return;
      SetEvent(pong);
    }
  });
  for (auto _ : state) {
    SetEvent(ping);
    WaitForSingleObject(pong, INFINITE);
  }
  stop = true;
  SetEvent(ping);
  partner.join();
  CloseHandle(ping);
  CloseHandle(pong);
}

void BM_ProcessRoundTrip_Pipes(benchmark::State &state) { PipeRoundTripThroughCat(state); }

void BM_ProcessRoundTrip_SetEvent(benchmark::State &state) {
  Prepare();
  HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, u"Bench.Ping");
  HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, u"Bench.Pong");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::u16string line =
      u"C:\\bench\\quivkid.exe pingpong " + quiv::Utf16FromUtf8(std::to_string(state.max_iterations)) + u" Bench.Ping Bench.Pong";
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return state.SkipWithError("CreateProcess");
  // One round first, so that the child's start is not measured.
  SetEvent(ping);
  WaitForSingleObject(pong, INFINITE);
  bool first = true;
  for (auto _ : state) {
    if (first) {
      first = false;
      continue;
    }
    SetEvent(ping);
    WaitForSingleObject(pong, INFINITE);
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(ping);
  CloseHandle(pong);
}

// posix_spawn+waitpid and CreateProcess+wait of the same binary, one of
// each per iteration, so that a changing load on the machine weighs on both
// alike.
void BM_ProcessStart_PosixSpawnThenCreateProcess(benchmark::State &state) {
  Prepare();
  std::string host = g_pMachine->HostPath("C:\\bench\\quivnop.exe");
  char *argv[] = {host.data(), nullptr};
  STARTUPINFOW si{};
  si.cb = sizeof si;
  double spawnNanos = 0, createNanos = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv, environ) != 0) return state.SkipWithError("spawn");
    int status;
    waitpid(pid, &status, 0);
    auto t1 = std::chrono::steady_clock::now();
    std::u16string line = u"C:\\bench\\quivnop.exe";
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      return state.SkipWithError("CreateProcess");
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    auto t2 = std::chrono::steady_clock::now();
    spawnNanos += std::chrono::duration<double, std::nano>(t1 - t0).count();
    createNanos += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  double n = double(state.iterations());
  state.counters["posix_spawn_us"] = spawnNanos / n / 1000;
  state.counters["CreateProcess_us"] = createNanos / n / 1000;
}

void BM_Pipe256MB_Posix(benchmark::State &state) {
  char *out = g_out, *in = g_in;
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) return state.SkipWithError("pipe");
    std::thread writer([&] {
      for (size_t sent = 0; sent < kPipeBytes;) {
        ssize_t n = write(fds[1], out, kChunk);
        if (n <= 0) break;
        sent += size_t(n);
      }
      close(fds[1]);
    });
    size_t total = 0;
    for (ssize_t n; (n = read(fds[0], in, kChunk)) > 0;) total += size_t(n);
    writer.join();
    close(fds[0]);
    if (total != kPipeBytes) return state.SkipWithError("lost bytes");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPipeBytes));
}

void BM_Pipe256MB_CreatePipe(benchmark::State &state) {
  char *out = g_out, *in = g_in;
  for (auto _ : state) {
    HANDLE read, write;
    if (!CreatePipe(&read, &write, nullptr, 0)) return state.SkipWithError("CreatePipe");
    std::thread writer([&] {
      DWORD n;
      for (size_t sent = 0; sent < kPipeBytes; sent += n)
        if (!WriteFile(write, out, DWORD(kChunk), &n, nullptr)) break;
      CloseHandle(write);
    });
    size_t total = 0;
    DWORD n;
    while (ReadFile(read, in, DWORD(kChunk), &n, nullptr) && n) total += n;
    writer.join();
    CloseHandle(read);
    if (total != kPipeBytes) return state.SkipWithError("lost bytes");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPipeBytes));
}

BENCHMARK(BM_ThreadRoundTrip_ConditionVariable);
BENCHMARK(BM_ThreadRoundTrip_SetEvent);
BENCHMARK(BM_ProcessRoundTrip_Pipes)->Iterations(kProcessRounds);
BENCHMARK(BM_ProcessRoundTrip_SetEvent)->Iterations(kProcessRounds);
BENCHMARK(BM_ProcessStart_PosixSpawnThenCreateProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pipe256MB_Posix)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Pipe256MB_CreatePipe)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  quiv::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  using quiv::bench::PrintRatio;
  PrintRatio("thread round trip, SetEvent vs condition_variable", reporter.Nanos("BM_ThreadRoundTrip_SetEvent"),
             reporter.Nanos("BM_ThreadRoundTrip_ConditionVariable"), "ns", "within 3x");
  PrintRatio("process round trip, named events vs pipes", reporter.Nanos("BM_ProcessRoundTrip_SetEvent"),
             reporter.Nanos("BM_ProcessRoundTrip_Pipes"), "ns", "reported");
  const char *start = "BM_ProcessStart_PosixSpawnThenCreateProcess";
  PrintRatio("CreateProcess+wait vs posix_spawn+waitpid", reporter.Counter(start, "CreateProcess_us"),
             reporter.Counter(start, "posix_spawn_us"), "us", "within 1.5x");
  // Throughput: MB/s, higher is better.
  auto rate = [&](const char *benchmark) {
    double nanos = reporter.Nanos(benchmark);
    return nanos > 0 ? double(kPipeBytes) / nanos * 1e3 : 0;
  };
  PrintRatio("256 MB pipe throughput, CreatePipe vs pipe(2)", rate("BM_Pipe256MB_CreatePipe"), rate("BM_Pipe256MB_Posix"), "MB/s",
             "at least 0.8x");
  g_pMachine.reset();
  return 0;
}
