#include "src/signin/vault_task.h"

#include <filesystem>
#include <optional>

#include "shared-signin/src/folder.h"
#include "shared-signin/src/operations.h"

namespace kavro::signin {

framework::Task<std::expected<bool, std::string>> vault_task(framework::Runtime& runtime) {
    if (!shared_signin_enabled()) co_return false;
    const std::filesystem::path folder = shared_signin_dir();
    auto forget = [folder] { return signin_forget_task(folder); };
    std::optional<std::expected<bool, SigninFailure>> removed;
    try {
        removed = co_await runtime.run_blocking(forget);
    } catch (...) {
        // Ends as a blocking task that did not complete.
    }
    if (!removed) co_return std::unexpected(std::string("worker"));
    if (!*removed) co_return std::unexpected(std::string(removed->error().code()));
    co_return **removed;
}

}  // namespace kavro::signin
