#include "src/main/command_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "src/main/dispatch.h"

namespace kavro::app {
namespace {

constexpr std::string_view names[] = {
    "tts_stop",
    "tts_speak",
    "tts_available",
    "kavro_rd_info",
    "kavro_rd_start",
    "kavro_gate_open",
    "kavro_gate_show",
    "kavro_app_ready",
    "kavro_window_ctl",
    "kavro_open_window",
    "kavro_signin_mint",
    "kavro_update_begin",
    "kavro_update_chunk",
    "kavro_korvan_begin",
    "kavro_korvan_chunk",
    "kavro_signin_share",
    "kavro_signin_state",
    "kavro_korvan_cancel",
    "kavro_korvan_launch",
    "kavro_signin_forget",
    "kavro_update_install",
    "kavro_korvan_install",
    "kavro_open_app_window",
    "kavro_rd_new_password",
    "kavro_rd_set_password",
    "kavro_korvan_installed",
    "kavro_signin_forget_here",
};

static_assert(match_command("kavro_gate_open") == Command::kavro_gate_open);
static_assert(!match_command("kavro_gate_ope").has_value());

TEST(MatchCommand, FindsEveryNameOfTheTable) {
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(match_command(names[i]), static_cast<Command>(i)) << names[i];
    }
}

TEST(MatchCommand, RefusesNearMisses) {
    for (std::string_view name : names) {
        const std::string exact{name};
        std::string capital = exact;
        capital.back() = static_cast<char>(capital.back() - 'a' + 'A');  // every name ends in a letter
        for (const std::string& miss :
             {capital, exact + " ", " " + exact, exact.substr(0, exact.size() - 1), exact + "s",
              exact.substr(1), std::string{exact}.replace(0, 1, "T")}) {
            EXPECT_FALSE(match_command(miss).has_value()) << '"' << miss << '"';
        }
    }
    for (std::string_view miss : std::initializer_list<std::string_view>{
             "", "zivo_devtools", "zivo_set_options", "zivo_private_window", "plugin:event|listen",
             std::string_view{"kavro_gate_open\0", 16}}) {
        EXPECT_FALSE(match_command(miss).has_value()) << miss;
    }
}

// The gate and ready commands are taken and answered before the dispatch returns (here with the failure of a
// call that has no calling window); every other name is left to the framework, unanswered, until its command
// is built.
TEST(CommandDispatch, TakesTheBuiltCommandsAndAnswersThemAtOnce) {
    for (std::string_view name : names) {
        std::optional<framework::CommandResult> answer;
        framework::PageCall call{
            std::string(name),
            nlohmann::json::object(),
            std::nullopt,
            "main",
            framework::AppHandle(nullptr),
            framework::Responder([&](framework::CommandResult r) { answer = std::move(r); })};
        const bool built =
            name == "kavro_gate_open" || name == "kavro_gate_show" || name == "kavro_app_ready";
        EXPECT_EQ(command_dispatch(call), built) << name;
        if (built) {
            ASSERT_TRUE(answer.has_value()) << name;
            EXPECT_EQ(*answer, framework::CommandResult(std::unexpected(
                                   std::string("the calling webview is not the webview of a window"))));
        } else {
            EXPECT_TRUE(call.responder.can_answer()) << name;
        }
    }
}

}  // namespace
}  // namespace kavro::app
