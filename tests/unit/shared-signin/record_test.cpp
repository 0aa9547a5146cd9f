/*
 * Checks the text form of the shared record from three sides: what shared_record_json writes, what
 * make_shared_record accepts, and what parse_shared_record reads back. The writer is held to one
 * exact text, while the reader also takes members in another order, unknown members, a missing
 * updated_at and an array in place of the object. The larger tests loop over a table of cases with
 * EXPECT checks, so one failing row is reported and the later rows still run.
 */
#include "kavro/signin/record.h"

#include <gtest/gtest.h>

#include <string>

namespace kavro::signin {
namespace {

// Exactly 16 characters, the shortest token accepted: with one character fewer, both the maker and
// the reader refuse it.
const std::string token16 = "abcdefghij012345";

TEST(SharedRecordText, IsCompactInFixedOrder) {
    SharedRecord record{1, "u1", token16, 1700000000000};
    const std::string text = shared_record_json(record);
    EXPECT_EQ(text,
              R"({"v":1,"user_id":"u1","refresh_token":"abcdefghij012345","updated_at":1700000000000})");
    // The opening with v takes 7 characters, the user id member 15, the token member 35, and the
    // time with the closing brace 27. Without the id and token values, that leaves 66 characters
    // around them.
    EXPECT_EQ(text.size(), 84u);
    // The writer puts out a negative time as it stands, and the reader takes one too.
    EXPECT_EQ(shared_record_json(SharedRecord{1, "u", token16, -5}),
              R"({"v":1,"user_id":"u","refresh_token":"abcdefghij012345","updated_at":-5})");
    const auto back = parse_shared_record(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->user_id, "u1");
    EXPECT_EQ(back->refresh_token, token16);
    EXPECT_EQ(back->updated_at, 1700000000000);
}

TEST(SharedRecordText, MakeChecksEachRule) {
    struct Case {
        std::string user_id;
        std::string token;
        bool made;
    };
    // Rows sit on both sides of each limit: an id of 64 characters passes and 65 fails, a token of
    // 4096 passes and 4097 fails, and token16.substr(1) leaves 15, one too few. Ids take letters,
    // digits, - and _ but neither dot nor space; tokens also take + . / = and ~, but not %.
    const Case cases[] = {
        {"u1", token16, true},
        {std::string(64, 'a'), token16, true},
        {std::string(65, 'a'), token16, false},
        {"", token16, false},
        {"a b", token16, false},
        {"a.b", token16, false},
        {"A-z_9", token16, true},
        {"u", token16.substr(1), false},
        {"u", std::string(4096, 'x'), true},
        {"u", std::string(4097, 'x'), false},
        {"u", "abcdefghij01234%", false},
        {"u", "+-./=_~abcdefghiZ", true},
    };
    for (const Case& c : cases) {
        const auto record = make_shared_record(c.user_id, c.token);
        EXPECT_EQ(record.has_value(), c.made) << c.user_id << " / " << c.token;
        if (record) {
            EXPECT_EQ(record->v, 1);
            // The caller passes no time, so the maker must fill it in. The bound rules out a clock
            // counted in seconds, whose value would be about a thousand times smaller.
            EXPECT_GT(record->updated_at, 1600000000000);
        }
    }
    // Only the characters are judged here, not the length: empty text passes, although
    // make_shared_record refuses a token that short. The last check is one accented letter in
    // UTF-8, whose two bytes both lie outside ASCII.
    EXPECT_TRUE(is_token_text(""));
    EXPECT_FALSE(is_token_text("a b"));
    EXPECT_FALSE(is_token_text("\xC3\xA9"));
}

TEST(SharedRecordText, ReadsExactly) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
        // Compared only for valid rows. Zero is also what the reader must supply when the text has
        // no time, so such rows can leave it out.
        long long updated_at = 0;
    };
    // The token with its JSON quotes already on, ready to be joined between the raw string pieces.
    const std::string t = "\"" + token16 + "\"";
    // Numbers are judged by their spelling as well as their value: 1.0 and 1e0 are refused for v,
    // and a time of -0 reads as 0 while -0.0 is refused. A known member given twice is refused
    // even with equal values. Unknown members are ignored but must still be well-formed, so tru
    // spoils the whole record. Depth counts the outer object: 126 nested arrays make 127 levels
    // and pass, 127 make 128 and fail. The array form goes by position (v, id, token, optional
    // time), so only three or four elements fit.
    const Case cases[] = {
        {"canonical", R"({"v":1,"user_id":"u1","refresh_token":)" + t + R"(,"updated_at":7})", true, 7},
        {"other order", R"({"updated_at":7,"refresh_token":)" + t + R"(,"user_id":"u1","v":1})", true, 7},
        {"extra members of any kind",
         R"({"x":[1,{"y":null}],"v":1,"user_id":"u1","z":-1.5e3,"refresh_token":)" + t + R"(,"w":"\ud800"})",
         true},
        {"white space around", " \t\r\n{ \"v\" : 1 , \"user_id\":\"u1\",\"refresh_token\":" + t + " } \n",
         true},
        {"no updated_at", R"({"v":1,"user_id":"u1","refresh_token":)" + t + "}", true, 0},
        {"escaped strings", R"({"v":1,"user_id":"\u0075\u0031","refresh_token":)" + t + "}", true},
        {"escaped key", R"({"\u0076":1,"user_id":"u1","refresh_token":)" + t + "}", true},
        {"array of four", R"([1,"u1",)" + t + ",9]", true, 9},
        {"array of three", R"([1,"u1",)" + t + "]", true, 0},
        {"smallest time", R"([1,"u1",)" + t + ",-9223372036854775808]", true, INT64_MIN},
        {"largest time", R"([1,"u1",)" + t + ",9223372036854775807]", true, INT64_MAX},
        {"array of two", R"([1,"u1"])", false},
        {"array of five", R"([1,"u1",)" + t + ",9,0]", false},
        {"v 2", R"({"v":2,"user_id":"u1","refresh_token":)" + t + "}", false},
        {"v 1.0", R"({"v":1.0,"user_id":"u1","refresh_token":)" + t + "}", false},
        {"v 1e0", R"({"v":1e0,"user_id":"u1","refresh_token":)" + t + "}", false},
        {"v 256", R"({"v":256,"user_id":"u1","refresh_token":)" + t + "}", false},
        {"v string", R"({"v":"1","user_id":"u1","refresh_token":)" + t + "}", false},
        {"v null", R"({"v":null,"user_id":"u1","refresh_token":)" + t + "}", false},
        {"v leading zero", R"({"v":01,"user_id":"u1","refresh_token":)" + t + "}", false},
        {"time -0", R"({"v":1,"user_id":"u1","refresh_token":)" + t + R"(,"updated_at":-0})", true, 0},
        {"time -0.0", R"({"v":1,"user_id":"u1","refresh_token":)" + t + R"(,"updated_at":-0.0})", false},
        {"time 1e3", R"([1,"u1",)" + t + ",1e3]", false},
        {"v -0", R"({"v":-0,"user_id":"u1","refresh_token":)" + t + "}", false},
        {"time too big", R"([1,"u1",)" + t + ",9223372036854775808]", false},
        {"time too small", R"([1,"u1",)" + t + ",-9223372036854775809]", false},
        {"time fraction", R"([1,"u1",)" + t + ",1.5]", false},
        {"time null", R"({"v":1,"user_id":"u1","refresh_token":)" + t + R"(,"updated_at":null})", false},
        {"duplicate user_id", R"({"v":1,"user_id":"u1","user_id":"u2","refresh_token":)" + t + "}", false},
        {"duplicate v", R"({"v":1,"v":1,"user_id":"u1","refresh_token":)" + t + "}", false},
        {"duplicate updated_at",
         R"({"v":1,"user_id":"u1","refresh_token":)" + t + R"(,"updated_at":1,"updated_at":1})", false},
        {"missing refresh_token", R"({"v":1,"user_id":"u1"})", false},
        {"user id 65", R"({"v":1,"user_id":")" + std::string(65, 'a') + R"(","refresh_token":)" + t + "}",
         false},
        {"user id 64", R"({"v":1,"user_id":")" + std::string(64, 'a') + R"(","refresh_token":)" + t + "}",
         true},
        {"user id with space", R"({"v":1,"user_id":"u 1","refresh_token":)" + t + "}", false},
        {"token 15", R"({"v":1,"user_id":"u1","refresh_token":"abcdefghij01234"})", false},
        {"token 4096", R"({"v":1,"user_id":"u1","refresh_token":")" + std::string(4096, 'k') + "\"}", true},
        {"token with %", R"({"v":1,"user_id":"u1","refresh_token":"abcdefghij01234%"})", false},
        {"trailing text", R"({"v":1,"user_id":"u1","refresh_token":)" + t + "}x", false},
        {"two values", R"({"v":1,"user_id":"u1","refresh_token":)" + t + "}{}", false},
        {"trailing comma", R"({"v":1,"user_id":"u1","refresh_token":)" + t + ",}", false},
        {"raw control character", "{\"v\":1,\"user_id\":\"u\x01\",\"refresh_token\":" + t + "}", false},
        {"bad extra value", R"({"v":1,"user_id":"u1","x":tru,"refresh_token":)" + t + "}", false},
        {"empty", "", false},
        {"not JSON", "hello", false},
        {"string", "\"u1\"", false},
        {"number", "1", false},
        {"null", "null", false},
        {"invalid UTF-8", "{\"v\":1,\"user_id\":\"u1\",\"refresh_token\":" + t + ",\"x\":\"\xFF\"}", false},
        {"deep extra value",
         R"({"v":1,"user_id":"u1","refresh_token":)" + t + R"(,"x":)" + std::string(126, '[') +
             std::string(126, ']') + "}",
         true},
        {"too deep extra value",
         R"({"v":1,"user_id":"u1","refresh_token":)" + t + R"(,"x":)" + std::string(127, '[') +
             std::string(127, ']') + "}",
         false},
    };
    for (const Case& c : cases) {
        const auto record = parse_shared_record(c.text);
        EXPECT_EQ(record.has_value(), c.valid) << c.name;
        // A row accepted by mistake has already failed the check above, and its expected time
        // means nothing, so it is not compared.
        if (record && c.valid) {
            EXPECT_EQ(record->updated_at, c.updated_at) << c.name;
        }
    }
}

}  // namespace
}  // namespace kavro::signin
