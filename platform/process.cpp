#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "platform/os_error.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace kavro::platform {

namespace {

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

std::expected<Pipe, int> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

class SpawnActions {
  public:
    SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

void reap_in_background(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

ExitStatus exit_status_of(int status) {
    ExitStatus result;
    if (WIFEXITED(status)) {
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      output_fd_(std::exchange(other.output_fd_, -1)),
      error_fd_(std::exchange(other.error_fd_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        release();
        pid_ = std::exchange(other.pid_, -1);
        output_fd_ = std::exchange(other.output_fd_, -1);
        error_fd_ = std::exchange(other.error_fd_, -1);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    release();
}

void ChildProcess::release() {
    if (output_fd_ >= 0) ::close(std::exchange(output_fd_, -1));
    if (error_fd_ >= 0) ::close(std::exchange(error_fd_, -1));
    if (pid_ > 0) reap_in_background(std::exchange(pid_, -1));
}

std::expected<ProcessOutput, std::string> ChildProcess::wait() {
    if (pid_ <= 0) return std::unexpected(os_error_text(ECHILD));
    ProcessOutput result;
    UniqueFd output(std::exchange(output_fd_, -1));
    UniqueFd error(std::exchange(error_fd_, -1));
    while (output.valid() || error.valid()) {
        pollfd fds[2] = {{output.valid() ? output.get() : -1, POLLIN, 0},
                         {error.valid() ? error.get() : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            output.reset();
            error.reset();
            int ignored = 0;
            ::waitpid(std::exchange(pid_, -1), &ignored, 0);
            return std::unexpected(os_error_text(code));
        }
        UniqueFd* streams[2] = {&output, &error};
        std::string* sinks[2] = {&result.output, &result.error};
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[8192];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                streams[i]->reset();
            }
        }
    }
    int status = 0;
    pid_t waited = 0;
    do {
        waited = ::waitpid(pid_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    const int code = errno;
    pid_ = -1;
    if (waited < 0) return std::unexpected(os_error_text(code));
    result.status = exit_status_of(status);
    return result;
}

namespace {

// The program name and arguments travel as C strings, which a NUL inside would end without a word.
bool holds_a_nul(const ProcessSpec& spec) {
    const auto has_nul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
    return has_nul(spec.program) || std::ranges::any_of(spec.arguments, has_nul);
}

}  // namespace

std::expected<ChildProcess, std::string> start_process(const ProcessSpec& spec) {
    (void)spec.no_console;
    if (holds_a_nul(spec)) return std::unexpected(os_error_text(EINVAL));
    SpawnActions actions;
    if (!actions.ok()) return std::unexpected(os_error_text(ENOMEM));

    if (spec.input == InputMode::empty &&
        posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0) {
        return std::unexpected(os_error_text(ENOMEM));
    }

    std::optional<Pipe> pipes[2];
    const OutputMode modes[2] = {spec.output, spec.error};
    const int targets[2] = {STDOUT_FILENO, STDERR_FILENO};
    for (int i = 0; i < 2; ++i) {
        if (modes[i] == OutputMode::discard) {
            if (posix_spawn_file_actions_addopen(actions.get(), targets[i], "/dev/null", O_WRONLY, 0) != 0) {
                return std::unexpected(os_error_text(ENOMEM));
            }
        } else if (modes[i] == OutputMode::capture) {
            auto made = make_pipe();
            if (!made) return std::unexpected(os_error_text(made.error()));
            // dup2 clears close-on-exec on the child's copy; the originals close at exec.
            if (posix_spawn_file_actions_adddup2(actions.get(), made->write_end.get(), targets[i]) != 0) {
                return std::unexpected(os_error_text(ENOMEM));
            }
            pipes[i] = std::move(*made);
        }
    }

    std::vector<char*> argv;
    argv.reserve(spec.arguments.size() + 2);
    argv.push_back(const_cast<char*>(spec.program.c_str()));
    for (const std::string& argument : spec.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    // glibc's posix_spawnp reports a failed exec (missing program, no permission) as its result.
    const int failed = posix_spawnp(&pid, spec.program.c_str(), actions.get(), nullptr, argv.data(), environ);
    if (failed != 0) return std::unexpected(os_error_text(failed));

    int output_fd = -1;
    int error_fd = -1;
    if (pipes[0]) {
        pipes[0]->write_end.reset();
        output_fd = pipes[0]->read_end.release();
    }
    if (pipes[1]) {
        pipes[1]->write_end.reset();
        error_fd = pipes[1]->read_end.release();
    }
    return ChildProcess(pid, output_fd, error_fd);
}

std::expected<ProcessOutput, std::string> run_process(const ProcessSpec& spec) {
    auto child = start_process(spec);
    if (!child) return std::unexpected(child.error());
    return child->wait();
}

std::expected<void, std::string> start_detached(ProcessSpec spec) {
    if (spec.output == OutputMode::capture) spec.output = OutputMode::discard;
    if (spec.error == OutputMode::capture) spec.error = OutputMode::discard;
    auto child = start_process(spec);
    if (!child) return std::unexpected(child.error());
    return {};  // the handle's end hands the program to a reaper thread
}

}  // namespace kavro::platform
