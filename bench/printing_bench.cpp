// Printing end to end: a 20-page document of the mixed workload
// (mixed_page.h: rectangles, lines, polygons and scaled images; its text
// waits for the graphics driver to record text) on the sample printer, from the application's first call
// (CreateDC) to the last byte at the port (EndDoc returns once the return
// path has written the engine's job), beside drawing the same 20 pages
// into a 600 dpi 24-bit memory DC. Then the printing process's peak memory
// while it prints a 200-page job.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_ratio.h"
#include "mixed_page.h"
#include "sample_printer.h"
#include "test_machine.h"

namespace {

using mixed_page::kHeight;
using mixed_page::kWidth;

constexpr int kPages = 20;
constexpr int kFamilies = mixed_page::kRects | mixed_page::kLines | mixed_page::kPolygons | mixed_page::kImages;
constexpr int kLongJobPages = 200;

quiv::testing::TestMachine &Machine() {
  static quiv::testing::TestMachine machine;
  static DWORD installed = quiv::testing::InstallSamplePrinter(machine, QUIV_BENCH_BIN_DIR, QUIV_MODELS_DIR);
  (void)installed;
  return machine;
}

// Prints a document; false when a call failed.
bool PrintDocument(int pages) {
  HDC dc = CreateDCW(u"WINSPOOL", u"Tintline 460", nullptr, nullptr);
  if (!dc) return false;
  DOCINFOW doc{sizeof doc, u"Bench", nullptr, nullptr, 0};
  bool ok = StartDocW(dc, &doc) > 0;
  for (int page = 0; ok && page < pages; ++page) {
    ok = StartPage(dc) > 0;
    if (ok) mixed_page::Draw(dc, kFamilies);
    ok = ok && EndPage(dc) > 0;
  }
  ok = ok ? EndDoc(dc) > 0 : (AbortDoc(dc), false);
  DeleteDC(dc);
  return ok;
}

void BM_Print20Pages(benchmark::State &state) {
  Machine();
  std::filesystem::path capture = std::filesystem::path(Machine().Root()) / "ports" / "LPT1.prn";
  for (auto _ : state) {
    if (!PrintDocument(kPages)) {
      state.SkipWithError("the document did not print");
      return;
    }
    state.PauseTiming();
    std::filesystem::remove(capture);
    state.ResumeTiming();
  }
  state.counters["pages_per_s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Draw20PagesMemoryDc(benchmark::State &state) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  HDC dc = CreateCompatibleDC(nullptr);
  BYTE *bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits), nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (auto _ : state) {
    for (int page = 0; page < kPages; ++page) {
      PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
      mixed_page::Draw(dc, kFamilies);
    }
    benchmark::DoNotOptimize(bits[0]);
  }
  state.counters["pages_per_s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

BENCHMARK(BM_Print20Pages)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Draw20PagesMemoryDc)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->ReportAggregatesOnly(true);

// The process's resident peak (VmHWM) in MB, after /proc/self/clear_refs
// let it start again from what is resident now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double PeakMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  quiv::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double printed = reporter.Nanos("BM_Print20Pages") / 1e6, drawn = reporter.Nanos("BM_Draw20PagesMemoryDc") / 1e6;
  if (printed > 0) std::printf("printing: %.1f pages per second\n", kPages * 1000.0 / printed);
  quiv::bench::PrintRatio("20 mixed pages printed to the port vs drawn into a 600 dpi 24-bit memory DC", printed, drawn, "ms",
                          "<= 1.0");
  if (benchmark::GetBenchmarkFilter().empty() || benchmark::GetBenchmarkFilter() == "all") {
    Machine();
    ResetPeak();
    double before = PeakMb();
    bool ok = PrintDocument(kLongJobPages);
    std::printf("%d-page job: %s, peak memory of the printing process %.1f MB (%.1f MB resident before; target < 64 MB)\n",
                kLongJobPages, ok ? "printed" : "FAILED", PeakMb(), before);
  }
  benchmark::Shutdown();
  return 0;
}
