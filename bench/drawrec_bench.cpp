// Three pages of the mixed workload (mixed_page.h, some 10 000 drawing
// calls) printed on the sample printer at 600 dpi: GDI's printer DC hands
// each call to drawrec.dll, which records it and writes the records to a
// loop-back spooler-side DLL (fontloop.dll, which passes them to a file);
// beside the same calls rasterised on a
// 600 dpi 24-bpp memory DC of the page's size. Recording should cost less
// than rasterising.
#include <windows.h>
#include <winspool.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "build_paths.h"
#include "mixed_page.h"
#include "module_fixtures.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;
using mixed_page::kHeight;
using mixed_page::kWidth;

// Names both the driver and the printer, so pDriverName below finds the driver just added.
constexpr char16_t kPrinter[] = u"Tintline 460";
// Both benchmarks take the page count and the drawing families from these two constants, which
// keeps their work equal.
constexpr int kPages = 3;
constexpr int kFamilies = mixed_page::kAll;

// Copies a file of the host to a Windows path on the test machine, making the folders on the way
// and replacing an older copy. A failure throws, as no error_code is passed.
void Copy(const quiv::testing::TestMachine &machine, const std::string &host, const std::string &windowsPath) {
  fs::path target = machine.HostPath(windowsPath);
  fs::create_directories(target.parent_path());
  fs::copy_file(host, target, fs::copy_options::overwrite_existing);
}

// The sample printer with drawrec.dll, its job going to a file through
// fontloop.dll, and a printer DC at the model's best quality.
struct PrinterDocument {
  quiv::testing::TestMachine machine;
  HDC dc = nullptr;
  std::string error;
  // Each step needs the one before it: files, driver, printer, settings, DC, document. The first
  // failure leaves its text in error and returns with dc still null, so the benchmark must test
  // error before it draws.
  PrinterDocument() {
    Copy(machine, QUIV_MODELS_DIR "/tintline460.dat", "C:\\Setup\\tintline460.dat");
    Copy(machine, QUIV_MODELS_DIR "/tl460ru.dll", "C:\\Setup\\tl460ru.dll");
    Copy(machine, quiv::testing::BinPath("proppages.dll"), "C:\\Setup\\proppages.dll");
    Copy(machine, quiv::testing::BinPath("drawrec.dll"), "C:\\Setup\\drawrec.dll");
    // Goes straight into the driver folder: the driver information below does not name it, so
    // AddPrinterDriverExW would not copy it there.
    quiv::testing::InstallFixture(machine, "fontloop.dll", "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\fontloop.dll");
    DRIVER_INFO_3W driver = {};
    driver.pName = const_cast<LPWSTR>(kPrinter);
    driver.pDriverPath = const_cast<LPWSTR>(u"C:\\Setup\\drawrec.dll");
    driver.pDataFile = const_cast<LPWSTR>(u"C:\\Setup\\tintline460.dat");
    driver.pConfigFile = const_cast<LPWSTR>(u"C:\\Setup\\proppages.dll");
    // The dependent files are a list closed by an empty string. The written \0 ends the only name
    // and the literal's own null ends the list.
    driver.pDependentFiles = const_cast<LPWSTR>(u"C:\\Setup\\tl460ru.dll\0");
    if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver), APD_COPY_NEW_FILES)) {
      error = "no printer driver";
      return;
    }
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<LPWSTR>(kPrinter);
    info.pDriverName = const_cast<LPWSTR>(kPrinter);
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!printer) {
      error = "no printer";
      return;
    }
    const std::u16string loopBack = u"fontloop.dll";
    // The size is in bytes and counts the terminating null: 12 characters give (12 + 1) * 2 = 26.
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"SPLUserModePrinterDriver"), REG_SZ,
                    reinterpret_cast<LPBYTE>(const_cast<char16_t *>(loopBack.c_str())), DWORD((loopBack.size() + 1) * 2));
    // With mode 0 the call returns the bytes needed, including the driver's private data after the
    // public DEVMODEW, so the buffer is sized from it and not from sizeof.
    LONG size = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(kPrinter), nullptr, nullptr, 0);
    std::vector<BYTE> buffer(size > 0 ? size_t(size) : 0);
    auto *devmode = reinterpret_cast<DEVMODEW *>(buffer.data());
    // The size is tested first, so the second call is never made with an empty buffer.
    if (size <= 0 ||
        DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(kPrinter), devmode, nullptr, DM_OUT_BUFFER) != IDOK) {
      ClosePrinter(printer);
      error = "no settings";
      return;
    }
    devmode->dmPrintQuality = DMRES_HIGH;
    // Passes the changed quality back through the driver, which merges it into its settings and
    // writes the result to the same buffer. CreateDCW then receives that buffer.
    DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(kPrinter), devmode, devmode, DM_IN_BUFFER | DM_OUT_BUFFER);
    ClosePrinter(printer);
    machine.WriteFile("C:\\Output\\placeholder", "");
    dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, devmode);
    // Naming the output file here keeps the FILE: port from asking a user for one.
    DOCINFOW doc{sizeof doc, u"Bench", u"C:\\Output\\bench.bin", nullptr, 0};
    if (!dc || StartDocW(dc, &doc) <= 0) error = "no document";
  }
  // Also runs when the constructor gave up early; dc is then null and there is nothing to end.
  ~PrinterDocument() {
    if (dc) {
      EndDoc(dc);
      DeleteDC(dc);
    }
  }
};

// The baseline surface, 24 bits per pixel and the size of one page; each page is drawn over the
// one before.
struct MemoryPage {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  BYTE *bits = nullptr;
  MemoryPage() {
    BITMAPINFO info{};
    // The negative height puts the top row first. 23622 pixels per metre is 600 dpi: 600 / 0.0254
    // = 23622, rounded.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 24, BI_RGB, 0, 23622, 23622, 0, 0};
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~MemoryPage() {
    // Puts the DC's first bitmap back so that ours is no longer selected and can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// One iteration is kPages whole pages, all in the document the constructor started. Setup,
// StartDocW and EndDoc are left out of the time.
void BM_Pages_PrinterDcDrawrec(benchmark::State &state) {
  PrinterDocument document;
  if (!document.error.empty()) {
    state.SkipWithError(document.error.c_str());
    return;
  }
  // Shown in the console table, so a reader can see which resolution the printer DC really had.
  state.counters["dpi"] = GetDeviceCaps(document.dc, LOGPIXELSX);
  for (auto _ : state) {
    for (int page = 0; page < kPages; ++page) {
      StartPage(document.dc);
      mixed_page::Draw(document.dc, kFamilies);
      EndPage(document.dc);
    }
  }
}

void BM_Pages_MemoryDc24(benchmark::State &state) {
  MemoryPage page;
  for (auto _ : state) {
    for (int i = 0; i < kPages; ++i) {
      // Whitens the surface before each page, as every StartPage begins a blank one. The cost
      // counts towards the baseline.
      PatBlt(page.dc, 0, 0, kWidth, kHeight, WHITENESS);
      mixed_page::Draw(page.dc, kFamilies);
    }
    benchmark::DoNotOptimize(page.bits[0]);
  }
}

// The median here is of three repetitions, each timing iterations of three pages.
BENCHMARK(BM_Pages_PrinterDcDrawrec)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Pages_MemoryDc24)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  quiv::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The ratio is recording time over rasterising time, so 40 ms against 100 ms would print 0.40x.
  // The target is text for the reader and does not affect the exit code. If the printer benchmark
  // was skipped with an error, its time is 0 and no line is printed.
  quiv::bench::PrintRatio("three 600 dpi mixed pages, printer DC recorded by drawrec vs 24-bpp memory DC",
                          reporter.Nanos("BM_Pages_PrinterDcDrawrec") / 1e6, reporter.Nanos("BM_Pages_MemoryDc24") / 1e6, "ms",
                          "<= 0.5");
  benchmark::Shutdown();
  return 0;
}
