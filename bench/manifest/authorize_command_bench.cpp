// authorize_command per call beside a std::map<std::string, ...> look-up of the same name; prints each
// check's time as a ratio of the look-up's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "manifest/application_context.h"

namespace {

using kavro::manifest::CapabilityTable;
using kavro::manifest::PageCaller;

const CapabilityTable& capabilities() {
    static const CapabilityTable table = [] {
        auto context = kavro::manifest::build_application_context({});
        if (!context) {
            std::fprintf(stderr, "%s\n", context.error().c_str());
            std::abort();
        }
        return std::move(context->capabilities);
    }();
    return table;
}

const kavro::url::Url& panel_url() {
    static const kavro::url::Url url =
        *kavro::url::parse("https://app.kavro.ir/app/time-marvo?standalone=1&sv=1.0.0.9");
    return url;
}

void map_lookup(benchmark::State& state) {
    std::map<std::string, std::vector<int>> names;
    for (const auto& [name, grants] : capabilities().allowed_commands)
        names.emplace(name, std::vector<int>(4));
    const std::string command = "kavro_signin_state";
    for (auto _ : state) {
        auto found = names.find(command);
        benchmark::DoNotOptimize(found);
    }
}

void authorize(benchmark::State& state, const char* command, const char* window, bool local) {
    const CapabilityTable& table = capabilities();
    const PageCaller caller = local ? PageCaller::local() : PageCaller::remote(panel_url());
    for (auto _ : state) {
        auto grants = authorize_command(table, command, window, "main", caller);
        benchmark::DoNotOptimize(grants);
    }
}

// Keeps each run's time per iteration so the ratios can be printed after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the mean stands for the run.
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (run.run_type == Run::RT_Iteration || mean)
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto baseline = times_.find("map_lookup");
        if (baseline == times_.end() || baseline->second <= 0) return;
        std::printf("\nratio to map_lookup (%.1f ns):\n", baseline->second);
        for (const auto& [name, time] : times_) {
            if (name != baseline->first)
                std::printf("  %-48s %6.2f\n", name.c_str(), time / baseline->second);
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

BENCHMARK(map_lookup);
BENCHMARK_CAPTURE(authorize, own_command_main_web_origin, "kavro_signin_state", "main", false);
BENCHMARK_CAPTURE(authorize, builtin_main_web_origin, "plugin:window|inner_size", "main", false);
BENCHMARK_CAPTURE(authorize, own_command_main_local, "kavro_signin_state", "main", true);
BENCHMARK_CAPTURE(authorize, refused_label_kavro_game, "kavro_signin_state", "kavro-game", false);
BENCHMARK_CAPTURE(authorize, refused_unknown_name, "plugin:window|set_size", "main", false);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
