// spoolside's record intake: a large recorded page (paints, lines, blits,
// strokes and text as drawrec sends them) collected and converted into
// spool segments, beside writing the same bytes to a file.
#include <windows.h>
#include <winddi.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "spool_test_support.h"
#include "spoolside.h"
#include "test_machine.h"

namespace {

using namespace spooltest;
using namespace drawrec;

std::unique_ptr<quiv::testing::TestMachine> g_pMachine;

// The page's writes and its number of groups.
struct RecordedPage {
  // One entry is one later DrvSplWritePrinter call, so the order of this vector is the order in
  // which the job receives the page.
  std::vector<Bytes> writes;
  size_t groups = 0;
  size_t bytes = 0;
};

// Builds one text record by hand: head, font block at byte 72, face name at 144, then characters
// and positions. The block's own offsets count from byte 72, not from the record's start. With
// "Arial" n is 12, so 24 glyphs give characters at 156, positions at 206 and a length of 146 + 12
// + 240 = 398.
Bytes TextRecord(int x, int y, DWORD glyphs) {
  const std::u16string face = u"Arial";
  const DWORD n = static_cast<DWORD>(face.size() + 1) * 2;
  TextOutRecord head{REC_TEXTOUT, 146 + n + 10 * glyphs, kTextByFontName, 0, 0, 2, 0, 0, 0xFFFFFF, {x, y, x + 400, y + 40}, {},
                     {}};
  TextByFontBlock block{};
  block.unitsPerEm = 2048;
  block.glyphCount = glyphs;
  block.faceOffset = 72;
  block.charsOffset = 72 + n;
  // The extra 2 bytes over charsOffset leave a 16-bit gap after the last character, which the loop
  // does not write.
  block.positionsOffset = 74 + n + 2 * glyphs;
  Bytes record = Join({Of(head), Of(block)});
  record.resize(head.length);
  memcpy(record.data() + 144, face.c_str(), n);
  for (DWORD i = 0; i < glyphs; ++i) {
    const WCHAR c = static_cast<WCHAR>(u'A' + i % 26);
    memcpy(record.data() + 144 + n + 2 * i, &c, 2);
    const LONG xy[2] = {x + 20 * static_cast<LONG>(i), y + 30};
    // 72 turns the block's offset into one within the record; the last pair of 24 ends at 206 +
    // 192 = 398, the record's end.
    memcpy(record.data() + 72 + block.positionsOffset + 8 * i, xy, 8);
  }
  return record;
}

// A 600 dpi letter page of mixed drawing, in the groups drawrec sends.
RecordedPage MixedPage(int groups) {
  // Ten groups make one cycle: four paints, three lines, one blit, one stroked path and one text,
  // so 50,000 groups hold 20,000 paints and 5,000 texts.
  RecordedPage page;
  const Bytes clip = ClipBytes({{0, 0, 4800, 6400}});
  Bytes source(64 * 64);
  for (size_t i = 0; i < source.size(); ++i) source[i] = BYTE(i);
  std::vector<std::pair<POINTL, POINTL>> lines;
  for (LONG i = 0; i < 10; ++i) lines.push_back({{i * 160, 0}, {i * 160 + 160, 1600}});
  for (int g = 0; g < groups; ++g) {
    // The remainders keep the shapes inside the 4800 x 6400 clip: the furthest line ends at 3999 +
    // 300 and 5999 + 200.
    const LONG x = (g * 37) % 4000, y = (g * 53) % 6000;
    std::vector<Part> parts;
    switch (g % 10) {
      case 0:
      case 1:
      case 2:
      case 3:
        // The group number goes into the brush, so no two paints of the page are the same record.
        parts = {Rec(Of(PaintRecord{REC_PAINT, 1, {kBrushSolid, DWORD(g)}, 0, {}, 0x0D0D})), Rec(clip)};
        break;
      case 4:
      case 5:
      case 6:
        parts = {Rec(Of(LineToRecord{REC_LINETO, 1, {kBrushSolid, 0}, x, y, x + 300, y + 200, 1, {x, y, x + 300, y + 200}, 13})),
                 Rec(clip)};
        break;
      case 7: {
        BitBltRecord blt{};
        blt.type = REC_BITBLT;
        blt.hasSource = blt.hasClip = blt.hasTarget = blt.hasSourcePoint = 1;
        blt.target = {x, y, x + 64, y + 64};
        blt.rop4 = 0xCCCC;
        // At one byte a pixel, 64 rows of 64 bytes make the 4,096 bytes that source holds.
        parts = {Rec(Of(blt)), Rec(clip), Surf(SurfaceBytes(BMF_8BPP, 64, 64, 64, 4096), source)};
        break;
      }
      case 8:
        parts = {Rec(Of(StrokePathRecord{REC_STROKEPATH, 1, 1, {kBrushSolid, 0}, 0, {}, 1, 0x0D0D})), Rec(LineAttrsBytes(0, {})),
                 Rec(PathBytes(lines)), Rec(clip)};
        break;
      default:
        parts = {Rec(TextRecord(x, y, 24))};
        break;
    }
    for (Bytes &write : GroupWrites(parts)) {
      // The size has to be read before the move on the next line, which may leave the write empty.
      page.bytes += write.size();
      page.writes.push_back(std::move(write));
    }
    ++page.groups;
  }
  return page;
}

const RecordedPage &Page() {
  // Built on the first call and shared by the repetitions, so the page is made once and outside
  // the timed part.
  static const RecordedPage page = MixedPage(50000);
  return page;
}

void BM_Intake_WriteFileThenConvert(benchmark::State &state) {
  if (!g_pMachine) g_pMachine = std::make_unique<quiv::testing::TestMachine>();
  const RecordedPage &page = Page();
  // Both records are made before the loop, which keeps their construction out of the conversion
  // time.
  const Bytes startDoc = StartDocBytes(PageDevMode(100, 100));
  const Bytes startPage = Ending(TypeWord(REC_STARTPAGE));
  double writeNanos = 0, convertNanos = 0;
  for (auto _ : state) {
    // The baseline: the same bytes written to a file of the temporary
    // folder through a 32 KB buffer, as the segment writer writes.
    LARGE_INTEGER t0, t1, t2, frequency;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&t0);
    const std::string path = TempFolder() + "baseline.bin";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::vector<BYTE> buffer;
    // The flush test below keeps the buffer at 32,768 bytes or fewer, so this one reservation
    // lasts for the whole loop.
    buffer.reserve(32768);
    DWORD done = 0;
    for (const Bytes &write : page.writes) {
      // What is buffered goes out first, also ahead of a write too large for the buffer, so the
      // file keeps the order of the page.
      if (buffer.size() + write.size() > 32768) {
        WriteFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &done, nullptr);
        buffer.clear();
      }
      if (write.size() > 32768)
        WriteFile(file, write.data(), static_cast<DWORD>(write.size()), &done, nullptr);
      else
        buffer.insert(buffer.end(), write.begin(), write.end());
    }
    WriteFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &done, nullptr);
    CloseHandle(file);
    DeleteFileA(path.c_str());
    // This reading ends the baseline and starts the conversion; opening and deleting the file
    // count as part of the baseline.
    QueryPerformanceCounter(&t1);
    HANDLE job = DrvSplStartDoc(nullptr, 1);
    DWORD written = 0;
    DrvSplWritePrinter(job, const_cast<BYTE *>(startDoc.data()), static_cast<DWORD>(startDoc.size()), &written);
    DrvSplWritePrinter(job, const_cast<BYTE *>(startPage.data()), static_cast<DWORD>(startPage.size()), &written);
    for (const Bytes &write : page.writes)
      if (!DrvSplWritePrinter(job, const_cast<BYTE *>(write.data()), static_cast<DWORD>(write.size()), &written)) {
        state.SkipWithError("a write failed");
        break;
      }
    DrvSplEndPage(job);
    DrvSplEndDoc(job);
    DrvSplClose(job);
    QueryPerformanceCounter(&t2);
    // Ticks become nanoseconds: at a frequency of 10,000,000, 25,000 ticks are 2,500,000 ns.
    writeNanos += double(t1.QuadPart - t0.QuadPart) * 1e9 / double(frequency.QuadPart);
    convertNanos += double(t2.QuadPart - t1.QuadPart) * 1e9 / double(frequency.QuadPart);
  }
  const double runs = double(state.iterations());
  state.counters["groups"] = double(page.groups);
  state.counters["MB"] = double(page.bytes) / 1e6;
  state.counters["writefile_ms"] = writeNanos / runs / 1e6;
  state.counters["intake_ms"] = convertNanos / runs / 1e6;
  // The rate uses the mean time of one pass: 600,000,000 ns over 3 passes is 0.2 s, which makes
  // 250,000 groups a second for 50,000 groups.
  state.counters["groups_per_s"] = double(page.groups) / (convertNanos / runs / 1e9);
}

BENCHMARK(BM_Intake_WriteFileThenConvert)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  quiv::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char *intake = "BM_Intake_WriteFileThenConvert";
  printf("recorded page: %.0f groups, %.1f MB; intake %.0f groups/s\n", reporter.Counter(intake, "groups"),
         reporter.Counter(intake, "MB"), reporter.Counter(intake, "groups_per_s"));
  quiv::bench::PrintRatio("record intake of a recorded page vs writing its bytes to a file",
                          reporter.Counter(intake, "intake_ms"), reporter.Counter(intake, "writefile_ms"), "ms", "report");
  // The machine goes while main still runs, not during the destruction of globals; with no
  // benchmark run the pointer is null and this does nothing.
  g_pMachine.reset();
  benchmark::Shutdown();
  return 0;
}
