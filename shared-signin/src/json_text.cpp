/*
 * Builds a JSON string literal at the end of the caller's buffer, byte by byte, without checking
 * that the text is valid UTF-8.
 */
#include "shared-signin/src/json_text.h"

namespace kavro::signin {

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : text) {
        // Compared as unsigned: a UTF-8 byte of 0x80 or more may be negative as a char and would
        // wrongly pass for a control character.
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += hex[byte >> 4];
                    out += hex[byte & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

}  // namespace kavro::signin
