/*
 * Runs real system programs to test starting, waiting, capturing and detaching. A program that
 * cannot be started comes back as an error with the system's text, while one that ran and failed
 * is a success whose status holds the exit code or signal. The tests also cover what happens when
 * nobody waits for a child, and use marker files named after the process id to see the effects of
 * programs whose output is not captured.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace kavro::platform {
namespace {

TEST(Process, PassesEachArgumentSeparatelyWithoutAShell) {
    // printf gets a backslash and an "n" and makes the newline itself. It repeats its format for
    // every further argument, so five arguments give five bracketed lines; the empty one must show
    // up as "[]", and the shell characters must come through unchanged.
    auto result = run_process({.program = "printf",
                               .arguments = {"[%s]\\n", "a b", "$HOME", "'q'\"", "", "; rm -rf /"},
                               .output = OutputMode::capture});
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->output, "[a b]\n[$HOME]\n['q'\"]\n[]\n[; rm -rf /]\n");
    EXPECT_TRUE(result->status.success());
}

TEST(Process, ANulInTheProgramOrAnArgumentIsRefusedNeverCut) {
    const auto marker = std::filesystem::temp_directory_path() / ("kavro-nul-" + std::to_string(getpid()));
    // The explicit length keeps the bytes after the NUL; without it the string would end at "a".
    const std::string with_nul("a\0b", 3);
    // Each position is tried: the only argument, a later argument and the program name. Cutting at
    // the NUL would let touch create the marker with "a" appended, and in the second case the
    // plain marker too, which is what the checks at the end look for.
    const ProcessSpec specs[] = {
        {.program = "touch", .arguments = {marker.string() + with_nul}},
        {.program = "touch", .arguments = {marker.string(), marker.string() + with_nul}},
        {.program = "touch" + with_nul, .arguments = {marker.string()}},
    };
    for (const ProcessSpec& spec : specs) {
        auto ran = run_process(spec);
        ASSERT_FALSE(ran);
        EXPECT_EQ(ran.error(), "Invalid argument (os error 22)");
        EXPECT_EQ(start_detached(spec).error(), "Invalid argument (os error 22)");
    }
    // Nothing was started, not even with a shortened argument.
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_FALSE(std::filesystem::exists(marker.string() + "a"));
}

TEST(Process, MissingProgramFailsAtStartWithTheSystemText) {
    // One name has to be searched for in PATH and the other is an absolute path; both must fail
    // with the same text.
    for (const char* program : {"kavro-no-such-program", "/nonexistent/kavro-program"}) {
        auto result = run_process({.program = program});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
    }
    // A script without any execute bit (even root needs one).
    const auto script = std::filesystem::temp_directory_path() / ("kavro-noexec-" + std::to_string(getpid()));
    // The temporary stream is closed at the end of this statement. A script still open for writing
    // could fail to start for that reason instead.
    std::ofstream(script) << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(script,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    auto not_executable = run_process({.program = script.string()});
    // Removed before the assertions, so that a failing one does not leave the script behind.
    std::filesystem::remove(script);
    ASSERT_FALSE(not_executable);
    EXPECT_EQ(not_executable.error(), "Permission denied (os error 13)");
}

TEST(Process, ReportsExitCodesAndSignals) {
    auto code = run_process({.program = "sh", .arguments = {"-c", "exit 7"}});
    ASSERT_TRUE(code);
    EXPECT_EQ(code->status.code, 7);
    // "$$" is the shell's own process id, so the shell kills itself. There is then no exit code,
    // and the signal number is reported separately.
    auto killed = run_process({.program = "sh", .arguments = {"-c", "kill -9 $$"}});
    ASSERT_TRUE(killed);
    EXPECT_FALSE(killed->status.code);
    EXPECT_EQ(killed->status.signal, 9);
}

TEST(Process, CapturesBothStreamsWithoutDeadlock) {
    // Each stream far beyond a pipe's buffer, the error stream first.
    auto result =
        run_process({.program = "sh",
                     .arguments = {"-c", "head -c 3000000 /dev/zero >&2; head -c 2000000 /dev/zero"},
                     .input = InputMode::empty,
                     .output = OutputMode::capture,
                     .error = OutputMode::capture});
    // The child cannot get to its standard output until all three million error bytes are taken.
    // Reading one stream to its end before the other would leave both sides waiting for each
    // other.
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->output.size(), 2000000u);
    EXPECT_EQ(result->error.size(), 3000000u);
}

TEST(Process, EmptyInputAndDiscardedOutput) {
    // cat stops only at the end of its input, so it returns at once here; with an inherited
    // terminal it could wait for typing.
    auto cat = run_process({.program = "cat", .input = InputMode::empty, .output = OutputMode::capture});
    ASSERT_TRUE(cat);
    EXPECT_EQ(cat->output, "");
    auto discarded = run_process({.program = "sh",
                                  .arguments = {"-c", "echo out; echo err >&2"},
                                  .output = OutputMode::discard,
                                  .error = OutputMode::capture,
                                  .no_console = true});
    ASSERT_TRUE(discarded);
    EXPECT_EQ(discarded->output, "");
    EXPECT_EQ(discarded->error, "err\n");
}

// A zombie keeps its /proc entry until its parent collects it, so a missing entry means that the
// process has ended and been waited for.
bool is_zombie_or_running(pid_t pid) {
    return std::filesystem::exists("/proc/" + std::to_string(pid));
}

TEST(Process, UnwaitedProgramIsReaped) {
    pid_t pid = -1;
    {
        auto child = start_process({.program = "true"});
        ASSERT_TRUE(child) << child.error();
        // Copied out because the handle is destroyed at the end of this block, without anyone
        // having waited for the child.
        pid = child->pid();
    }
    // The reaper collects it: its /proc entry goes away instead of staying a zombie.
    for (int i = 0; i < 500 && is_zombie_or_running(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(is_zombie_or_running(pid));

    const auto marker =
        std::filesystem::temp_directory_path() / ("kavro-detached-" + std::to_string(getpid()));
    // With "sh -c", the first argument after the command becomes "$0", so the path reaches the
    // script without being pasted into its text.
    ASSERT_TRUE(
        start_detached({.program = "sh", .arguments = {"-c", "echo done > \"$0\"", marker.string()}}));
    // A detached start does not wait for the program to finish, so the marker is polled for, up to
    // 500 times 10 ms, about five seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(marker));
    std::filesystem::remove(marker);
    // Even a detached start has to report that the program could not be found.
    EXPECT_FALSE(start_detached({.program = "kavro-no-such-program"}));
}

}  // namespace
}  // namespace kavro::platform
