// CreateFile + ReadFile + CloseHandle of a small existing file, beside
// open + read + close of the same host file, in turns within one run. The
// medians and their ratio are printed at the end.

#include <windows.h>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench_ratio.h"
#include "test_machine.h"

namespace {

std::unique_ptr<quiv::testing::TestMachine> g_pMachine;

const char kPath[] = "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\model.dat";
constexpr size_t kFileSize = 512;
constexpr int kBlock = 32;  // opens of each kind in a row

void Prepare() {
  if (g_pMachine) return;
  g_pMachine = std::make_unique<quiv::testing::TestMachine>();
  g_pMachine->WriteFile(kPath, std::string(kFileSize, 'm'));
}

// Both in turn, a block of each per iteration: long enough for each to run
// as it would on its own, short enough that a changing load on the machine
// weighs on both alike.
void BM_OpenReadClose_PosixThenCreateFile(benchmark::State &state) {
  Prepare();
  std::string host = g_pMachine->HostPath(kPath);
  char buffer[1024];
  double posixNanos = 0, win32Nanos = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ssize_t n = 0;
    for (int i = 0; i < kBlock; ++i) {
      int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
      n = read(fd, buffer, sizeof buffer);
      close(fd);
    }
    auto t1 = std::chrono::steady_clock::now();
    DWORD got = 0;
    for (int i = 0; i < kBlock; ++i) {
      HANDLE h = CreateFileA(kPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      got = 0;
      ReadFile(h, buffer, sizeof buffer, &got, nullptr);
      CloseHandle(h);
    }
    auto t2 = std::chrono::steady_clock::now();
    if (n != ssize_t(kFileSize) || got != kFileSize) return state.SkipWithError("the file did not read whole");
    posixNanos += std::chrono::duration<double, std::nano>(t1 - t0).count();
    win32Nanos += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  double opens = double(state.iterations()) * kBlock;
  state.counters["posix_ns"] = posixNanos / opens;
  state.counters["CreateFile_ns"] = win32Nanos / opens;
}

BENCHMARK(BM_OpenReadClose_PosixThenCreateFile)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  quiv::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char *pair = "BM_OpenReadClose_PosixThenCreateFile";
  quiv::bench::PrintRatio("CreateFile+ReadFile+CloseHandle vs open+read+close", reporter.Counter(pair, "CreateFile_ns"),
                          reporter.Counter(pair, "posix_ns"), "ns", "within 2x");
  g_pMachine.reset();
  benchmark::Shutdown();
  return 0;
}
