#include "src/remote/powershell_command.h"

#include <array>

#include "src/remote/engine_run.h"

namespace kavro::remote {

namespace {

constexpr std::array<std::string_view, 5> single_quotes{"'", "\u2018", "\u2019", "\u201A", "\u201B"};

// The length of the single-quote character at text[pos], or 0.
std::size_t single_quote_at(std::string_view text, std::size_t pos) {
    for (const std::string_view quote : single_quotes) {
        if (text.substr(pos, quote.size()) == quote) return quote.size();
    }
    return 0;
}

}  // namespace

std::string powershell_single_quoted(std::string_view text) {
    std::string quoted = "'";
    for (std::size_t pos = 0; pos < text.size();) {
        if (const std::size_t length = single_quote_at(text, pos); length > 0) {
            quoted.append(text.substr(pos, length));
            quoted.append(text.substr(pos, length));
            pos += length;
        } else {
            quoted += text[pos++];
        }
    }
    quoted += '\'';
    return quoted;
}

std::string install_service_command(std::string_view engine_path) {
    std::string command = "Start-Process -FilePath ";
    command += powershell_single_quoted(engine_path);
    command += " -ArgumentList ";
    command += powershell_single_quoted(install_service_switch);
    command += " -Verb RunAs -WindowStyle Hidden";
    return command;
}

}  // namespace kavro::remote
