#include "src/update/update_commands.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/files.h"
#include "platform/text.h"
#include "src/downloads/download_slot.h"
#include "src/downloads/slot_commands.h"
#include "src/update/progress.h"

namespace kavro::update {

namespace fs = std::filesystem;
using downloads::DownloadSlots;

namespace {

constexpr auto exit_delay = std::chrono::milliseconds(900);

// This platform runs no file without an execute bit; the owner's is added before the start, to the
// download's own file only.
framework::Status make_executable(const downloads::Download& download) {
    auto file = platform::open_own_file(download.path, O_RDONLY);
    if (!file) return std::unexpected(file.error().text());
    if (!download.is_own_file(file->status.identity)) return std::unexpected(platform::os_error_text(ENOENT));
    struct stat info {};
    if (::fstat(file->fd.get(), &info) != 0 || ::fchmod(file->fd.get(), info.st_mode | S_IXUSR) != 0) {
        return std::unexpected(platform::last_os_error().text());
    }
    return {};
}

}  // namespace

framework::CommandResult kavro_update_begin(const framework::PageCall& call) {
    return downloads::begin_command(call, &DownloadSlots::update);
}

framework::CommandResult kavro_update_chunk(const framework::PageCall& call) {
    auto progress = downloads::chunk_command(call, &DownloadSlots::update);
    if (!progress) return std::unexpected(progress.error());
    // After the slot's lock is released; a page that cannot be reached changes nothing.
    (void)call.app.emit_ordered(update_progress_event, update_progress(progress->received, progress->total));
    return progress->received;
}

InstallerLaunch update_installer_launch(const fs::path& path) {
    const std::string name = platform::ascii_lowercase(downloads::path_text(path.filename()));
    InstallerLaunch launch;
    platform::ProcessSpec& spec = launch.process;
    spec.output = platform::OutputMode::discard;
    spec.error = platform::OutputMode::discard;
    if (name.ends_with(".exe") || name.ends_with(".msi")) {
        spec.program = "cmd";
        spec.arguments = {"/C", "start", "", path.string(), "/S", "/UPDATE", "/R"};
        spec.no_console = true;
    } else if (name.ends_with(".appimage")) {
        // A path with a '/' is never looked up on the search path.
        spec.program = path.string();
        launch.runs_itself = true;
    } else {
        spec.program = "xdg-open";
        spec.arguments = {path.string()};
    }
    return launch;
}

void post_install_exit(framework::AppHandle app) {
    std::this_thread::sleep_for(exit_delay);
    if (!app.request_exit(0)) app.exit_now(0);
}

framework::CommandResult kavro_update_install(const framework::PageCall& call) {
    auto slots = downloads::download_slots(call);
    if (!slots) return std::unexpected(slots.error());
    // The download stays in the slot: a failed install can be tried again.
    auto download = (**slots).update.peek_download();
    if (!download) return std::unexpected(download.error());
    if (const auto broken = downloads::broken_completeness_rule(*download)) {
        return std::unexpected(std::string(*broken == downloads::CompletenessRule::received_meets_total
                                               ? "size mismatch"
                                               : "incomplete download"));
    }

    // No signature check: the update protocol carries none, and only the gated page can hand a file over.
    const InstallerLaunch launch = update_installer_launch(download->path);
    if (launch.runs_itself) {
        if (auto executable = make_executable(*download); !executable) {
            return std::unexpected("Failed to start installer: " + executable.error());
        }
    }
    if (auto started = platform::start_detached(launch.process); !started) {
        return std::unexpected("Failed to start installer: " + started.error());
    }
    try {
        std::thread(post_install_exit, call.app).detach();
    } catch (const std::system_error&) {
        // No thread for the delay: the installer already runs and waits for this program to end.
        if (!call.app.request_exit(0)) call.app.exit_now(0);
    }
    return downloads::path_text(download->path);
}

}  // namespace kavro::update
