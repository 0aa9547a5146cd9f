#include "src/downloads/base64.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kavro::downloads {

namespace {

// What a byte is to the decoder: its value 0..63, or one of these.
constexpr std::uint8_t skipped = 64;
constexpr std::uint8_t end_mark = 65;
constexpr std::uint8_t foreign = 66;

constexpr std::uint8_t alphabet_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') return skipped;
    if (c == '=') return end_mark;
    return foreign;
}

constexpr std::array<std::uint8_t, 256> byte_classes = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned c = 0; c < 256; ++c) table[c] = alphabet_value(static_cast<unsigned char>(c));
    return table;
}();

// The fast path decodes four plain alphabet characters at once: each table holds a character's six bits
// already in place within the 24 bits of the group, or a bit above them for anything else.
constexpr std::uint32_t not_plain = 1u << 24;

constexpr std::array<std::uint32_t, 256> shifted_table(int shift) {
    std::array<std::uint32_t, 256> table{};
    for (unsigned c = 0; c < 256; ++c) {
        const std::uint8_t value = byte_classes[c];
        table[c] = value < 64 ? static_cast<std::uint32_t>(value) << shift : not_plain;
    }
    return table;
}

constexpr auto first_of_group = shifted_table(18);
constexpr auto second_of_group = shifted_table(12);
constexpr auto third_of_group = shifted_table(6);
constexpr auto fourth_of_group = shifted_table(0);

}  // namespace

std::expected<std::string, std::string> decode_base64(std::string_view text) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    bool failed = false;
    std::string decoded;
    decoded.resize_and_overwrite(size / 4 * 3 + 3, [&](char* buffer, std::size_t) {
        auto* out = reinterpret_cast<unsigned char*>(buffer);
        std::uint32_t accumulator = 0;  // only its low 16 bits matter
        unsigned bits = 0;
        std::size_t pos = 0;
        while (pos < size) {
            // Whole groups of four are only possible where a group begins, with no bits left over.
            if (bits == 0) {
                while (pos + 4 <= size) {
                    const std::uint32_t group = first_of_group[in[pos]] | second_of_group[in[pos + 1]] |
                                                third_of_group[in[pos + 2]] | fourth_of_group[in[pos + 3]];
                    if (group >= not_plain) break;
                    out[0] = static_cast<unsigned char>(group >> 16);
                    out[1] = static_cast<unsigned char>(group >> 8);
                    out[2] = static_cast<unsigned char>(group);
                    out += 3;
                    pos += 4;
                }
                if (pos >= size) break;
            }
            const std::uint8_t value = byte_classes[in[pos++]];
            if (value == skipped) continue;
            if (value == end_mark) break;
            if (value == foreign) {
                failed = true;
                return std::size_t{0};
            }
            accumulator = ((accumulator << 6) | value) & 0xFFFF;
            if (bits < 2) {
                bits += 6;
            } else {
                bits -= 2;
                *out++ = static_cast<unsigned char>(accumulator >> bits);
            }
        }
        return static_cast<std::size_t>(out - reinterpret_cast<unsigned char*>(buffer));
    });
    if (failed) return std::unexpected(std::string(bad_base64_text));
    return decoded;
}

}  // namespace kavro::downloads
