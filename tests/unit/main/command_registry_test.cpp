// The registry's index matches whole names byte for byte, and the program's joined tables dispatch exactly
// the registered names.
#include "src/main/command_registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "src/main/command_tables.h"
#include "src/main/dispatch.h"

namespace kavro::app {
namespace {

framework::CommandResult answer_null(const framework::PageCall&) {
    return nullptr;
}

// Every name the dispatch is to handle, each with a stand-in function: the index alone is under test here.
constexpr std::array all_names{
    at_once<answer_null>("tts_stop"),
    at_once<answer_null>("tts_speak"),
    at_once<answer_null>("tts_available"),
    at_once<answer_null>("kavro_rd_info"),
    at_once<answer_null>("kavro_rd_start"),
    at_once<answer_null>("kavro_gate_open"),
    at_once<answer_null>("kavro_gate_show"),
    at_once<answer_null>("kavro_app_ready"),
    at_once<answer_null>("kavro_window_ctl"),
    at_once<answer_null>("kavro_open_window"),
    at_once<answer_null>("kavro_signin_mint"),
    at_once<answer_null>("kavro_update_begin"),
    at_once<answer_null>("kavro_update_chunk"),
    at_once<answer_null>("kavro_korvan_begin"),
    at_once<answer_null>("kavro_korvan_chunk"),
    at_once<answer_null>("kavro_signin_share"),
    at_once<answer_null>("kavro_signin_state"),
    at_once<answer_null>("kavro_korvan_cancel"),
    at_once<answer_null>("kavro_korvan_launch"),
    at_once<answer_null>("kavro_signin_forget"),
    at_once<answer_null>("kavro_update_install"),
    at_once<answer_null>("kavro_korvan_install"),
    at_once<answer_null>("kavro_open_app_window"),
    at_once<answer_null>("kavro_rd_new_password"),
    at_once<answer_null>("kavro_rd_set_password"),
    at_once<answer_null>("kavro_korvan_installed"),
    at_once<answer_null>("kavro_signin_forget_here"),
};
constexpr auto full_index = index_commands(all_names);

static_assert(full_index.find("kavro_gate_open") != nullptr);
static_assert(full_index.find("kavro_gate_ope") == nullptr);

TEST(CommandIndex, FindsEveryNameAsItself) {
    for (const auto& entry : all_names) {
        const CommandEntry* found = full_index.find(entry.name);
        ASSERT_NE(found, nullptr) << entry.name;
        EXPECT_EQ(found->name, entry.name);
    }
}

TEST(CommandIndex, RefusesNearMisses) {
    for (const auto& entry : all_names) {
        const std::string exact{entry.name};
        std::string capital = exact;
        capital.back() = static_cast<char>(capital.back() - 'a' + 'A');  // every name ends in a letter
        for (const std::string& miss :
             {capital, exact + " ", " " + exact, exact.substr(0, exact.size() - 1), exact + "s",
              exact.substr(1), std::string{exact}.replace(0, 1, "T")}) {
            EXPECT_EQ(full_index.find(miss), nullptr) << '"' << miss << '"';
        }
    }
    for (std::string_view miss : std::initializer_list<std::string_view>{
             "", "zivo_devtools", "zivo_set_options", "zivo_private_window", "plugin:event|listen",
             std::string_view{"kavro_gate_open\0", 16}, std::string(200, 'k')}) {
        EXPECT_EQ(full_index.find(miss), nullptr) << miss;
    }
}

// The program's own tables: each registered name is taken, the names it leaves unhandled are not.
TEST(CommandDispatch, TakesRegisteredNamesOnly) {
    for (const auto& entry : program_commands) {
        EXPECT_EQ(program_command_index.find(entry.name),
                  &*std::find_if(program_command_index.entries.begin(), program_command_index.entries.end(),
                                 [&](const CommandEntry& e) { return e.name == entry.name; }));
    }
    for (std::string_view name :
         {"zivo_devtools", "zivo_set_options", "zivo_private_window", "kavro_nothing"}) {
        framework::PageCall call{std::string(name),
                                 nlohmann::json::object(),
                                 std::nullopt,
                                 {},
                                 framework::AppHandle(nullptr),
                                 framework::Responder([](framework::CommandResult) {})};
        EXPECT_FALSE(command_dispatch(call)) << name;
        EXPECT_TRUE(call.responder.can_answer()) << name;
    }
}

// The gate and ready commands are taken and answered before the dispatch returns (here with the failure of a
// call that has no calling window).
TEST(CommandDispatch, AnswersTheGateCommandsAtOnce) {
    for (std::string_view name : {"kavro_gate_open", "kavro_gate_show", "kavro_app_ready"}) {
        std::optional<framework::CommandResult> answer;
        framework::PageCall call{
            std::string(name),
            nlohmann::json::object(),
            std::nullopt,
            {},
            framework::AppHandle(nullptr),
            framework::Responder([&](framework::CommandResult r) { answer = std::move(r); })};
        EXPECT_TRUE(command_dispatch(call)) << name;
        ASSERT_TRUE(answer.has_value()) << name;
        EXPECT_EQ(*answer, framework::CommandResult(std::unexpected(
                               std::string("the calling webview is not the webview of a window"))));
    }
}

}  // namespace
}  // namespace kavro::app
