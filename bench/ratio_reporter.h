// A console reporter that keeps each run's time per iteration (in nanoseconds) and, after the runs, prints
// every other run's time as a ratio of the baseline's, measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kavro::bench {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    explicit RatioReporter(std::string baseline) : baseline_(std::move(baseline)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the mean stands for the run.
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (run.run_type == Run::RT_Iteration || mean) {
                // In nanoseconds, whatever unit each run reports in.
                times_[run.run_name.str()] =
                    run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto baseline = times_.find(baseline_);
        if (baseline == times_.end() || baseline->second <= 0) return;
        std::printf("\nratio to %s (%.1f ns):\n", baseline_.c_str(), baseline->second);
        for (const auto& [name, time] : times_) {
            if (name != baseline_) std::printf("  %-48s %6.2f\n", name.c_str(), time / baseline->second);
        }
    }

  private:
    std::string baseline_;
    std::map<std::string, double> times_;
};

}  // namespace kavro::bench
