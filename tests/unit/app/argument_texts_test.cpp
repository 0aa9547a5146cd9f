// The failure texts a page sees for inputs that cannot be obtained. No command with page arguments is in the
// dispatch yet, so these go through the framework's input layer the commands are declared with.
#include <gtest/gtest.h>

#include "framework/arguments.h"

namespace kavro::app {
namespace {

using nlohmann::json;

framework::PageCall call_of(std::string command, framework::Payload payload) {
    return framework::PageCall{
        std::move(command),    std::move(payload), std::nullopt, "main", framework::AppHandle{nullptr},
        framework::Responder{}};
}

std::string failure(const framework::Result<auto>& result) {
    return result ? "(no failure)" : result.error();
}

TEST(ArgumentTexts, NameTheKeyAndTheCommand) {
    const auto missing = call_of("kavro_window_ctl", json::object());
    EXPECT_EQ(
        failure(framework::args::text(missing, "op")),
        "invalid args `op` for command `kavro_window_ctl`: command kavro_window_ctl missing required key op");

    const auto not_object = call_of("kavro_open_window", json::array({1}));
    EXPECT_EQ(
        failure(framework::args::text(not_object, "url")),
        "invalid args `url` for command `kavro_open_window`: command kavro_open_window missing required key "
        "url");
    EXPECT_EQ(framework::args::optional_text(not_object, "label").value(), std::nullopt);

    const auto wrong = call_of("kavro_korvan_begin", json{{"filename", 5}, {"total", -1}});
    EXPECT_EQ(
        failure(framework::args::text(wrong, "filename")),
        "invalid args `filename` for command `kavro_korvan_begin`: invalid type: integer `5`, expected a "
        "string");
    EXPECT_TRUE(failure(framework::args::optional_count(wrong, "total"))
                    .starts_with("invalid args `total` for command `kavro_korvan_begin`: "));
    const auto fraction = call_of("kavro_korvan_begin", json{{"total", 1.5}});
    EXPECT_TRUE(failure(framework::args::optional_count(fraction, "total"))
                    .starts_with("invalid args `total` for command `kavro_korvan_begin`: "));
    const auto zero = call_of("kavro_korvan_begin", json{{"total", 0}});
    EXPECT_EQ(framework::args::optional_count(zero, "total").value(), 0u);

    const auto null_text = call_of("tts_speak", json{{"text", nullptr}, {"rate", "fast"}});
    EXPECT_TRUE(failure(framework::args::text(null_text, "text"))
                    .starts_with("invalid args `text` for command `tts_speak`: invalid type: null"));
    EXPECT_TRUE(failure(framework::args::speech_rate(null_text, "rate"))
                    .starts_with("invalid args `rate` for command `tts_speak`: invalid type: string"));

    const auto null_width = call_of("kavro_window_ctl", json{{"width", nullptr}});
    EXPECT_EQ(framework::args::optional_number(null_width, "width").value(), std::nullopt);

    const auto bytes = call_of("tts_speak", framework::BytesPayload{1, 2});
    EXPECT_EQ(failure(framework::args::text(bytes, "text")),
              "invalid args `text` for command `tts_speak`: command tts_speak expected a value for key text "
              "but the "
              "IPC call used a bytes payload");
    EXPECT_TRUE(failure(framework::args::optional_text(bytes, "lang")).ends_with("used a bytes payload"));
}

TEST(ArgumentTexts, NameTheMissingWindow) {
    const auto no_window = call_of("kavro_gate_open", json::object());
    EXPECT_FALSE(framework::args::calling_window(no_window).has_value());
    EXPECT_FALSE(framework::args::calling_window(no_window).error().empty());
    EXPECT_EQ(
        framework::args::state_not_managed_text("slot", "kavro_korvan_cancel"),
        "state not managed for field `slot` on command `kavro_korvan_cancel`. You must call `.manage()` "
        "before using this command");
}

}  // namespace
}  // namespace kavro::app
