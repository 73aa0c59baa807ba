// A 600 dpi A4 page of the mixed workload (mixed_page.h) through a
// printer DC to a graphics driver that leaves all drawing to the engine,
// on a banding one-bit surface, beside the same calls on a one-bit memory
// DC of the page's size. A page is StartPage, the drawing and EndPage
// (the bands handed to the driver one by one). Then a page of text through
// a driver that hooks text and hands it back to EngTextOut in every band,
// beside the same text on the memory DC.
#include <windows.h>
#include <winspool.h>

#include <iterator>
#include <string>

#include "bench_ratio.h"
#include "mixed_page.h"
#include "module_fixtures.h"
#include "printer_setup.h"
#include "test_machine.h"

namespace {

using mixed_page::kHeight;
using mixed_page::kWidth;

// The printer is installed and its DC opened under this one name.
constexpr char16_t kPrinter[] = u"Bench Printer";
// The LoadLibraryW call below spells the same folder out as a wide string, so the two must change
// together.
constexpr char kDriverFolder[] = "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\";

// Installs the fake driver and its printer, opens a DC on it and starts one document, which spans
// all iterations of a benchmark. If the DC cannot be made, dc stays null and error holds the
// reason; callers must check dc before drawing.
struct PrinterPage {
  quiv::testing::TestMachine machine;
  HDC dc = nullptr;
  DWORD error = 0;
  // The extra settings are appended directly to the string below, so a non-empty value has to
  // begin with a comma.
  explicit PrinterPage(const std::string &more = "") {
    quiv::testing::InstallFixture(machine, "gfxfake.dll", std::string(kDriverFolder) + "gfxfake.dll");
    machine.WriteFile(std::string(kDriverFolder) + "bench.dat", "data");
    quiv::testing::PrinterSetup setup;
    setup.printer = kPrinter;
    setup.driver = u"Bench Driver";
    setup.dataFile = u"bench.dat";
    setup.driverFile = u"gfxfake.dll";
    setup.configFile = u"gfxfake.dll";
    quiv::testing::InstallPrinter(setup);
    HMODULE fake = LoadLibraryW(u"C:\\WINNT\\system32\\spool\\drivers\\w32x86\\3\\gfxfake.dll");
    auto configure = reinterpret_cast<void(WINAPI *)(const char *)>(GetProcAddress(fake, "GfxFakeConfigure"));
    // The page has the same kWidth x kHeight as MemoryPage, so both sides of a ratio cover the
    // same pixels. The settings are handed over before the DC is created.
    std::string settings =
        "format=1,dpi=600,band=512,keep=0,width=" + std::to_string(kWidth) + ",height=" + std::to_string(kHeight) + more;
    if (configure) configure(settings.c_str());
    dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    // Read at once, before another call can replace the code.
    if (!dc) error = GetLastError();
    DOCINFOW doc{sizeof doc, u"Bench", nullptr, nullptr, 0};
    if (dc) StartDocW(dc, &doc);
  }
  // The document is ended before its DC is deleted. Neither step falls within the timed loop.
  ~PrinterPage() {
    if (dc) {
      EndDoc(dc);
      DeleteDC(dc);
    }
  }
};

// The baseline: a one-bit DIB section of the page's size in a memory DC.
struct MemoryPage {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  BYTE *bits = nullptr;
  MemoryPage() {
    // BITMAPINFO has room for one colour, but a one-bit bitmap needs a table of two, so the header
    // is declared with its own table.
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[2];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = kWidth;
    // A negative height makes the rows run top-down, so bits[0] belongs to the page's top left
    // corner.
    info.header.biHeight = -kHeight;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    // Entry 0 stays zero, which is black, and entry 1 is white; WHITENESS therefore sets the bits
    // to 1.
    info.colours[1] = {255, 255, 255, 0};
    dc = CreateCompatibleDC(nullptr);
    bitmap =
        CreateDIBSection(dc, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, reinterpret_cast<void **>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  // The original bitmap is selected back first, because a bitmap cannot be deleted while a DC
  // holds it.
  ~MemoryPage() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// Installing the printer and starting the document happen before the loop and are not timed.
// EndPage is inside it, since the bands reach the driver there.
void BM_Page_PrinterDc(benchmark::State &state) {
  PrinterPage page;
  if (!page.dc) {
    state.SkipWithError(("no printer DC, error " + std::to_string(page.error)).c_str());
    return;
  }
  for (auto _ : state) {
    StartPage(page.dc);
    mixed_page::Draw(page.dc, mixed_page::kAll);
    EndPage(page.dc);
  }
}

void BM_Page_MemoryDc(benchmark::State &state) {
  MemoryPage page;
  for (auto _ : state) {
    // Stands in for StartPage, which gives the printer a blank page; without it each iteration
    // would draw over the last one.
    PatBlt(page.dc, 0, 0, kWidth, kHeight, WHITENESS);
    mixed_page::Draw(page.dc, mixed_page::kAll);
    benchmark::DoNotOptimize(page.bits[0]);
  }
}

// 60 lines of 79 characters of 12-point Arial (100 pixels to the em).
void DrawTextPage(HDC dc) {
  static const char16_t kLine[] = u"The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs!!";
  // A negative height asks for the em size rather than the cell height: 12 points at 600 dpi is 12
  // * 600 / 72 = 100 pixels.
  HFONT font = CreateFontW(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, u"Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  // Lines are 110 pixels apart, so the last starts at 200 + 59 * 110 = 6690. The - 1 leaves out
  // the terminating null.
  for (int i = 0; i < 60; ++i) TextOutW(dc, 150, 200 + i * 110, kLine, int(std::size(kLine) - 1));
  SelectObject(dc, old);
  DeleteObject(font);
}

// Differs from BM_Page_PrinterDc in the added hooks setting and in drawing text alone.
void BM_TextPage_PrinterDc(benchmark::State &state) {
  PrinterPage page(",hooks=0x8");
  if (!page.dc) {
    state.SkipWithError(("no printer DC, error " + std::to_string(page.error)).c_str());
    return;
  }
  for (auto _ : state) {
    StartPage(page.dc);
    DrawTextPage(page.dc);
    EndPage(page.dc);
  }
}

void BM_TextPage_MemoryDc(benchmark::State &state) {
  MemoryPage page;
  for (auto _ : state) {
    PatBlt(page.dc, 0, 0, kWidth, kHeight, WHITENESS);
    DrawTextPage(page.dc);
    benchmark::DoNotOptimize(page.bits[0]);
  }
}

// The display unit affects only the console table; the reporter converts each median back to
// nanoseconds.
BENCHMARK(BM_Page_PrinterDc)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Page_MemoryDc)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TextPage_PrinterDc)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TextPage_MemoryDc)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  quiv::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Dividing by 1e6 turns nanoseconds into milliseconds. The target is only printed beside the
  // ratio: nothing compares the two, and the exit code is 0 either way.
  quiv::bench::PrintRatio("600 dpi mixed page, printer DC banding 1 bpp vs 1-bpp memory DC",
                          reporter.Nanos("BM_Page_PrinterDc") / 1e6, reporter.Nanos("BM_Page_MemoryDc") / 1e6, "ms", "<= 1.5");
  quiv::bench::PrintRatio("600 dpi page of text, printer DC hooking text, banding 1 bpp vs 1-bpp memory DC",
                          reporter.Nanos("BM_TextPage_PrinterDc") / 1e6, reporter.Nanos("BM_TextPage_MemoryDc") / 1e6, "ms",
                          "<= 1.5");
  benchmark::Shutdown();
  return 0;
}
