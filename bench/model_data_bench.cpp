// The model data reader on the sample model: GetString of an option-
// dependent key under a selection beside an std::unordered_map look-up of
// the same key, and Open of the whole file beside reading its bytes. The
// medians and their ratios are printed at the end.

#include <windows.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_ratio.h"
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

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  quiv::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  quiv::bench::PrintRatio("GetString, model data vs unordered_map", reporter.Nanos("BM_GetString_Dat"),
                          reporter.Nanos("BM_GetString_Map"), "ns", "5x");
  quiv::bench::PrintRatio("Open, the model data vs reading the file's bytes", reporter.Nanos("BM_Open_Dat") / 1000,
                          reporter.Nanos("BM_Open_ReadBytes") / 1000, "us", "200 us");
  g_pMachine.reset();
  benchmark::Shutdown();
  return 0;
}
