#include "src/main/boot_language.h"

#include <array>
#include <charconv>

#include "platform/process.h"
#include "platform/text.h"

namespace kavro::app {
namespace {

// The last word of the text split at Unicode white space.
std::string_view last_word(std::string_view text) {
    std::string_view word;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = at;
        if (platform::is_white_space(*platform::next_code_point(text, next))) {
            at = next;
            continue;
        }
        const std::size_t start = at;
        while (at < text.size()) {
            next = at;
            if (platform::is_white_space(*platform::next_code_point(text, next))) break;
            at = next;
        }
        word = text.substr(start, at - start);
    }
    return word;
}

}  // namespace

std::vector<std::string> publisher_names(const BootLanguageIdentity& identity) {
    std::vector<std::string> names;
    if (identity.publisher) names.emplace_back(*identity.publisher);
    if (const auto first_dot = identity.identifier.find('.'); first_dot != std::string_view::npos) {
        const auto rest = identity.identifier.substr(first_dot + 1);
        names.emplace_back(rest.substr(0, rest.find('.')));
    }
    return names;
}

std::string installer_registry_key(std::string_view publisher, std::string_view product_name) {
    std::string key = "HKCU\\Software\\";
    key += publisher;
    key += '\\';
    key += product_name;
    return key;
}

std::optional<std::uint32_t> installer_language_value(std::string_view reg_output) {
    const std::string text = platform::decode_utf8_lossy(reg_output);
    std::string_view word = last_word(text);
    if (word.starts_with('+')) word.remove_prefix(1);
    if (word.empty()) return std::nullopt;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    return value;
}

std::string boot_language_for(std::uint32_t language_id) {
    switch (language_id & 0x3FF) {
        case 0x29:
            return "fa";
        case 0x09:
            return "en";
        case 0x01:
            return "ar";
        default:
            return "";
    }
}

std::string boot_language(const BootLanguageIdentity& identity, const RegRunner& run_reg) {
    for (const std::string& publisher : publisher_names(identity)) {
        const std::array<std::string, 4> args{
            "query", installer_registry_key(publisher, identity.product_name), "/v", "Installer Language"};
        const auto output = run_reg(args);
        if (!output) continue;
        if (const auto value = installer_language_value(*output)) return boot_language_for(*value);
    }
    return "";
}

std::string boot_language(const BootLanguageIdentity& identity) {
    return boot_language(identity, [](std::span<const std::string> args) -> std::optional<std::string> {
        platform::ProcessSpec spec;
        spec.program = "reg";
        spec.arguments.assign(args.begin(), args.end());
        spec.input = platform::InputMode::empty;
        spec.output = platform::OutputMode::capture;
        spec.error = platform::OutputMode::discard;
        spec.no_console = true;
        auto finished = platform::run_process(spec);  // the exit status says nothing the output does not
        if (!finished) return std::nullopt;
        return std::move(finished->output);
    });
}

}  // namespace kavro::app
