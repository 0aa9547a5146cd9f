// Starting programs: by name (search path) or path, each argument passed separately, no shell.
#pragma once

#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace kavro::platform {

enum class InputMode { inherit, empty };
enum class OutputMode { inherit, discard, capture };

struct ProcessSpec {
    std::string program = {};                 // a name without '/' is looked up on PATH; otherwise a path
    std::vector<std::string> arguments = {};  // after the program name
    InputMode input = InputMode::inherit;
    OutputMode output = OutputMode::inherit;
    OutputMode error = OutputMode::inherit;
    // Stands for the Windows creation flag CREATE_NO_WINDOW; there is no console to hide here.
    bool no_console = false;
};

struct ExitStatus {
    std::optional<int> code;  // absent when the program was ended by a signal
    int signal = 0;
    bool success() const { return code == 0; }
};

struct ProcessOutput {
    ExitStatus status;
    std::string output;  // captured standard output (empty unless captured)
    std::string error;   // captured standard error
};

// A started program. Ending the handle without wait() leaves the program running; it is reaped by a
// detached thread so that it never stays a zombie.
class ChildProcess {
  public:
    ChildProcess() = default;
    explicit ChildProcess(pid_t pid, int output_fd = -1, int error_fd = -1)
        : pid_(pid), output_fd_(output_fd), error_fd_(error_fd) {}
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }

    // Reads the captured streams to their end (both at once, so neither pipe can fill up) and waits for
    // the program to end. Failure text: "<message> (os error N)".
    std::expected<ProcessOutput, std::string> wait();

  private:
    void release();

    pid_t pid_ = -1;
    int output_fd_ = -1;
    int error_fd_ = -1;
};

// Starts the program. A program that cannot be started (missing, not executable) fails here with the
// operating system's text, e.g. "No such file or directory (os error 2)"; a program name or an argument
// holding a NUL, which would reach the program cut short, with "Invalid argument (os error 22)".
std::expected<ChildProcess, std::string> start_process(const ProcessSpec& spec);

// Starts the program and waits for it to end.
std::expected<ProcessOutput, std::string> run_process(const ProcessSpec& spec);

// Starts the program without waiting for it; captured streams are discarded instead.
std::expected<void, std::string> start_detached(ProcessSpec spec);

}  // namespace kavro::platform
