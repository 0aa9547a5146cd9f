#include "src/downloads/base64.h"

#include "framework/base64_in_context.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace kavro::downloads {
namespace {

struct DecodeCase {
    std::string text;
    std::string expected;  // the bytes, or "bad base64"
    bool accepted;
};

const std::vector<DecodeCase>& decode_cases() {
    static const std::string bad = "bad base64";
    static const std::vector<DecodeCase> cases = {
        {"", "", true},
        {"TWFu", "Man", true},
        {"TWFuTWFu", "ManMan", true},
        // No padding needed: three leftover characters give two bytes, two give one, one gives none.
        {"TWE", "Ma", true},
        {"TQ", "M", true},
        {"T", "", true},
        {"TWFuT", "Man", true},
        // Leftover bits are dropped, not checked.
        {"TR==", "M", true},
        {"////", "\xFF\xFF\xFF", true},
        {"AAAA", std::string(3, '\0'), true},
        // TAB, LF, CR and space anywhere, also inside a group of four.
        {"TW Fu\r\nTW\tE=", "ManMa", true},
        {" \t\r\n", "", true},
        {"T\nW\nF\nu", "Man", true},
        // The first '=' ends the text, whatever follows it.
        {"TWE=", "Ma", true},
        {"TQ==TWFu", "M", true},
        {"TWE=!!not base64 at all", "Ma", true},
        {"=", "", true},
        {"=TWFu", "", true},
        // Anything else before the first '=' fails the whole text.
        {"TW-u", bad, false},
        {"TW_u", bad, false},
        {"TWFu!", bad, false},
        {"TWFu\v", bad, false},
        {"TWFu\f", bad, false},
        {std::string("TW\0u", 4), bad, false},
        {"TWFu\xC3\xA9", bad, false},
        {"TWFuTWFuTWFu.", bad, false},
    };
    return cases;
}

TEST(DecodeBase64, FollowsTheAcceptedForms) {
    for (const DecodeCase& c : decode_cases()) {
        const auto decoded = decode_base64(c.text);
        if (c.accepted) {
            ASSERT_TRUE(decoded.has_value()) << c.text;
            EXPECT_EQ(*decoded, c.expected) << c.text;
        } else {
            ASSERT_FALSE(decoded.has_value()) << c.text;
            EXPECT_EQ(decoded.error(), c.expected) << c.text;
        }
    }
}

// The engine's decoder, where a call's data arrives, takes a text only when it gives the decoder's bytes: the
// plain forms, and none that the decoder reads leniently ('=' followed by more, a single leftover character)
// or that the engine alone would read (a form feed).
TEST(DecodeBase64, TheEngineTakesOnlyWhatItDecodesAlike) {
    JSCContext* context = jsc_context_new();
    const std::set<std::string> taken = {"",     "TWFu", "TWFuTWFu",        "TWE",     "TQ",         "TR==",
                                         "////", "AAAA", "TW Fu\r\nTW\tE=", " \t\r\n", "T\nW\nF\nu", "TWE="};
    for (const DecodeCase& c : decode_cases()) {
        GBytes* bytes = g_bytes_new(c.text.data(), c.text.size());
        JSCValue* text = jsc_value_new_string_from_bytes(context, bytes);
        g_bytes_unref(bytes);
        JSCValue* decoded = framework::decode_base64_in_context(context, text);
        EXPECT_EQ(decoded != nullptr, taken.contains(c.text)) << c.text;
        if (decoded != nullptr) {
            gsize size = 0;
            const auto* data = static_cast<const char*>(jsc_value_typed_array_get_data(decoded, &size));
            EXPECT_EQ(std::string(data, size), c.expected) << c.text;
            g_object_unref(decoded);
        }
        g_object_unref(text);
    }
    g_object_unref(context);
}

std::string glib_encode(const std::string& bytes) {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string text(encoded);
    g_free(encoded);
    return text;
}

std::string glib_decode(const std::string& text) {
    gsize size = 0;
    guchar* decoded = g_base64_decode(text.c_str(), &size);
    std::string bytes(reinterpret_cast<const char*>(decoded), size);
    g_free(decoded);
    return bytes;
}

// Valid texts of random bytes, with white space sprinkled anywhere and the padding sometimes left off, give
// back the bytes, as GLib's decoder reads them too (it skips the white space as well).
TEST(DecodeBase64, AgreesWithGlibOnValidTextWithWhiteSpace) {
    std::mt19937 random(20240531);
    const std::string blanks = " \t\r\n";
    for (int round = 0; round < 400; ++round) {
        std::string bytes(std::uniform_int_distribution<std::size_t>(0, 3000)(random), '\0');
        for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
        std::string text = glib_encode(bytes);
        // GLib needs the padding; the decoder here never does.
        const bool padded = round % 3 != 0;
        if (!padded) text.erase(text.find_last_not_of('=') + 1);
        const std::size_t blank_count = std::uniform_int_distribution<std::size_t>(0, 40)(random);
        for (std::size_t i = 0; i < blank_count; ++i) {
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size())(random);
            const std::size_t run = std::uniform_int_distribution<std::size_t>(1, 3)(random);
            for (std::size_t j = 0; j < run; ++j) text.insert(at, 1, blanks[random() % blanks.size()]);
        }
        const auto decoded = decode_base64(text);
        ASSERT_TRUE(decoded.has_value()) << text;
        EXPECT_EQ(*decoded, bytes) << text;
        if (padded) {
            EXPECT_EQ(*decoded, glib_decode(text)) << text;
        }
    }
}

}  // namespace
}  // namespace kavro::downloads
