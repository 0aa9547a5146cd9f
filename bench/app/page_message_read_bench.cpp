// Reading a page-call message: nlohmann's own parse (the baseline) against the framework's reader, for a
// catalogue chunk (2 MiB of file data as base64 text) and for a small call.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "bench/ratio_reporter.h"
#include "framework/json_text.h"

namespace {

std::string chunk_message() {
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string data;
    const std::size_t size = (2u << 20) / 3 * 4;
    data.reserve(size);
    // The size is 2097152 / 3 * 4 = 2796200 characters, whole groups of four, so no padding is
    // needed. 7919 is 47 modulo 64, an odd step, so each block of 64 characters uses the whole
    // alphabet, and i / 64 starts the next block one letter later (i = 0 gives 'A', i = 64 gives
    // 'B').
    for (std::size_t i = 0; i < size; ++i) data += alphabet[(i * 7919 + i / 64) % 64];
    return R"({"key":"0123456789abcdef0123456789abcdef","cmd":"kavro_korvan_chunk","raw":false,"payload":{"data":")" +
           data + "\"}}";
}

std::string small_message() {
    return R"({"key":"0123456789abcdef0123456789abcdef","cmd":"kavro_window_ctl","raw":false,)"
           R"("payload":{"op":"maximize","width":1024,"height":768.5}})";
}

void count_bytes(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void nlohmann_parse(benchmark::State& state, std::string text) {
    // With exceptions off, malformed text would give a discarded value, so the messages must stay
    // valid JSON for this to time a full parse.
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text, nullptr, false));
    count_bytes(state, text);
}

void read_json_text(benchmark::State& state, std::string text) {
    for (auto _ : state) benchmark::DoNotOptimize(kavro::framework::read_json_text(text));
    count_bytes(state, text);
}

}  // namespace

BENCHMARK_CAPTURE(nlohmann_parse, chunk, chunk_message())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_json_text, chunk, chunk_message())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(nlohmann_parse, small, small_message());
BENCHMARK_CAPTURE(read_json_text, small, small_message());

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The name must equal the run's function/case name. The small runs are divided by this chunk
    // time too, so compare their two ratios with each other.
    kavro::bench::RatioReporter reporter("nlohmann_parse/chunk");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
