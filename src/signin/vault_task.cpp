#include "src/signin/vault_task.h"

#include <filesystem>

#include "kavro/signin/folder.h"
#include "kavro/signin/operations.h"
#include "src/signin/blocking_flow.h"

namespace kavro::signin {

framework::Task<std::expected<bool, std::string>> vault_task(framework::Runtime& runtime) {
    if (!shared_signin_enabled()) co_return false;
    const std::filesystem::path folder = shared_signin_dir();
    const auto forget = [folder] { return signin_forget_task(folder); };
    const auto removed = co_await run_flow(runtime, forget);
    if (!removed) co_return std::unexpected(std::string("worker"));
    if (!*removed) co_return std::unexpected(std::string(removed->error().code()));
    co_return **removed;
}

}  // namespace kavro::signin
