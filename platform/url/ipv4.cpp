// IPv4 addresses in all the numeric forms the URL Standard accepts, and the ends-in-a-number check.
#include <vector>

#include "platform/url/internal.h"

namespace kavro::url::detail {
namespace {

// Anything above 2^32 fails either way; saturating here keeps long digit strings from overflowing.
constexpr std::uint64_t saturated = std::uint64_t{1} << 40;

// The IPv4 number parser; nullopt is failure.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    if (input.empty()) return std::nullopt;
    unsigned radix = 10;
    // A bare "0x" leaves no digits after the prefix, so the loop below does nothing and the number
    // is 0. A lone "0" is too short for either prefix and is read as decimal.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : input) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (radix == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (radix == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Only octal can fail here, since the branches above already bound decimal and hex digits:
        // "08" is refused, not reread as decimal.
        if (digit >= radix) return std::nullopt;
        value = value * radix + digit;
        if (value > saturated) value = saturated;
    }
    return value;
}

// Gives one part more than there are dots, so the result is never empty and callers may use back()
// unchecked: "1.2." yields "1", "2" and "". The parts are views into input.
std::vector<std::string_view> split_on_dots(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = input.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(input.substr(start));
            return parts;
        }
        parts.push_back(input.substr(start, dot - start));
        start = dot + 1;
    }
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
    std::vector<std::string_view> parts = split_on_dots(domain);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty()) {
        bool all_digits = true;
        for (char c : last) all_digits = all_digits && is_ascii_digit(c);
        // Digits alone are enough, even where parse_ipv4_number would refuse them: "09" is bad
        // octal but still counts as a number here.
        if (all_digits) return true;
    }
    return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
    std::vector<std::string_view> parts = split_on_dots(input);
    // One trailing dot is tolerated. A lone empty part stays, so that empty input fails in the
    // number parser.
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    numbers.reserve(parts.size());
    for (std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::nullopt;
    }
    // The last number fills every byte the earlier ones leave, so with n numbers it must be below
    // 256^(5 - n). "1.2.3" has a limit of 65536 and becomes 1.2.0.3.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
    std::string out;
    out.reserve(15);
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) out.push_back('.');
    }
    return out;
}

}  // namespace kavro::url::detail
