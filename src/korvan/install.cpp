#include "src/korvan/install.h"

#include "framework/arguments.h"
#include "platform/text.h"
#include "src/downloads/slot_commands.h"
#include "src/korvan/blocking_failure.h"
#include "src/main/blocking_work.h"

namespace kavro::korvan {

namespace fs = std::filesystem;

namespace {

// What the page gets as the installer's code. A program ended by a signal has no exit code here; it is
// given as a shell gives it, 128 plus the signal's number.
std::uint32_t exit_code_of(const platform::ExitStatus& status) {
    if (status.code) return static_cast<std::uint32_t>(*status.code);
    return 128u + static_cast<std::uint32_t>(status.signal);
}

}  // namespace

std::int32_t install_exit_value(std::uint32_t code) {
    return static_cast<std::int32_t>(code);
}

std::vector<std::string> install_arguments(const fs::path& path) {
    const std::string lowered = platform::ascii_lowercase(downloads::path_text(path));
    std::vector<std::string> arguments = {"/C", "start", "", "/wait"};
    if (lowered.ends_with(".msi")) {
        arguments.insert(arguments.end(), {"msiexec", "/i", path.string(), "/qn"});
    } else {
        arguments.insert(arguments.end(), {path.string(), "/S"});
    }
    return arguments;
}

framework::CommandResult korvan_install_task(const downloads::Download& download) {
    platform::ProcessSpec spec{
        .program = "cmd", .arguments = install_arguments(download.path), .no_console = true};
    auto finished = platform::run_process(spec);
    if (!finished) return std::unexpected(finished.error());
    // A later download may have the same name by now: only this one's file goes.
    downloads::delete_download_file(download);
    return nlohmann::json{{"exit", install_exit_value(exit_code_of(finished->status))}};
}

framework::Task<framework::CommandResult> kavro_korvan_install(const framework::PageCall& call) {
    auto slots = downloads::download_slots(call);
    if (!slots) co_return std::unexpected(slots.error());
    // How the installer runs follows from its file's name, which the begin checked, never from what the page
    // says it is; a `kind` that is not a text is still refused.
    auto kind = framework::args::optional_text(call, "kind");
    if (!kind) co_return std::unexpected(kind.error());

    // Taken out first, so that two installs never run the same file.
    auto download = (**slots).korvan.take_download();
    if (!download) co_return std::unexpected(download.error());
    if (downloads::broken_completeness_rule(*download)) {
        downloads::delete_download_file(*download);
        co_return std::unexpected(std::string(incomplete_download_text));
    }
    const auto run_installer = [taken = *download] { return korvan_install_task(taken); };
    co_return co_await app::run_blocking_work(call.app.runtime(), run_installer, blocking_failure_text);
}

}  // namespace kavro::korvan
