// acquire_device_lock + release, uncontended (µs), and read of the shared record's text (ns) beside a plain
// nlohmann::json::parse of the same text; prints the other runs' times as ratios of the plain parse.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/ratio_reporter.h"
#include "kavro/signin/device_lock.h"
#include "kavro/signin/record.h"

namespace {

const std::string& record_text() {
    // Written by the library's own writer and built once, so that both reading benchmarks parse
    // the same text and their ratio compares equal work.
    static const std::string text = kavro::signin::shared_record_json(kavro::signin::SharedRecord{
        1, "user-0123456789", "refresh.token-0123456789_ABCDEFGHIJ~xyz/+=", 1767139200000});
    return text;
}

void lock_and_release(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kavro-bench-lock-XXXXXX").string();
    // The library may call this function several times with growing iteration counts; each call
    // gets a new folder, so no earlier run's files are in it.
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // Taken only now, because mkdtemp has just put the real name into the pattern.
    const std::filesystem::path folder = pattern;
    for (auto _ : state) {
        // The result lives for one pass of the loop, so its destruction is timed as well and comes
        // before the next acquire.
        auto lock = kavro::signin::acquire_device_lock(folder, std::chrono::seconds(3));
        benchmark::DoNotOptimize(lock);
    }
    std::filesystem::remove_all(folder);
}

void read_shared_record_text(benchmark::State& state) {
    const std::string& text = record_text();
    for (auto _ : state) {
        auto record = kavro::signin::parse_shared_record(text);
        benchmark::DoNotOptimize(record);
    }
}

void json_parse(benchmark::State& state) {
    const std::string& text = record_text();
    for (auto _ : state) {
        // The value is also destroyed within the iteration, as the record is above, so both times
        // include freeing what was read.
        auto value = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(value);
    }
}

}  // namespace

// The units may differ, as the reporter converts to nanoseconds before dividing: 5 µs here against
// a parse of 500 ns prints as 10.00.
BENCHMARK(lock_and_release)->Unit(benchmark::kMicrosecond);
BENCHMARK(read_shared_record_text)->Unit(benchmark::kNanosecond);
BENCHMARK(json_parse)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kavro::bench::RatioReporter reporter("json_parse");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
