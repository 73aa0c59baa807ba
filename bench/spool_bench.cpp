// The spooler's job path and queue:
// - a 256 MB RAW job through WritePrinter to a file port, beside writing the
//   same bytes to a file with WriteFile, in turns within one run; the peak
//   memory of the printing process (this one) is reported beside it;
// - EnumJobs of a 1000-job queue (level 2, size query and fetch), beside
//   reading the same rows from the job table with SQLite directly;
// - GetPrinterData of a stored DWORD beside RegQueryValueEx of the same
//   value on an open key, and of a value the printer lacks (which asks the
//   printer's port whether its monitor knows it).
#include <windows.h>
#include <winspool.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "printer_setup.h"
#include "quiv/kernel/unicode.h"
#include "test_machine.h"

namespace {

std::unique_ptr<quiv::testing::TestMachine> g_pMachine;

constexpr DWORD kChunk = 64 * 1024;
constexpr uint64_t kJobBytes = 256ull << 20;
constexpr int kQueueJobs = 1000;

void Prepare() {
  if (g_pMachine) return;
  g_pMachine = std::make_unique<quiv::testing::TestMachine>();
  g_pMachine->WriteFile("C:\\Setup\\bench.dat", "model data");
  g_pMachine->WriteFile("C:\\Out\\keep", "");
  quiv::testing::PrinterSetup file;
  file.printer = u"File Printer";
  file.driver = u"Bench Driver";
  file.dataFile = u"C:\\Setup\\bench.dat";
  file.port = u"FILE:";
  quiv::testing::InstallPrinter(file);
  quiv::testing::PrinterSetup queue = file;
  queue.printer = u"Queue Printer";
  queue.dataFile = u"bench.dat";
  queue.port = u"LPT1:";
  quiv::testing::InstallPrinter(queue);
}

// Peak resident memory of this process, in MB.
double PeakMegabytes() {
  FILE *status = fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  double kb = 0;
  while (fgets(line, sizeof line, status))
    if (strncmp(line, "VmHWM:", 6) == 0) kb = atof(line + 6);
  fclose(status);
  return kb / 1024;
}

bool WriteWithWriteFile(const std::vector<char> &chunk) {
  HANDLE file = CreateFileA("C:\\Out\\direct.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (uint64_t done = 0; ok && done < kJobBytes; done += kChunk) {
    DWORD written = 0;
    ok = WriteFile(file, chunk.data(), kChunk, &written, nullptr) && written == kChunk;
  }
  return CloseHandle(file) && ok;
}

bool WriteWithWritePrinter(const std::vector<char> &chunk) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(u"File Printer"), &printer, nullptr)) return false;
  DOC_INFO_1W info = {const_cast<LPWSTR>(u"Bench job"), const_cast<LPWSTR>(u"C:\\Out\\job.prn"), const_cast<LPWSTR>(u"RAW")};
  bool ok = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info)) != 0;
  for (uint64_t done = 0; ok && done < kJobBytes; done += kChunk) {
    DWORD written = 0;
    ok = WritePrinter(printer, const_cast<char *>(chunk.data()), kChunk, &written) && written == kChunk;
  }
  ok = EndDocPrinter(printer) && ok;
  return ClosePrinter(printer) && ok;
}

void BM_RawJob_WriteFileThenWritePrinter(benchmark::State &state) {
  Prepare();
  std::vector<char> chunk(kChunk);
  for (DWORD i = 0; i < kChunk; ++i) chunk[i] = static_cast<char>(i * 7);
  double fileNanos = 0, printerNanos = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    bool direct = WriteWithWriteFile(chunk);
    auto t1 = std::chrono::steady_clock::now();
    bool printed = WriteWithWritePrinter(chunk);
    auto t2 = std::chrono::steady_clock::now();
    if (!direct || !printed) return state.SkipWithError("a write failed");
    fileNanos += std::chrono::duration<double, std::nano>(t1 - t0).count();
    printerNanos += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  double runs = double(state.iterations());
  state.counters["WriteFile_ms"] = fileNanos / runs / 1e6;
  state.counters["WritePrinter_ms"] = printerNanos / runs / 1e6;
  state.counters["peak_MB"] = PeakMegabytes();
}

BENCHMARK(BM_RawJob_WriteFileThenWritePrinter)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// A paused printer holding 1000 jobs.
HANDLE FillQueue() {
  static HANDLE printer = nullptr;
  if (printer) return printer;
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  OpenPrinterW(const_cast<LPWSTR>(u"Queue Printer"), &printer, &all);
  SetPrinterW(printer, 0, nullptr, PRINTER_CONTROL_PAUSE);
  for (int i = 0; i < kQueueJobs; ++i) {
    std::u16string name = u"Queued document " + quiv::Utf16FromUtf8(std::to_string(i));
    DOC_INFO_1W info = {name.data(), nullptr, const_cast<LPWSTR>(u"RAW")};
    StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
    DWORD written = 0;
    WritePrinter(printer, const_cast<char *>("0123456789"), 10, &written);
    EndDocPrinter(printer);
  }
  return printer;
}

void BM_Queue_SqliteThenEnumJobs(benchmark::State &state) {
  Prepare();
  HANDLE printer = FillQueue();
  sqlite3 *db = nullptr;
  sqlite3_open_v2(quiv::CurrentMachine().HostPath("jobs.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt *select = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT id, printer, document, user, machine, datatype, notify, processor, parameters, driver, devmode,"
                     " status_text, status, priority, total_pages, size, submitted, pages_printed, start_time, until_time"
                     " FROM jobs WHERE printer_key=?1 ORDER BY queue_order, id",
                     -1, &select, nullptr);
  std::vector<BYTE> buffer;
  double sqliteNanos = 0, enumNanos = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    int rows = 0;
    size_t bytes = 0;
    sqlite3_reset(select);
    sqlite3_bind_text(select, 1, "QUEUE PRINTER", -1, SQLITE_STATIC);
    while (sqlite3_step(select) == SQLITE_ROW) {
      ++rows;
      for (int c = 1; c <= 11; ++c) bytes += static_cast<size_t>(sqlite3_column_bytes(select, c));
    }
    auto t1 = std::chrono::steady_clock::now();
    DWORD needed = 0, count = 0;
    EnumJobsW(printer, 0, 0xFFFFFFFF, 2, nullptr, 0, &needed, &count);
    buffer.resize(needed);
    BOOL ok = EnumJobsW(printer, 0, 0xFFFFFFFF, 2, buffer.data(), needed, &needed, &count);
    auto t2 = std::chrono::steady_clock::now();
    if (rows != kQueueJobs || !ok || count != DWORD(kQueueJobs) || !bytes) return state.SkipWithError("the queue is not whole");
    sqliteNanos += std::chrono::duration<double, std::nano>(t1 - t0).count();
    enumNanos += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  double runs = double(state.iterations());
  state.counters["sqlite_us"] = sqliteNanos / runs / 1e3;
  state.counters["EnumJobs_us"] = enumNanos / runs / 1e3;
}

BENCHMARK(BM_Queue_SqliteThenEnumJobs)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PrinterData_RegistryThenGetPrinterData(benchmark::State &state) {
  Prepare();
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  OpenPrinterW(const_cast<LPWSTR>(u"Queue Printer"), &printer, &all);
  DWORD pens = 2;
  SetPrinterDataW(printer, const_cast<LPWSTR>(u"QuivPenNumber"), REG_DWORD, reinterpret_cast<LPBYTE>(&pens), sizeof pens);
  HKEY key = nullptr;
  RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Queue Printer\\PrinterDriverData", 0,
                KEY_READ, &key);
  double registryNanos = 0, storedNanos = 0, missingNanos = 0;
  for (auto _ : state) {
    DWORD value = 0, type = 0, size = sizeof value, needed = 0;
    auto t0 = std::chrono::steady_clock::now();
    LONG read = RegQueryValueExW(key, u"QuivPenNumber", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    auto t1 = std::chrono::steady_clock::now();
    DWORD stored = GetPrinterDataW(printer, const_cast<LPWSTR>(u"QuivPenNumber"), &type, reinterpret_cast<LPBYTE>(&value),
                                   sizeof value, &needed);
    auto t2 = std::chrono::steady_clock::now();
    DWORD missing = GetPrinterDataW(printer, const_cast<LPWSTR>(u"NotStored"), &type, reinterpret_cast<LPBYTE>(&value),
                                    sizeof value, &needed);
    auto t3 = std::chrono::steady_clock::now();
    if (read != ERROR_SUCCESS || stored != ERROR_SUCCESS || missing != ERROR_FILE_NOT_FOUND)
      return state.SkipWithError("a value read failed");
    registryNanos += std::chrono::duration<double, std::nano>(t1 - t0).count();
    storedNanos += std::chrono::duration<double, std::nano>(t2 - t1).count();
    missingNanos += std::chrono::duration<double, std::nano>(t3 - t2).count();
  }
  RegCloseKey(key);
  ClosePrinter(printer);
  double runs = double(state.iterations());
  state.counters["registry_us"] = registryNanos / runs / 1e3;
  state.counters["stored_us"] = storedNanos / runs / 1e3;
  state.counters["missing_us"] = missingNanos / runs / 1e3;
}

BENCHMARK(BM_PrinterData_RegistryThenGetPrinterData)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  quiv::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char *job = "BM_RawJob_WriteFileThenWritePrinter";
  quiv::bench::PrintRatio("256 MB RAW job: WritePrinter to a file port vs WriteFile", reporter.Counter(job, "WritePrinter_ms"),
                          reporter.Counter(job, "WriteFile_ms"), "ms", "within 1.2x");
  printf("peak memory of the printing process: %.1f MB (target under 32 MB)\n", reporter.Counter(job, "peak_MB"));
  const char *queue = "BM_Queue_SqliteThenEnumJobs";
  quiv::bench::PrintRatio("EnumJobs level 2 of 1000 jobs vs the same rows from SQLite", reporter.Counter(queue, "EnumJobs_us"),
                          reporter.Counter(queue, "sqlite_us"), "us", "report");
  const char *data = "BM_PrinterData_RegistryThenGetPrinterData";
  quiv::bench::PrintRatio("GetPrinterData of a stored DWORD vs RegQueryValueEx on an open key",
                          reporter.Counter(data, "stored_us"), reporter.Counter(data, "registry_us"), "us", "report");
  quiv::bench::PrintRatio("GetPrinterData of a value the printer lacks vs one it holds", reporter.Counter(data, "missing_us"),
                          reporter.Counter(data, "stored_us"), "us", "report");
  g_pMachine.reset();
  benchmark::Shutdown();
  return 0;
}
