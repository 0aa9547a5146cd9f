#include "framework/arguments.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <mutex>

#include "framework/application.h"
#include "framework/page_api_script.h"
#include "manifest/application_context.h"

namespace kavro::framework {
namespace {

using nlohmann::json;

// A call whose app handle is never touched by the decoders below (except `managed`).
PageCall call_with(Payload payload, std::string command = "cmd_x") {
    return PageCall{std::move(command), std::move(payload), std::nullopt, {},
                    AppHandle(nullptr), Responder()};
}

// What a decoder made of the payload: its failure text, or "ok".
using Decoder = std::function<std::string(const PageCall&)>;

template <class R>
std::string outcome(const Result<R>& result) {
    return result ? "ok" : result.error();
}

Decoder text_of(std::string key) {
    return [key](const PageCall& c) { return outcome(args::text(c, key)); };
}
Decoder optional_text_of(std::string key) {
    return [key](const PageCall& c) { return outcome(args::optional_text(c, key)); };
}
Decoder number_of(std::string key) {
    return [key](const PageCall& c) { return outcome(args::optional_number(c, key)); };
}
Decoder count_of(std::string key) {
    return [key](const PageCall& c) { return outcome(args::optional_count(c, key)); };
}
Decoder rate_of(std::string key) {
    return [key](const PageCall& c) { return outcome(args::speech_rate(c, key)); };
}

struct FailureCase {
    const char* payload;
    Decoder decode;
    const char* expected;
};

TEST(Arguments, FailureTexts) {
    const char* prefix = "invalid args `k` for command `cmd_x`: ";
    const FailureCase cases[] = {
        {R"({})", text_of("k"), "command cmd_x missing required key k"},
        {R"([1,2])", text_of("k"), "command cmd_x missing required key k"},
        {R"("k")", text_of("k"), "command cmd_x missing required key k"},
        {R"({"k":null})", text_of("k"), "invalid type: null, expected a string"},
        {R"({"k":5})", text_of("k"), "invalid type: integer `5`, expected a string"},
        {R"({"k":-5})", text_of("k"), "invalid type: integer `-5`, expected a string"},
        {R"({"k":true})", text_of("k"), "invalid type: boolean `true`, expected a string"},
        {R"({"k":[1]})", text_of("k"), "invalid type: sequence, expected a string"},
        {R"({"k":{"a":1}})", text_of("k"), "invalid type: map, expected a string"},
        {R"({"k":1.5})", optional_text_of("k"), "invalid type: floating point `1.5`, expected a string"},
        {R"({"k":"x"})", number_of("k"), "invalid type: string \"x\", expected f64"},
        {R"({"k":"a\"b\\c\n"})", number_of("k"), R"(invalid type: string "a\"b\\c\n", expected f64)"},
        {R"({"k":-1})", count_of("k"), "invalid value: integer `-1`, expected u64"},
        {R"({"k":1.5})", count_of("k"), "invalid type: floating point `1.5`, expected u64"},
        {R"({"k":5.0})", count_of("k"), "invalid type: floating point `5.0`, expected u64"},
        {R"({"k":1e20})", count_of("k"),
         "invalid type: floating point `100000000000000000000.0`, expected u64"},
        {R"({"k":"7"})", count_of("k"), "invalid type: string \"7\", expected u64"},
        {R"({"k":"fast"})", rate_of("k"), "invalid type: string \"fast\", expected f32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(c.decode(call_with(json::parse(c.payload))), std::string(prefix) + c.expected);
    }
}

// A wrong value is echoed up to 256 characters (code points, escapes not counted), and cut there with "…".
TEST(Arguments, LongWrongValuesAreCut) {
    const std::string prefix = "invalid args `k` for command `cmd_x`: invalid type: string ";
    const std::string a256(256, 'a');
    const std::string e256 = [] {
        std::string text;
        for (int i = 0; i < 256; ++i) text += "\u00e9";
        return text;
    }();
    struct LongCase {
        std::string value;
        Decoder decode;
        std::string expected;
    };
    const LongCase cases[] = {
        {a256, count_of("k"), "\"" + a256 + "\", expected u64"},
        {a256 + "b", count_of("k"), "\"" + a256 + "…\", expected u64"},
        {std::string(64 << 20, '7'), count_of("k"), "\"" + std::string(256, '7') + "…\", expected u64"},
        {e256, number_of("k"), "\"" + e256 + "\", expected f64"},
        {e256 + "\u00e9", rate_of("k"), "\"" + e256 + "…\", expected f32"},
        {std::string(255, 'a') + "\U0001F600\U0001F600", number_of("k"),
         "\"" + std::string(255, 'a') + "\U0001F600…\", expected f64"},
        {std::string(300, '\n'), number_of("k"),
         "\"" +
             [] {
                 std::string escaped;
                 for (int i = 0; i < 256; ++i) escaped += "\\n";
                 return escaped;
             }() +
             "…\", expected f64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.substr(0, 20));
        EXPECT_EQ(c.decode(call_with(json{{"k", c.value}})), prefix + c.expected);
    }
}

TEST(Arguments, AbsentAndNullOptionalsAreNone) {
    for (const char* payload : {R"({})", R"({"k":null})", R"(null)", R"(7)", R"({"other":"x"})"}) {
        SCOPED_TRACE(payload);
        auto call = call_with(json::parse(payload));
        EXPECT_EQ(args::optional_text(call, "k").value(), std::nullopt);
        EXPECT_EQ(args::optional_number(call, "k").value(), std::nullopt);
        EXPECT_EQ(args::optional_count(call, "k").value(), std::nullopt);
        EXPECT_EQ(args::speech_rate(call, "k").value(), 1.0f);
    }
}

TEST(Arguments, DecodedValues) {
    auto call = call_with(json::parse(
        R"({"t":"héllo","n":-2.5,"i":3,"c":0,"big":18446744073709551615,"r":1.25,"unused":{"x":[1]}})"));
    EXPECT_EQ(args::text(call, "t").value(), "héllo");
    EXPECT_EQ(args::optional_text(call, "t").value(), "héllo");
    EXPECT_EQ(args::optional_number(call, "n").value(), -2.5);
    EXPECT_EQ(args::optional_number(call, "i").value(), 3.0);
    EXPECT_EQ(args::optional_count(call, "c").value(), 0u);
    EXPECT_EQ(args::optional_count(call, "i").value(), 3u);
    EXPECT_EQ(args::optional_count(call, "big").value(), 18446744073709551615u);
    EXPECT_EQ(args::speech_rate(call, "r").value(), 1.25f);
    EXPECT_EQ(args::speech_rate(call, "i").value(), 3.0f);
}

// A rate past the float range saturates instead of converting out of range.
TEST(Arguments, SpeechRatesPastTheFloatRangeSaturate) {
    const PageCall call = call_with(nlohmann::json::parse(R"({"up": 1e300, "down": -1e300, "max": 3.4e38})"));
    EXPECT_EQ(args::speech_rate(call, "up").value(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(args::speech_rate(call, "down").value(), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(args::speech_rate(call, "max").value(), 3.4e38f);
}

TEST(Arguments, BytesPayloadFailsEveryPageArgument) {
    auto call = call_with(BytesPayload{1, 2, 3}, "tts_speak");
    std::string expected =
        "invalid args `text` for command `tts_speak`: command tts_speak expected a value for key text but "
        "the IPC "
        "call used a bytes payload";
    EXPECT_EQ(args::text(call, "text").error(), expected);
    EXPECT_EQ(args::optional_text(call, "text").error(), expected);
    EXPECT_EQ(args::optional_number(call, "text").error(), expected);
    EXPECT_EQ(args::optional_count(call, "text").error(), expected);
    EXPECT_EQ(args::speech_rate(call, "text").error(), expected);
}

TEST(Arguments, CallingWindowMissing) {
    auto call = call_with(json::object());
    EXPECT_FALSE(args::calling_window(call).has_value());
    EXPECT_FALSE(args::calling_window(call).error().empty());
}

struct Slot {
    int value = 0;
};

TEST(Arguments, ManagedState) {
    auto context = manifest::build_application_context({}, {kavro::framework::page_api_script()});
    ASSERT_TRUE(context.has_value()) << context.error();
    Application app(std::move(*context), nullptr, nullptr);
    auto call = call_with(json::object(), "kavro_korvan_begin");
    call.app = app.handle();
    EXPECT_EQ(args::managed<Slot>(call, "slot").error(),
              "state not managed for field `slot` on command `kavro_korvan_begin`. You must call `.manage()` "
              "before using this command");
    EXPECT_TRUE(app.handle().manage(Slot{7}));
    EXPECT_FALSE(app.handle().manage(Slot{8}));  // the first one stays
    EXPECT_EQ(args::managed<Slot>(call, "slot").value()->value, 7);

    // A value that cannot move is made in place and handed over as it is.
    struct Fixed {
        std::mutex mutex;
        int value = 0;
    };
    auto fixed = std::make_shared<Fixed>();
    fixed->value = 9;
    EXPECT_TRUE(app.handle().manage(fixed));
    EXPECT_FALSE(app.handle().manage(std::make_shared<Fixed>()));
    EXPECT_EQ(args::managed<Fixed>(call, "slot").value(), fixed);
}

}  // namespace
}  // namespace kavro::framework
