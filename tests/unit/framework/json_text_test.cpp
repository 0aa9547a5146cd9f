#include "framework/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/framework/same_json.h"

namespace kavro::framework {
namespace {

using nlohmann::json;

// The reader against nlohmann's own parse of the same text (or of `as_text`, where the reader is to read the
// text as another one): both fail, or both give the same value. The text lies in a buffer with bytes after
// its end that would change it if they were read.
void expect_as_nlohmann(const std::string& text, bool valid, const std::string& as_text = "") {
    auto expected = json::parse(as_text.empty() ? text : as_text, nullptr, false);
    ASSERT_EQ(!expected.is_discarded(), valid) << "the case's own expectation";
    std::string padded = text + std::string(256, ']') + "\"";
    auto read = read_json_text(std::string_view(padded.data(), text.size()));
    ASSERT_EQ(read.has_value(), valid);
    if (read) {
        EXPECT_TRUE(same_value(*read, expected)) << read->dump() << " against " << expected.dump();
    }
}

struct Case {
    std::string text;
    bool valid;
    std::string as_text = "";  // the text nlohmann is to read as this one, when it is another
};

std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string nested_objects(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "{\"k\":";
    text += "1";
    text += std::string(depth, '}');
    return text;
}

TEST(JsonText, ReadsAsNlohmannReads) {
    const std::vector<Case> cases = {
        // objects and nested values
        {R"({})", true},
        {R"({"key":"k","cmd":"kavro_korvan_chunk","raw":false,"payload":{"data":"QUJD"}})", true},
        {R"({"a":{"b":{"c":[1,{"d":"e"},[],{}]}},"t":true,"f":false,"n":null})", true},
        {R"([[[]], [{}], "x", 1, 1.5, null])", true},
        {R"("top-level string")", true},
        {R"(  {"a" : [ 1 , 2 ] }  )", true},
        {"{}\n", true},
        {"\xEF\xBB\xBF{\"bom\":1}", true},
        {R"({"a":1,})", false},
        {R"({"a" 1})", false},
        {R"([1,2)", false},
        {R"({} x)", false},
        {R"({}{})", false},
        {"", false},
        {"   ", false},
        {"{'a':1}", false},
        // numbers at the limits
        {"[0, -0, 1, -1]", true},
        {"-0", true},
        {"[0, -0.5]", true},
        {"-0.0", true},
        {"[18446744073709551615, 18446744073709551616, 99999999999999999999999]", true},
        {"[9223372036854775807, 9223372036854775808, -9223372036854775808, -9223372036854775809]", true},
        {"[1.5, -2.25, 0.1, 1e2, 1E-2, 5e-324, 1e-400, 1.7976931348623157e308, 2.5e+3]", true},
        {"123456789012345678901234567890.5", true},
        {"1e309", false},
        {"-1e400", false},
        {"01", false},
        {"1.", false},
        {".5", false},
        {"+1", false},
        {"NaN", false},
        {"Infinity", false},
        {"0x10", false},
        // escapes and surrogate pairs
        {R"("\n\t\r\b\f\"\\\/")", true},
        {R"("\u0041\u00e9\u20ac\uFFFF")", true},
        {R"("\ud83d\ude00 and \uD834\uDD1E")", true},
        {R"("a\u0000b")", true},
        {R"({"\u006b\u0065y":"v","k\u00e9":1})", true},
        // a lone surrogate reads as U+FFFD, in simdjson's texts and in those only nlohmann reads
        {R"("\ud800")", true, R"("\ufffd")"},
        {R"("\udc00")", true, R"("\ufffd")"},
        {R"("\ud800\u0041")", true, R"("\ufffdA")"},
        {R"("\ude00\ud83d")", true, R"("\ufffd\ufffd")"},
        {R"("a\uD800b")", true, R"("a\ufffdb")"},
        {R"("\udbff\udbff\udfff\udc00")", true, R"("\ufffd\udbff\udfff\ufffd")"},
        {R"({"\ud800k":["\udfff",{"junk":"a\ud800b"}],"ok":"\ud83d\ude00"})", true,
         R"({"\ufffdk":["\ufffd",{"junk":"a\ufffdb"}],"ok":"\ud83d\ude00"})"},
        {R"("\\ud800")", true},
        {R"("\\\ud800")", true, R"("\\\ufffd")"},
        {R"(["\"\ud800", "\\", "\udc00"])", true, R"(["\"\ufffd", "\\", "\ufffd"])"},
        {"\xEF\xBB\xBF[\"\\ud800\", 18446744073709551616]", true,
         "\xEF\xBB\xBF[\"\\ufffd\", 18446744073709551616]"},
        {R"("\ud800\u00g1")", false},
        {R"("\ud800)", false},
        {R"({"a":"\ud800",})", false},
        {R"("\x41")", false},
        {R"("\u00g1")", false},
        {"\"a\x01z\"", false},
        {"\"tab\there\"", false},
        {"\"unterminated", false},
        // UTF-8, valid and not
        {"\"h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80\"", true},
        {"\"\xFF\"", false},
        {"\"\xC3\"", false},
        {"\"\xC0\xAF\"", false},
        {"\"\xE0\x80\xAF\"", false},
        {"\"\xED\xA0\x80\"", false},
        {"\"\xF4\x90\x80\x80\"", false},
        {"\"\x80\"", false},
        {"[1]\xFF", false},
        // nesting: simdjson's own limit and beyond it
        {nested(1000), true},
        {nested(1024), true},
        {nested(1025), true},
        {nested(20000), true},
        {nested_objects(1500), true},
        {std::string(1025, '[') + std::string(1024, ']'), false},
        // a repeated key keeps its last value
        {R"({"a":1,"a":2})", true},
        {R"({"a":{"x":1},"b":0,"a":[2,{"a":3,"a":4}]})", true},
        {R"({"a":-0,"a":0})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size() > 80 ? c.text.substr(0, 80) + "..." : c.text);
        expect_as_nlohmann(c.text, c.valid, c.as_text);
    }
}

TEST(JsonText, LargeMessageOfFileData) {
    std::string data;
    data.reserve(3 << 20);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < (3u << 20); ++i) data += alphabet[(i * 7919 + i / 64) % 64];
    const std::string text =
        R"({"key":"0123456789abcdef","cmd":"kavro_korvan_chunk","raw":false,"payload":{"data":")" + data +
        "\"}}";
    expect_as_nlohmann(text, true);
    EXPECT_EQ(read_json_text(text)->at("payload").at("data").get_ref<const std::string&>(), data);
    // A bytes payload as the page API sends it.
    std::string bytes = "[";
    for (int i = 0; i < 100000; ++i) bytes += std::to_string(i % 256) + (i + 1 < 100000 ? "," : "]");
    expect_as_nlohmann(R"({"raw":true,"payload":)" + bytes + "}", true);
}

}  // namespace
}  // namespace kavro::framework
