#include "src/signin/vault_task.h"

#include <filesystem>

#include "kavro/signin/folder.h"
#include "kavro/signin/operations.h"
#include "src/main/blocking_work.h"
#include "src/signin/flow_answer.h"

namespace kavro::signin {

framework::Task<std::expected<bool, std::string>> vault_task(framework::Runtime& runtime) {
    if (!shared_signin_enabled()) co_return false;
    const std::filesystem::path folder = shared_signin_dir();
    const auto forget = [folder] { return flow_answer(signin_forget_task(folder)); };
    co_return co_await app::run_blocking_work(runtime, forget, worker_failure_text);
}

}  // namespace kavro::signin
