// authorize_command per call beside a std::map<std::string, ...> look-up of the same name; prints each
// check's time as a ratio of the look-up's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "manifest/application_context.h"

namespace {

using kavro::manifest::CapabilityTable;
using kavro::manifest::PageCaller;

const CapabilityTable& capabilities() {
    // Built on the first call and kept for the whole process, so all runs share one table. A
    // failed build aborts, since there would be nothing to measure against.
    static const CapabilityTable table = [] {
        auto context = kavro::manifest::build_application_context({}, {});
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
    // Copies the table's command names, so that the map searched has as many keys as the table.
    for (const auto& [name, grants] : capabilities().allowed_commands)
        names.emplace(name, std::vector<int>(4));
    // Made before the loop, so that the look-up's time holds no string construction.
    const std::string command = "kavro_signin_state";
    for (auto _ : state) {
        auto found = names.find(command);
        benchmark::DoNotOptimize(found);
    }
}

void authorize(benchmark::State& state, const char* command, const char* window, bool local) {
    // The table and the caller are ready before the loop, so building the one and parsing the
    // address for the other are not timed.
    const CapabilityTable& table = capabilities();
    const PageCaller caller = local ? PageCaller::local() : PageCaller::remote(panel_url());
    for (auto _ : state) {
        // The unqualified call is found through the namespace of its arguments' types.
        auto grants = authorize_command(table, command, window, "main", caller);
        benchmark::DoNotOptimize(grants);
    }
}

}  // namespace

BENCHMARK(map_lookup);
// The reference case; each case below changes one argument of it: the command, then the caller,
// the window, and the command again.
BENCHMARK_CAPTURE(authorize, own_command_main_web_origin, "kavro_signin_state", "main", false);
BENCHMARK_CAPTURE(authorize, builtin_main_web_origin, "plugin:window|inner_size", "main", false);
BENCHMARK_CAPTURE(authorize, own_command_main_local, "kavro_signin_state", "main", true);
BENCHMARK_CAPTURE(authorize, refused_label_kavro_game, "kavro_signin_state", "kavro-game", false);
BENCHMARK_CAPTURE(authorize, refused_unknown_name, "plugin:window|set_size", "main", false);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // A plain BENCHMARK has no case suffix, so the function's name is the whole key. With a
    // look-up of 40 ns, a check of 100 ns prints as 2.50.
    kavro::bench::RatioReporter reporter("map_lookup");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
