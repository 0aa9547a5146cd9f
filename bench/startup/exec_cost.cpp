// Starts two programs in turn, ROUNDS times each, and measures each start from just before posix_spawn to
// the end of waitpid; a first pair warms the file cache and is not counted. Prints the medians, the median of
// the pairs' differences with its 10th-90th percentile spread, and the ratio.
//   bench_exec_cost ROUNDS BASELINE OTHER [ARG...]       ARG... is passed to both
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

double now_ms() {
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    return static_cast<double>(at.tv_sec) * 1e3 + static_cast<double>(at.tv_nsec) / 1e6;
}

// The time one start takes to its end, in ms; nullopt when it did not start or did not end with status 0.
std::optional<double> time_one_start(std::vector<char*>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const double start = now_ms();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return std::nullopt;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    const double end = now_ms();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return end - start;
}

// A count of at least 1, or nullopt.
std::optional<int> parse_count(std::string_view text) {
    int count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc{} || end != text.data() + text.size() || count < 1) return std::nullopt;
    return count;
}

double percentile(std::vector<double> values, double fraction) {
    std::ranges::sort(values);
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<int> parsed = argc >= 4 ? parse_count(argv[1]) : std::nullopt;
    if (!parsed) {
        std::fprintf(stderr, "usage: %s ROUNDS BASELINE OTHER [ARG...]\n", argv[0]);
        return 2;
    }
    const int rounds = *parsed;
    std::vector<std::vector<char*>> commands(2);
    for (int which = 0; which < 2; which++) {
        commands[which].push_back(argv[2 + which]);
        for (int i = 4; i < argc; i++) commands[which].push_back(argv[i]);
        commands[which].push_back(nullptr);
    }
    std::vector<double> times[2];
    for (int round = -1; round < rounds; round++) {
        // Each round in the other order, so that neither always runs right after the other.
        for (int step = 0; step < 2; step++) {
            const int which = (round & 1) != 0 ? 1 - step : step;
            const std::optional<double> time = time_one_start(commands[which]);
            if (!time) {
                std::fprintf(stderr, "%s did not start or did not end with status 0\n", commands[which][0]);
                return 1;
            }
            if (round >= 0) times[which].push_back(*time);
        }
    }
    std::vector<double> differences;
    for (int i = 0; i < rounds; i++) differences.push_back(times[1][i] - times[0][i]);
    const double baseline = percentile(times[0], 0.5);
    const double other = percentile(times[1], 0.5);
    std::printf("%d starts each, medians: %s %.3f ms, %s %.3f ms\n", rounds, argv[2], baseline, argv[3],
                other);
    std::printf("difference per start: %.3f ms (pairs' 10th-90th percentile %.3f to %.3f ms); ratio %.2fx\n",
                percentile(differences, 0.5), percentile(differences, 0.1), percentile(differences, 0.9),
                other / baseline);
    return 0;
}
