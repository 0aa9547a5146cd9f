// One 2 MiB chunk of a catalogue download: decoding its base64 text and appending it to the download's file,
// against coreutils' `base64 -d` of the same text into a file (its start included, as a page's chunk would
// need it). Run: build/bench/korvan/bench_decode_append
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/ratio_reporter.h"
#include "src/downloads/base64.h"
#include "src/downloads/download_slot.h"

// Passed to posix_spawnp, so that the child runs with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace kavro;

constexpr std::size_t chunk_bytes = 2 * 1024 * 1024;

std::string base64_of_random_chunk() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 random(7);
    // 2097152 / 3 * 4 + 4 = 2796204 characters. With no padding they decode to 699051 * 3 =
    // 2097153 bytes, one more than chunk_bytes.
    std::string text(chunk_bytes / 3 * 4 + 4, 'A');
    // The fixed seed gives the same text in every run, and 64 divides the generator's range, so
    // each letter is equally likely.
    for (char& c : text) c = alphabet[random() % 64];
    return text;
}

const std::string& chunk_text() {
    static const std::string text = base64_of_random_chunk();
    return text;
}

const fs::path& scratch() {
    static const fs::path folder = [] {
        // mkdtemp writes the final name over the X's, so the pattern must be a modifiable string.
        // The static makes one folder per process, which main removes.
        std::string pattern = (fs::temp_directory_path() / "korvan-bench-XXXXXX").string();
        return fs::path(::mkdtemp(pattern.data()));
    }();
    return folder;
}

void set_bytes(benchmark::State& state) {
    // Counts the base64 characters read, not the bytes decoded, in all three benchmarks, so that
    // their rates compare.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(chunk_text().size()));
}

void BM_decode_only(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(downloads::decode_base64(chunk_text()));
    set_bytes(state);
}

void BM_decode_and_append(benchmark::State& state) {
    ::setenv("TMPDIR", scratch().c_str(), 1);
    downloads::DownloadSlot slot{downloads::korvan_folder_name};
    std::size_t appended = 0;
    for (auto _ : state) {
        // True for iterations 0, 32, 64 and so on: the first append has a begun download before
        // it, and the file holds at most 32 chunks, about 64 MiB. The pause keeps the begin out of
        // the measured time.
        if (appended++ % 32 == 0) {
            // A new begin empties the file, so that it stays small.
            state.PauseTiming();
            (void)slot.begin_download("Bench.exe", std::nullopt);
            state.ResumeTiming();
        }
        auto progress = slot.append_chunk(chunk_text());
        if (!progress) state.SkipWithError(progress.error().c_str());
    }
    set_bytes(state);
}

// coreutils' decoder from a file into a file, started directly (no shell).
void BM_coreutils_base64_d(benchmark::State& state) {
    const fs::path in = scratch() / "chunk.b64";
    const fs::path out = scratch() / "chunk.bin";
    // The temporary stream is closed at the end of this statement, so the whole text is in the
    // file before the first child opens it.
    std::ofstream(in, std::ios::binary) << chunk_text();
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        // O_TRUNC empties the output at each start, so it does not grow with the iterations.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char program[] = "base64";
        char decode[] = "-d";
        char* argv[] = {program, decode, nullptr};
        pid_t pid = 0;
        const int failed = posix_spawnp(&pid, "base64", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // posix_spawnp returns its error number, and only a started child is waited for. The wait
        // belongs to the iteration, so the time runs to the child's end.
        if (failed != 0 || ::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("base64 -d failed");
            break;
        }
    }
    set_bytes(state);
}

// Wall time is needed here: the decoding runs in a child, whose processor time is not counted as
// this process's. UseRealTime also adds "/real_time" to the run's name, which the baseline name in
// main must carry.
BENCHMARK(BM_coreutils_base64_d)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_decode_and_append)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_decode_only)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows; whatever is left ends the program before a
    // scratch folder is made.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kavro::bench::RatioReporter reporter("BM_coreutils_base64_d/real_time");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ignored;
    // The error_code form does not throw, so a failed removal leaves the exit status at 0.
    fs::remove_all(scratch(), ignored);
    return 0;
}
