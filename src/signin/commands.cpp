#include "src/signin/commands.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "framework/arguments.h"
#include "kavro/signin/folder.h"
#include "kavro/signin/log.h"
#include "kavro/signin/operations.h"
#include "platform/url/url.h"
#include "src/main/blocking_work.h"
#include "src/main/own_page.h"
#include "src/main/start_address.h"
#include "src/signin/flow_answer.h"
#include "src/signin/last_signed_out.h"
#include "src/signin/signin_store.h"
#include "src/signin/vault_task.h"

namespace kavro::signin {

namespace {

using framework::CommandResult;
using framework::PageCall;
using framework::Task;

// The whole error of a call from a page that is not the program's own.
constexpr const char* not_own_page_text = "no";

constexpr auto state_read_limit = std::chrono::seconds(1);

using HandOverFlow = std::expected<bool, SigninFailure> (*)(const std::filesystem::path&, std::string_view);

// Mint and share: the page's text goes through the flow on the blocking pool.
template <HandOverFlow Flow>
Task<CommandResult> hand_over(const PageCall& call, std::string_view key) {
    if (auto window = framework::args::calling_window(call); !window)
        co_return std::unexpected(window.error());
    auto text = framework::args::text(call, key);
    if (!text) co_return std::unexpected(text.error());
    if (!app::is_own_page(call)) co_return std::unexpected(not_own_page_text);
    if (!shared_signin_enabled()) co_return false;
    const auto flow = [folder = shared_signin_dir(), given = std::move(*text)] {
        return flow_answer(Flow(folder, given));
    };
    const auto handed_over = co_await app::run_blocking_work(call.app.runtime(), flow, worker_failure_text);
    if (!handed_over) co_return std::unexpected(handed_over.error());
    co_return *handed_over;
}

}  // namespace

CommandResult kavro_signin_state(const PageCall& call) {
    if (auto window = framework::args::calling_window(call); !window) return std::unexpected(window.error());
    if (!app::is_own_page(call)) return std::unexpected(not_own_page_text);
    bool signed_in = false;
    if (shared_signin_enabled()) {
        // Read on the dispatch thread, so it must not hold every window up: never an unlock prompt, and
        // given up (as no record) after a second.
        SigninStore store = shared_signin_store();
        store.vault_limits.allowance = state_read_limit;
        const auto record = read_shared_record(store);
        signed_in = record && record->has_value();
    }
    return nlohmann::json{{"signed_in", signed_in}};
}

Task<CommandResult> kavro_signin_mint(const PageCall& call) {
    co_return co_await hand_over<signin_mint_task>(call, "access");
}

Task<CommandResult> kavro_signin_share(const PageCall& call) {
    co_return co_await hand_over<signin_adopt_task>(call, "ticket");
}

Task<CommandResult> kavro_signin_forget(const PageCall& call) {
    const auto removed = co_await vault_task(call.app.runtime());
    if (!removed) co_return std::unexpected(removed.error());
    co_return *removed;
}

Task<CommandResult> kavro_signin_forget_here(const PageCall& call) {
    auto window = framework::args::calling_window(call);
    if (!window) co_return std::unexpected(window.error());
    if (!app::is_own_page(call)) co_return std::unexpected(not_own_page_text);
    const auto removed = co_await vault_task(call.app.runtime());
    if (!removed) co_return std::unexpected(removed.error());
    // The marker this sign-out wrote is ours, not news for the watcher. Clearing and loading are best effort;
    // the clearing waits for the webview, so it runs off the worker.
    const auto show_start_again = [window = std::move(*window)] {
        exchange_last_signed_out_at(read_signed_out_at(shared_signin_dir()));
        signin_log("forget: this app clears its cookies now");
        (void)window.clear_browsing_data();
        // Always the built-in address: a start address from the command line is not where a sign-out leads.
        if (const url::Url* start = app::built_in_start_url()) (void)window.navigate(url::href(*start));
        return framework::Status{};
    };
    (void)co_await app::run_blocking_work(call.app.runtime(), show_start_again, worker_failure_text);
    co_return *removed;
}

}  // namespace kavro::signin
