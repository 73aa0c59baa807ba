// CreateFile + ReadFile + CloseHandle of a small existing file, beside
// open + read + close of the same host file, in one run. The ratio of the
// two is printed at the end.

#include <windows.h>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "test_machine.h"

namespace {

std::unique_ptr<quiv::testing::TestMachine> g_pMachine;
double g_dPosixNanos = 0;
double g_dWin32Nanos = 0;

void Prepare() {
  if (g_pMachine) return;
  g_pMachine = std::make_unique<quiv::testing::TestMachine>();
  g_pMachine->WriteFile("C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\model.dat", std::string(512, 'm'));
}

void BM_PosixOpenReadClose(benchmark::State &state) {
  Prepare();
  std::string host = g_pMachine->HostPath("C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\model.dat");
  char buffer[1024];
  for (auto _ : state) {
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    benchmark::DoNotOptimize(n);
  }
}

void BM_CreateFileReadClose(benchmark::State &state) {
  Prepare();
  char buffer[1024];
  for (auto _ : state) {
    HANDLE h = CreateFileA("C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\model.dat", GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD n = 0;
    ReadFile(h, buffer, sizeof buffer, &n, nullptr);
    CloseHandle(h);
    benchmark::DoNotOptimize(n);
  }
}

BENCHMARK(BM_PosixOpenReadClose);
BENCHMARK(BM_CreateFileReadClose);

// Keeps each run's time per iteration (both in ns) for the ratio: the
// median when runs are repeated.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      double nanos = run.GetAdjustedRealTime();
      if (run.benchmark_name().find("Posix") != std::string::npos)
        g_dPosixNanos = nanos;
      else if (run.benchmark_name().find("CreateFile") != std::string::npos)
        g_dWin32Nanos = nanos;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (g_dPosixNanos > 0 && g_dWin32Nanos > 0)
    printf("CreateFile+ReadFile+CloseHandle vs open+read+close: %.2fx (%.0f ns vs %.0f ns)\n", g_dWin32Nanos / g_dPosixNanos,
           g_dWin32Nanos, g_dPosixNanos);
  g_pMachine.reset();
  benchmark::Shutdown();
  return 0;
}
