/*
 * Reads typed command arguments out of a page call's payload and words the failure when one does
 * not fit. The readers share one path: look_up finds the JSON value, then a bytes payload, a
 * missing key and a wrong type are ruled out in that order before the value is converted. The
 * optional readers turn a missing key or null into an empty result or a default. Inner helpers
 * return only the reason, and invalid_args adds the key and command around it.
 */
#include "framework/arguments.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/escape.h"
#include "platform/text.h"

namespace kavro::framework::args {

namespace {

using nlohmann::json;

// The outer frame of the argument failures. The reason goes in unchanged, so it must already be a
// complete phrase.
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(command).append("`: ").append(reason);
    return text;
}

// Names the command and key twice, once in the reason and once in the frame that invalid_args puts
// around it.
std::string missing_key(std::string_view key, std::string_view command) {
    std::string reason = "command ";
    reason.append(command).append(" missing required key ").append(key);
    return invalid_args(key, command, reason);
}

std::string bytes_payload(std::string_view key, std::string_view command) {
    std::string reason = "command ";
    reason.append(command)
        .append(" expected a value for key ")
        .append(key)
        .append(" but the IPC call used a bytes payload");
    return invalid_args(key, command, reason);
}

// A float in plain decimal notation, shortest form that reads back, always with a decimal point.
std::string float_text(double value) {
    // Fixed notation of a finite double takes at most 309 digits before the point, or roughly 325
    // after it for the tiniest values, so 400 characters are enough and the conversion result
    // needs no error check.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    // A whole number comes out without a point: 3.0 is written as "3" and becomes "3.0", which
    // keeps it distinct from an integer in the failure text.
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

// The longest string value a failure text echoes, in characters; a longer one is cut there and marked "…", so
// a huge wrong value does not come back whole.
constexpr std::size_t max_echoed_characters = 256;

std::string echoed_string(const std::string& value) {
    const std::string_view cut = platform::cut_code_points(value, max_echoed_characters);
    // Equal sizes mean that nothing was cut, so the value is quoted whole and gets no mark.
    if (cut.size() == value.size()) return platform::debug_quoted(value);
    std::string quoted = platform::debug_quoted(cut);
    // Inserting at size() - 1 puts the mark inside the closing quote. A string of 300 characters
    // shows its first 256, then the mark, then the quote.
    quoted.insert(quoted.size() - 1, "…");
    return quoted;
}

// How the JSON reader names the value it found.
std::string unexpected_value(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case json::value_t::number_integer:
            return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        // Kept apart from the signed case because values above 2^63-1 do not fit std::int64_t and
        // would print as negative numbers.
        case json::value_t::number_unsigned:
            return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        case json::value_t::number_float:
            return "floating point `" + float_text(value.get<double>()) + "`";
        case json::value_t::string:
            return "string " + echoed_string(value.get_ref<const std::string&>());
        case json::value_t::array:
            return "sequence";
        case json::value_t::object:
            return "map";
        case json::value_t::binary:
            return "byte array";
        case json::value_t::discarded:
            return "value";
    }
    return "value";
}

// For the number 5 where text is wanted this gives "invalid type: integer `5`, expected a string".
std::string invalid_type(const json& value, std::string_view expected) {
    std::string text = "invalid type: " + unexpected_value(value) + ", expected ";
    return text.append(expected);
}

// The value under `key`; null for a payload that is not an object or has no such key. A bytes payload has
// no values at all.
struct Lookup {
    const json* value = nullptr;  // null when absent
    bool bytes = false;
};

// The returned pointer refers into the call's own payload, so it is valid only as long as the call
// is alive and its payload unchanged. Callers must test `bytes` before `value`, since a bytes
// payload also leaves `value` null and would otherwise be reported as a missing key.
Lookup look_up(const PageCall& call, std::string_view key) {
    const auto* payload = std::get_if<json>(&call.payload);
    if (payload == nullptr) return {nullptr, true};
    // An array or a bare string as payload counts as having no keys: required readers then report
    // a missing key and optional ones return none.
    if (!payload->is_object()) return {};
    auto found = payload->find(key);
    if (found == payload->end()) return {};
    return {&*found, false};
}

}  // namespace

Result<std::string> text(const PageCall& call, std::string_view key) {
    auto lookup = look_up(call, key);
    if (lookup.bytes) return std::unexpected(bytes_payload(key, call.command));
    if (lookup.value == nullptr) return std::unexpected(missing_key(key, call.command));
    // A null value gets this far, because look_up returns a pointer to it, and fails as "invalid
    // type: null, expected a string".
    if (!lookup.value->is_string()) {
        return std::unexpected(invalid_args(key, call.command, invalid_type(*lookup.value, "a string")));
    }
    return lookup.value->get<std::string>();
}

Result<std::optional<std::string>> optional_text(const PageCall& call, std::string_view key) {
    auto lookup = look_up(call, key);
    // A bytes payload fails even for an optional argument; it is not treated as an absent key.
    if (lookup.bytes) return std::unexpected(bytes_payload(key, call.command));
    if (lookup.value == nullptr || lookup.value->is_null()) return std::optional<std::string>{};
    if (!lookup.value->is_string()) {
        return std::unexpected(invalid_args(key, call.command, invalid_type(*lookup.value, "a string")));
    }
    return std::optional<std::string>(lookup.value->get<std::string>());
}

const std::span<const std::uint8_t>* decoded_base64(const PageCall& call, std::string_view key) {
    // Another member's bytes are not handed out under this key. The returned pointer refers into
    // the call and must not outlive it.
    if (!call.decoded_base64 || call.decoded_base64->member != key) return nullptr;
    return &call.decoded_base64->bytes;
}

Result<std::optional<double>> optional_number(const PageCall& call, std::string_view key) {
    auto lookup = look_up(call, key);
    if (lookup.bytes) return std::unexpected(bytes_payload(key, call.command));
    if (lookup.value == nullptr || lookup.value->is_null()) return std::optional<double>{};
    if (!lookup.value->is_number()) {
        return std::unexpected(invalid_args(key, call.command, invalid_type(*lookup.value, "f64")));
    }
    // Integers pass as numbers too, so 3 gives 3.0; beyond 2^53 an integer may be rounded to the
    // nearest double.
    return std::optional<double>(lookup.value->get<double>());
}

Result<std::optional<std::uint64_t>> optional_count(const PageCall& call, std::string_view key) {
    auto lookup = look_up(call, key);
    if (lookup.bytes) return std::unexpected(bytes_payload(key, call.command));
    const json* value = lookup.value;
    if (value == nullptr || value->is_null()) return std::optional<std::uint64_t>{};
    // The JSON parser stores non-negative integers as unsigned, but a value built in code from a
    // signed integer can be non-negative and still signed. Both forms are accepted, so the result
    // does not depend on how the payload was made.
    if (value->is_number_unsigned()) return std::optional<std::uint64_t>(value->get<std::uint64_t>());
    if (value->is_number_integer()) {
        auto number = value->get<std::int64_t>();
        if (number >= 0) return std::optional<std::uint64_t>(static_cast<std::uint64_t>(number));
        // A negative integer has the right JSON type but the wrong range, so the text says
        // "invalid value" where a string or a float says "invalid type".
        return std::unexpected(invalid_args(
            key, call.command, "invalid value: integer `" + std::to_string(number) + "`, expected u64"));
    }
    return std::unexpected(invalid_args(key, call.command, invalid_type(*value, "u64")));
}

Result<float> speech_rate(const PageCall& call, std::string_view key) {
    auto lookup = look_up(call, key);
    if (lookup.bytes) return std::unexpected(bytes_payload(key, call.command));
    if (lookup.value == nullptr || lookup.value->is_null()) return 1.0f;
    if (!lookup.value->is_number()) {
        return std::unexpected(invalid_args(key, call.command, invalid_type(*lookup.value, "f32")));
    }
    // Past the float range the cast is undefined; such a rate is as large as a float gets, infinity.
    const double rate = lookup.value->get<double>();
    // 1e39 returns infinity and -1e39 negative infinity; a rate within the range, such as 1.1, is
    // narrowed to a nearby float. No limit on sensible rates is applied here.
    if (rate > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (rate < std::numeric_limits<float>::lowest()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(rate);
}

Result<double> number(const PageCall& call, std::string_view key) {
    auto lookup = look_up(call, key);
    if (lookup.bytes) return std::unexpected(bytes_payload(key, call.command));
    if (lookup.value == nullptr) return std::unexpected(missing_key(key, call.command));
    if (!lookup.value->is_number()) {
        return std::unexpected(invalid_args(key, call.command, invalid_type(*lookup.value, "f64")));
    }
    return lookup.value->get<double>();
}

namespace {

// An unsigned 64-bit integer held in `value`, or the reader's description of why it is not one.
Result<std::uint64_t> read_count(const json& value, std::string_view expected) {
    // `expected` only goes into the failure text and sets no range: a caller asking for "u8" still
    // gets values up to 2^64-1 and has to check the upper bound itself.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if (number >= 0) return static_cast<std::uint64_t>(number);
        return std::unexpected("invalid value: integer `" + std::to_string(number) + "`, expected " +
                               std::string(expected));
    }
    // Floats end here even when whole: 1.0 is refused as "invalid type: floating point `1.0`,
    // expected u64".
    return std::unexpected(invalid_type(value, expected));
}

}  // namespace

Result<std::uint64_t> count(const PageCall& call, std::string_view key) {
    auto lookup = look_up(call, key);
    if (lookup.bytes) return std::unexpected(bytes_payload(key, call.command));
    if (lookup.value == nullptr) return std::unexpected(missing_key(key, call.command));
    auto value = read_count(*lookup.value, "u64");
    // read_count knows neither key nor command, so its bare reason is framed here.
    if (!value) return std::unexpected(invalid_args(key, call.command, value.error()));
    return *value;
}

Result<std::optional<bool>> optional_boolean(const PageCall& call, std::string_view key) {
    auto lookup = look_up(call, key);
    if (lookup.bytes) return std::unexpected(bytes_payload(key, call.command));
    if (lookup.value == nullptr || lookup.value->is_null()) return std::optional<bool>{};
    // Nothing is coerced: 0, 1 and the string "true" are all refused.
    if (!lookup.value->is_boolean()) {
        return std::unexpected(invalid_args(key, call.command, invalid_type(*lookup.value, "a boolean")));
    }
    return std::optional<bool>(lookup.value->get<bool>());
}

Result<bool> boolean(const PageCall& call, std::string_view key) {
    auto lookup = look_up(call, key);
    if (lookup.bytes) return std::unexpected(bytes_payload(key, call.command));
    if (lookup.value == nullptr) return std::unexpected(missing_key(key, call.command));
    if (!lookup.value->is_boolean()) {
        return std::unexpected(invalid_args(key, call.command, invalid_type(*lookup.value, "a boolean")));
    }
    return lookup.value->get<bool>();
}

namespace {

// The array under `key`, each element read by `read`.
template <class T, class Read>
Result<std::vector<T>> list(const PageCall& call, std::string_view key, Read read) {
    // The element reader returns a bare reason on failure, and this function adds the key and
    // command. A null under the key is not an empty list; it fails as a wrong type.
    auto lookup = look_up(call, key);
    if (lookup.bytes) return std::unexpected(bytes_payload(key, call.command));
    if (lookup.value == nullptr) return std::unexpected(missing_key(key, call.command));
    if (!lookup.value->is_array()) {
        return std::unexpected(invalid_args(key, call.command, invalid_type(*lookup.value, "a sequence")));
    }
    std::vector<T> values;
    values.reserve(lookup.value->size());
    for (const json& element : *lookup.value) {
        Result<T> value = read(element);
        // The first bad element fails the whole list and drops the values read so far. The text
        // names the key but not the position: [1, -2, 3] read as counts reports only the integer
        // `-2`.
        if (!value) return std::unexpected(invalid_args(key, call.command, value.error()));
        values.push_back(std::move(*value));
    }
    return values;
}

}  // namespace

Result<std::vector<std::string>> text_list(const PageCall& call, std::string_view key) {
    return list<std::string>(call, key, [](const json& element) -> Result<std::string> {
        if (!element.is_string()) return std::unexpected(invalid_type(element, "a string"));
        return element.get<std::string>();
    });
}

Result<std::vector<std::uint64_t>> count_list(const PageCall& call, std::string_view key) {
    return list<std::uint64_t>(call, key, [](const json& element) { return read_count(element, "u64"); });
}

Result<BytesPayload> bytes(const PageCall& call, std::string_view key) {
    // A raw payload is returned whole without looking at `key`, so this test has to come before
    // list(), which refuses bytes payloads.
    if (const auto* raw = std::get_if<BytesPayload>(&call.payload)) return *raw;
    auto values = list<std::uint8_t>(call, key, [](const json& element) -> Result<std::uint8_t> {
        auto value = read_count(element, "u8");
        // 255 passes and 256 fails with "invalid value: integer `256`, expected u8". Without this
        // check the cast below would wrap 256 to 0.
        if (value && *value > 255) {
            return std::unexpected("invalid value: integer `" + std::to_string(*value) + "`, expected u8");
        }
        // Carries read_count's own refusals, such as -1 or a string, which already name u8 as the
        // expected type.
        if (!value) return std::unexpected(value.error());
        return static_cast<std::uint8_t>(*value);
    });
    return values;
}

Result<Window> calling_window(const PageCall& call) {
    if (call.window) return *call.window;
    return std::unexpected(std::string("the calling webview is not the webview of a window"));
}

// managed() fails with this text when the application has no value of the requested type; `field`
// is the name its caller passes, not the C++ type.
std::string state_not_managed_text(std::string_view field, std::string_view command) {
    std::string text = "state not managed for field `";
    text.append(field)
        .append("` on command `")
        .append(command)
        .append("`. You must call `.manage()` before using this command");
    return text;
}

}  // namespace kavro::framework::args
