#include "src/signin/signin_modes.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "platform/fatal.h"
#include "platform/files.h"
#include "shared-signin/src/folder.h"
#include "shared-signin/src/operations.h"
#include "shared-signin/src/store.h"

namespace kavro::signin {

namespace {

// One write per line, so that a reader never sees half a line.
void write_line(int fd, std::string_view text) {
    std::string line(text);
    line += '\n';
    (void)platform::write_all(fd, line);
}

// Folder, entry names, client, then the 3-second lock time-out.
SigninStore mode_store() {
    std::filesystem::path folder = shared_signin_dir();
    VaultEntryNames names = vault_entry_names();
    try {
        SigninClient client = new_signin_client();
        return SigninStore{std::move(names.service), std::move(names.user), std::move(folder),
                           std::chrono::seconds(3), std::move(client)};
    } catch (const std::exception& error) {
        platform::fatal(error.what());
    }
}

[[noreturn]] void end_process(int exit_code) {
    (void)std::fflush(nullptr);
    // NOLINTNEXTLINE(concurrency-mt-unsafe): a command-line mode ends the process once its work is done.
    std::exit(exit_code);
}

}  // namespace

void run_signin_state_mode() {
    {
        const SigninStore store = mode_store();
        const auto record = read_shared_record(store);
        const bool signed_in = record && record->has_value();
        write_line(STDOUT_FILENO, signed_in ? "shared sign-in: signed in" : "shared sign-in: signed out");
    }
    end_process(0);
}

void run_signout_mode() {
    int exit_code = 0;
    {
        SigninStore store = mode_store();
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
