// simdjson reads the text; its tree is copied into nlohmann::json, each string copied once. Where simdjson
// refuses a text that nlohmann reads (a byte order mark, integers beyond 64 bits, nesting deeper than
// simdjson's limit), or where its tree cannot say what nlohmann would make of it, nlohmann reads the text,
// so every text gives exactly the value it always gave.
#include "framework/json_text.h"

#include <simdjson.h>

#include <cstdint>
#include <string>
#include <utility>

namespace kavro::framework {

namespace {

struct Conversion {
    // simdjson reads "-0" as the integer 0, which nlohmann keeps as a signed integer and "0" as an unsigned
    // one; the tree alone cannot tell them apart.
    bool saw_integer_zero = false;
};

nlohmann::json to_nlohmann(simdjson::dom::element element, Conversion& conversion) {
    using simdjson::dom::element_type;
    switch (element.type()) {
        case element_type::ARRAY: {
            nlohmann::json array = nlohmann::json::array();
            auto& items = array.get_ref<nlohmann::json::array_t&>();
            simdjson::dom::array source;
            if (element.get_array().get(source) != simdjson::SUCCESS) break;
            items.reserve(source.size());
            for (simdjson::dom::element item : source) items.push_back(to_nlohmann(item, conversion));
            return array;
        }
        case element_type::OBJECT: {
            nlohmann::json object = nlohmann::json::object();
            auto& members = object.get_ref<nlohmann::json::object_t&>();
            simdjson::dom::object source;
            if (element.get_object().get(source) != simdjson::SUCCESS) break;
            // A repeated key keeps its last value, as nlohmann's parser does.
            for (simdjson::dom::key_value_pair member : source) {
                members.insert_or_assign(std::string(member.key), to_nlohmann(member.value, conversion));
            }
            return object;
        }
        case element_type::INT64: {
            const std::int64_t number = element.get_int64().value_unsafe();
            if (number < 0) return number;
            if (number == 0) conversion.saw_integer_zero = true;
            // nlohmann keeps a non-negative integer as unsigned.
            return static_cast<std::uint64_t>(number);
        }
        case element_type::UINT64:
            return element.get_uint64().value_unsafe();
        case element_type::DOUBLE:
            return element.get_double().value_unsafe();
        case element_type::STRING: {
            std::string_view text = element.get_string().value_unsafe();
            return std::string(text);
        }
        case element_type::BOOL:
            return element.get_bool().value_unsafe();
        case element_type::NULL_VALUE:
            break;
    }
    return nullptr;
}

std::optional<nlohmann::json> read_with_nlohmann(std::string_view text) {
    auto parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

// The code unit of the escape "\\uXXXX" at `at`, when there is one.
std::optional<unsigned> unicode_escape(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
    unsigned unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        unit = unit << 4 | digit;
    }
    return unit;
}

bool is_high_surrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The text with each escape of a lone surrogate inside a string replaced by "\\uFFFD" (the same length, so
// nothing else moves); none when it has no such escape.
std::optional<std::string> with_lone_surrogates_replaced(std::string_view text) {
    std::optional<std::string> repaired;
    bool in_string = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            in_string = !in_string;
            continue;
        }
        if (c != '\\' || !in_string) continue;
        const auto unit = unicode_escape(text, at);
        if (!unit) {
            ++at;  // a two-character escape, or a broken one that the readers refuse
            continue;
        }
        if (is_high_surrogate(*unit)) {
            const auto next = unicode_escape(text, at + 6);
            if (next && is_low_surrogate(*next)) {
                at += 11;  // a pair
                continue;
            }
        }
        if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
            if (!repaired) repaired.emplace(text);
            repaired->replace(at, 6, "\\uFFFD");
        }
        at += 5;
    }
    return repaired;
}

std::optional<nlohmann::json> read_as_given(std::string_view text) {
    // simdjson reads a little past the end of its input, so it reads a padded copy of the text.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS) {
        return read_with_nlohmann(text);
    }
    Conversion conversion;
    nlohmann::json value = to_nlohmann(root, conversion);
    if (conversion.saw_integer_zero && text.find("-0") != std::string_view::npos) {
        return read_with_nlohmann(text);
    }
    return value;
}

}  // namespace

std::optional<nlohmann::json> read_json_text(std::string_view text) {
    if (auto value = read_as_given(text)) return value;
    // JSON.stringify writes a lone surrogate as its escape, which both readers refuse. A browser's conversion
    // to a USV string reads each as U+FFFD; so do we.
    auto repaired = with_lone_surrogates_replaced(text);
    if (!repaired) return std::nullopt;
    return read_as_given(*repaired);
}

}  // namespace kavro::framework
