#include "src/signin/signin_modes.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kavro/signin/operations.h"
#include "kavro/signin/store.h"
#include "platform/files.h"
#include "src/signin/signin_store.h"

namespace kavro::signin {

namespace {

// One write per line, so that a reader never sees half a line.
void write_line(int fd, std::string_view text) {
    std::string line(text);
    line += '\n';
    (void)platform::write_all(fd, line);
}

[[noreturn]] void end_process(int exit_code) {
    (void)std::fflush(nullptr);
    // NOLINTNEXTLINE(concurrency-mt-unsafe): a command-line mode ends the process once its work is done.
    std::exit(exit_code);
}

}  // namespace

void run_signin_state_mode() {
    {
        SigninStore store = shared_signin_store();
        const auto record = read_shared_record(store);
        const bool signed_in = record && record->has_value();
        write_line(STDOUT_FILENO, signed_in ? "shared sign-in: signed in" : "shared sign-in: signed out");
    }
    end_process(0);
}

void run_signout_mode() {
    int exit_code = 0;
    {
        SigninStore store = shared_signin_store();
        const auto result = signout_shared(store);
        if (!result) {
            write_line(STDERR_FILENO,
                       "shared sign-in: sign-out failed (" + std::string(result.error().code()) + ")");
            exit_code = 2;
        } else {
            write_line(STDOUT_FILENO, *result ? "shared sign-in: signed out (record removed)"
                                              : "shared sign-in: signed out (no record)");
        }
    }
    end_process(exit_code);
}

}  // namespace kavro::signin
