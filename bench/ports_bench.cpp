// The port path's speed: a job's bytes through a port driver device and its
// port link to the simulated printer, beside the same bytes written to a
// host file; a port driver's device control (the open counts) beside a
// write to the NUL device; the spooler's service check beside access().
// Each pair runs in turns within one run; the medians and their ratio are
// printed at the end.

#include <windows.h>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_ratio.h"
#include "quiv/kernel/services.h"
#include "test_machine.h"

namespace {

std::unique_ptr<quiv::testing::TestMachine> g_pMachine;
HANDLE g_hDevice = INVALID_HANDLE_VALUE;
constexpr size_t kChunk = 64 * 1024;
constexpr int kBlock = 16;

std::string BinFolder() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = '\0';
  return (std::filesystem::path(self).parent_path().parent_path() / "bin").string();
}

bool Prepare() {
  if (g_pMachine) return g_hDevice != INVALID_HANDLE_VALUE;
  g_pMachine = std::make_unique<quiv::testing::TestMachine>();
  std::string bin = BinFolder();
  std::string drivers = g_pMachine->HostPath("C:\\WINNT\\system32\\drivers");
  std::filesystem::create_directories(drivers);
  std::filesystem::copy_file(bin + "/Dravn00.sys", drivers + "/Dravn00.sys");
  std::string attach =
      "QUIV_ROOT='" + g_pMachine->Root() + "' '" + bin + "/quivctl' printer-sim attach LPT1 --linger 5 >/dev/null";
  if (system(attach.c_str()) != 0) return false;
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = CreateServiceA(manager, "dravn00", "dravn00", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                                     SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, "C:\\WINNT\\system32\\drivers\\Dravn00.sys",
                                     nullptr, nullptr, nullptr, nullptr, nullptr);
  StartServiceA(service, 0, nullptr);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  g_hDevice = CreateFileA("\\\\.\\KVProtocol0", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  return g_hDevice != INVALID_HANDLE_VALUE;
}

void BM_JobBytes_HostFileThenPrinter(benchmark::State &state) {
  if (!Prepare()) return state.SkipWithError("no simulated printer on LPT1");
  std::string chunk(kChunk, '\x55');
  std::string host = g_pMachine->Root() + "/baseline.prn";
  int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  double hostNanos = 0, printerNanos = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlock; ++i)
      if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) return state.SkipWithError("write");
    auto t1 = std::chrono::steady_clock::now();
    DWORD n = 0;
    for (int i = 0; i < kBlock; ++i)
      if (!WriteFile(g_hDevice, chunk.data(), static_cast<DWORD>(chunk.size()), &n, nullptr))
        return state.SkipWithError("WriteFile");
    // The printer has taken it all once it answers.
    BYTE query = 0, status = 0;
    DeviceIoControl(g_hDevice, 0x182014, nullptr, 0, &status, 4, &n, nullptr);
    (void)query;
    auto t2 = std::chrono::steady_clock::now();
    hostNanos += std::chrono::duration<double, std::nano>(t1 - t0).count();
    printerNanos += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  close(fd);
  double megabytes = double(state.iterations()) * kBlock * kChunk / 1e6;
  state.counters["host_MBps"] = megabytes / (hostNanos / 1e9);
  state.counters["printer_MBps"] = megabytes / (printerNanos / 1e9);
}

void BM_Call_NulWriteThenOpenCounts(benchmark::State &state) {
  if (!Prepare()) return state.SkipWithError("no port driver");
  HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  double nulNanos = 0, controlNanos = 0;
  for (auto _ : state) {
    DWORD n = 0, counts = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlock; ++i) WriteFile(nul, "x", 1, &n, nullptr);
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlock; ++i) DeviceIoControl(g_hDevice, 0x182014, nullptr, 0, &counts, sizeof counts, &n, nullptr);
    auto t2 = std::chrono::steady_clock::now();
    nulNanos += std::chrono::duration<double, std::nano>(t1 - t0).count();
    controlNanos += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  CloseHandle(nul);
  double calls = double(state.iterations()) * kBlock;
  state.counters["nul_ns"] = nulNanos / calls;
  state.counters["control_ns"] = controlNanos / calls;
}

void BM_Check_AccessThenSpoolerService(benchmark::State &state) {
  if (!Prepare()) return state.SkipWithError("no machine");
  // A machine whose spooler was stopped and started has its record.
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE spooler = OpenServiceA(manager, "Spooler", SERVICE_ALL_ACCESS);
  SERVICE_STATUS status;
  ControlService(spooler, SERVICE_CONTROL_STOP, &status);
  while (QueryServiceStatus(spooler, &status) && status.dwCurrentState != SERVICE_STOPPED) Sleep(50);
  StartServiceA(spooler, 0, nullptr);
  while (QueryServiceStatus(spooler, &status) && status.dwCurrentState != SERVICE_RUNNING) Sleep(50);
  CloseServiceHandle(spooler);
  CloseServiceHandle(manager);
  std::string record = g_pMachine->Root() + "/run/services/SPOOLER";
  double accessNanos = 0, checkNanos = 0;
  bool running = true;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlock; ++i) running &= access(record.c_str(), F_OK) == 0;
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlock; ++i) running &= quiv::SpoolerServiceRunning();
    auto t2 = std::chrono::steady_clock::now();
    accessNanos += std::chrono::duration<double, std::nano>(t1 - t0).count();
    checkNanos += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  if (!running) return state.SkipWithError("the spooler did not run");
  double calls = double(state.iterations()) * kBlock;
  state.counters["access_ns"] = accessNanos / calls;
  state.counters["check_ns"] = checkNanos / calls;
}

BENCHMARK(BM_JobBytes_HostFileThenPrinter)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Call_NulWriteThenOpenCounts)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Check_AccessThenSpoolerService)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  quiv::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char *bytes = "BM_JobBytes_HostFileThenPrinter";
  // Throughput: the baseline over ours, so that the ratio reads as "times slower".
  double host = reporter.Counter(bytes, "host_MBps"), printer = reporter.Counter(bytes, "printer_MBps");
  if (host > 0 && printer > 0)
    printf(
        "job bytes to the simulated printer through dravn00 and the port link: ours %.0f MB/s, host file %.0f MB/s, ratio %.2fx "
        "slower\n",
        printer, host, host / printer);
  const char *call = "BM_Call_NulWriteThenOpenCounts";
  quiv::bench::PrintRatio("DeviceIoControl open counts vs WriteFile to NUL", reporter.Counter(call, "control_ns"),
                          reporter.Counter(call, "nul_ns"), "ns");
  const char *check = "BM_Check_AccessThenSpoolerService";
  quiv::bench::PrintRatio("spooler service check vs access()", reporter.Counter(check, "check_ns"),
                          reporter.Counter(check, "access_ns"), "ns");
  if (g_pMachine) {
    std::string stop = "QUIV_ROOT='" + g_pMachine->Root() + "' '" + BinFolder() + "/quivctl' printer-sim stop LPT1 >/dev/null";
    if (system(stop.c_str()) != 0) fprintf(stderr, "the simulated printer did not stop\n");
  }
  if (g_hDevice != INVALID_HANDLE_VALUE) CloseHandle(g_hDevice);
  g_pMachine.reset();
  benchmark::Shutdown();
  return 0;
}
