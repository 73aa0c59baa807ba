// What every benchmark program here shares: a console reporter that keeps
// each benchmark's time per iteration and its counters (the medians when
// the runs are repeated), and the line that sets a figure beside its
// baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace quiv::bench {

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      if (run.error_occurred) continue;
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      Figures &figures = figures_[run.run_name.function_name];
      // A single run stands until a median of repeated runs comes.
      if (figures.median && !median) continue;
      figures.median = median;
      figures.nanos = run.GetAdjustedRealTime() * NanosPerUnit(run.time_unit);
      for (const auto &[name, counter] : run.counters) figures.counters[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Real time per iteration in ns; 0 for a benchmark that did not run.
  double Nanos(const std::string &benchmark) const {
    auto it = figures_.find(benchmark);
    return it == figures_.end() ? 0 : it->second.nanos;
  }

  // A counter the benchmark set (state.counters); 0 when it has none.
  double Counter(const std::string &benchmark, const std::string &counter) const {
    auto it = figures_.find(benchmark);
    if (it == figures_.end()) return 0;
    auto value = it->second.counters.find(counter);
    return value == it->second.counters.end() ? 0 : value->second;
  }

 private:
  struct Figures {
    bool median = false;
    double nanos = 0;
    std::map<std::string, double> counters;
  };

  static double NanosPerUnit(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kMicrosecond:
        return 1e3;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kSecond:
        return 1e9;
      default:
        return 1;
    }
  }

  std::map<std::string, Figures> figures_;
};

namespace detail {
inline std::string Figure(double value) {
  char text[32];
  snprintf(text, sizeof text, value >= 100 ? "%.0f" : value >= 10 ? "%.1f" : "%.2f", value);
  return text;
}
}  // namespace detail

// "what: ours X unit, baseline Y unit, ratio Zx (target T)", the ratio
// being ours over the baseline; without a target, that part is left out.
// Nothing is printed when either side did not run (a filtered run).
inline void PrintRatio(const char *what, double ours, double baseline, const char *unit, const char *target = nullptr) {
  if (ours <= 0 || baseline <= 0) return;
  printf("%s: ours %s %s, baseline %s %s, ratio %.2fx", what, detail::Figure(ours).c_str(), unit,
         detail::Figure(baseline).c_str(), unit, ours / baseline);
  if (target) printf(" (target %s)", target);
  printf("\n");
}

}  // namespace quiv::bench
