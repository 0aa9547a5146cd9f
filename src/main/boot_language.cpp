#include "src/main/boot_language.h"

#include <array>
#include <charconv>

#include "platform/process.h"

namespace kavro::app {
namespace {

// Unicode White_Space in UTF-8; any other byte, an invalid one included, belongs to a word.
std::size_t white_space_length(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return 1;
    const auto starts = [&](std::string_view seq) { return text.substr(at).starts_with(seq); };
    if (starts("\xC2\x85") || starts("\xC2\xA0")) return 2;
    static constexpr std::array<std::string_view, 6> three_byte{
        "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    for (auto seq : three_byte) {
        if (starts(seq)) return 3;
    }
    if (starts("\xE2\x80") && at + 2 < text.size()) {
        const auto last = static_cast<unsigned char>(text[at + 2]);
        if (last >= 0x80 && last <= 0x8A) return 3;  // U+2000..U+200A
    }
    return 0;
}

std::string_view last_word(std::string_view text) {
    std::string_view word;
    std::size_t at = 0;
    while (at < text.size()) {
        if (std::size_t space = white_space_length(text, at); space > 0) {
            at += space;
            continue;
        }
        const std::size_t start = at;
        while (at < text.size() && white_space_length(text, at) == 0) ++at;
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
    std::string_view word = last_word(reg_output);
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
