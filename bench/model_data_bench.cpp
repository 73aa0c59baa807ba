// The model data reader on the sample model: GetString of an option-
// dependent key under a selection beside an std::unordered_map look-up of
// the same key, and Open of the whole file beside reading its bytes. The
// medians and their ratios are printed at the end.

#include <windows.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "dat_source.h"
#include "dat_writer.h"
#include "model_data.h"
#include "test_machine.h"

namespace {

std::unique_ptr<quiv::testing::TestMachine> g_pMachine;
const char16_t kPath[] = u"C:\\Model\\tintline460.dat";

// The sample model compiled from its source into a fresh machine.
void Prepare() {
  if (g_pMachine) return;
  std::string here = __FILE__;
  std::string source = here.substr(0, here.rfind('/')) + "/../models/tintline460/tintline460.datsrc";
  std::ifstream in(source);
  std::ostringstream text;
  text << in.rdbuf();
  g_pMachine = std::make_unique<quiv::testing::TestMachine>();
  quiv::dat::DatWriter writer;
  quiv::dat::CompileSource(text.str(), source, &writer);
  g_pMachine->WriteFile("C:\\Model\\tintline460.dat", writer.Build());
}

void Select(CDatFile &dat) {
  dat.SetIndex(u"Media", nullptr, 1003);
  dat.SetIndex(u"Quality", nullptr, -5);
  dat.SetIndex(u"PaperSize", nullptr, 9);
}

void BM_GetString_Map(benchmark::State &state) {
  // The same key among as many keys as the sample's sections hold.
  std::unordered_map<std::string, std::string> values;
  for (int i = 0; i < 200; ++i) values["Key" + std::to_string(i)] = std::to_string(i);
  values["RenderHorzRes"] = "1200";
  const char *key = "RenderHorzRes";
  for (auto _ : state) {
    WCHAR out[DAT_TEXT_SIZE];
    auto it = values.find(std::string(key));
    if (it != values.end()) {
      size_t i = 0;
      for (char c : it->second) out[i++] = static_cast<WCHAR>(c);
      out[i] = 0;
    }
    benchmark::DoNotOptimize(out);
  }
}

void BM_GetString_Dat(benchmark::State &state) {
  Prepare();
  CDatFile dat;
  if (dat.Open(kPath, FALSE, 0) != S_OK) {
    state.SkipWithError("the sample model does not open");
    return;
  }
  Select(dat);
  for (auto _ : state) {
    WCHAR out[DAT_TEXT_SIZE];
    HRESULT hr = dat.GetString(u"RenderHorzRes", out);
    benchmark::DoNotOptimize(hr);
    benchmark::DoNotOptimize(out);
  }
}

void BM_Open_ReadBytes(benchmark::State &state) {
  Prepare();
  for (auto _ : state) {
    HANDLE h = CreateFileW(kPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD size = GetFileSize(h, nullptr), read = 0;
    std::vector<BYTE> bytes(size);
    ReadFile(h, bytes.data(), size, &read, nullptr);
    CloseHandle(h);
    benchmark::DoNotOptimize(bytes.data());
  }
}

void BM_Open_Dat(benchmark::State &state) {
  Prepare();
  for (auto _ : state) {
    CDatFile dat;
    HRESULT hr = dat.Open(kPath, FALSE, 0);
    benchmark::DoNotOptimize(hr);
  }
}

BENCHMARK(BM_GetString_Map)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetString_Dat)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Open_ReadBytes)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Open_Dat)->Repetitions(9)->ReportAggregatesOnly(true);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.aggregate_name == "median") medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  double Median(const std::string &name) const {
    auto it = medians_.find(name);
    return it == medians_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double map = reporter.Median("BM_GetString_Map"), dat = reporter.Median("BM_GetString_Dat");
  if (map > 0 && dat > 0) printf("GetString: model data %.1f ns, unordered_map %.1f ns, ratio %.1fx (target 5x)\n", dat, map, dat / map);
  double bytes = reporter.Median("BM_Open_ReadBytes"), open = reporter.Median("BM_Open_Dat");
  if (bytes > 0 && open > 0)
    printf("Open: %.1f us (target 200 us), reading the file's bytes %.1f us, ratio %.1fx\n", open / 1000, bytes / 1000,
           open / bytes);
  g_pMachine.reset();
  benchmark::Shutdown();
  return 0;
}
