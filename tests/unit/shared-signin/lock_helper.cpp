// A separate process contending for the device lock:
//   kavro_signin_lock_helper FOLDER TIMEOUT_MS HOLD_MS ROUNDS [MARK_FILE]
// Each round takes the lock, holds it HOLD_MS and releases it. With MARK_FILE, a holder checks that the file
// is empty, writes its own mark, and checks after the hold that only its mark is there.
// Prints "acquired" once per round, then exits 0; "busy" (exit 1), "io <text>" (exit 2), "overlap" (exit 3).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "kavro/signin/device_lock.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    if (argc < 5) return 64;
    const std::filesystem::path folder = argv[1];
    const auto timeout = std::chrono::milliseconds(std::atoi(argv[2]));
    const auto hold = std::chrono::milliseconds(std::atoi(argv[3]));
    const int rounds = std::atoi(argv[4]);
    const char* mark_file = argc > 5 ? argv[5] : nullptr;
    const std::string mark = std::to_string(getpid()) + "\n";
    for (int round = 0; round < rounds; ++round) {
        auto lock = kavro::signin::acquire_device_lock(folder, timeout);
        if (!lock) {
            if (lock.error().kind == kavro::signin::LockFailure::Kind::busy) {
                std::puts("busy");
                return 1;
            }
            std::printf("io %s\n", lock.error().text.c_str());
            return 2;
        }
        std::puts("acquired");
        std::fflush(stdout);
        if (mark_file != nullptr) {
            auto before = kavro::platform::read_small_file(mark_file);
            if (!before || !before->empty()) {
                std::puts("overlap");
                return 3;
            }
            (void)kavro::platform::write_small_file(mark_file, mark);
        }
        std::this_thread::sleep_for(hold);
        if (mark_file != nullptr) {
            auto after = kavro::platform::read_small_file(mark_file);
            if (!after || *after != mark) {
                std::puts("overlap");
                return 3;
            }
            (void)kavro::platform::write_small_file(mark_file, "");
        }
    }
    return 0;
}
