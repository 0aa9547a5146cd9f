// IPv6 addresses: parsing with compression and embedded IPv4, and the compressed serialization.
#include "platform/url/internal.h"

namespace kavro::url::detail {
namespace {

// The caller must have checked that c is a hex digit; any other byte would reach the last line and
// give a meaningless value.
unsigned hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}

}  // namespace

std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
    Ipv6Address address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    // Bytes as unsigned values, so that no byte of the input reads as the end (-1).
    const auto at = [&](std::size_t k) -> int {
        return k < input.size() ? static_cast<unsigned char>(input[k]) : -1;
    };
    const auto c = [&]() -> int { return at(pointer); };

    if (c() == ':') {
        // A leading colon is valid only as half of "::". The run stands for at least one zero
        // piece, so piece 0 stays zero and compress marks where the pieces after the run start.
        if (at(pointer + 1) != ':') return std::nullopt;
        pointer += 2;
        ++piece_index;
        compress = piece_index;
    }
    while (c() != -1) {
        // All eight pieces are filled, and going on would write past the end of address.
        if (piece_index == 8) return std::nullopt;
        if (c() == ':') {
            // The colon that ends a piece is consumed with that piece, so a colon seen here is the
            // second of a "::". Only one such run is allowed, as two would leave their lengths
            // ambiguous.
            if (compress) return std::nullopt;
            ++pointer;
            ++piece_index;
            compress = piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // Four digits are the most that fit in 16 bits; a fifth is left unread and fails the
        // separator check below.
        while (length < 4 && is_ascii_hex_digit(c())) {
            value = value * 0x10 + hex_digit_value(input[pointer]);
            ++pointer;
            ++length;
        }
        if (c() == '.') {
            if (length == 0) return std::nullopt;
            // The digits just read as hex are really the first decimal number, so go back and read
            // them again. The IPv4 part needs two pieces, hence the limit of 6.
            pointer -= length;
            if (piece_index > 6) return std::nullopt;
            int numbers_seen = 0;
            while (c() != -1) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (c() == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return std::nullopt;
                    }
                }
                if (!is_ascii_digit(c())) return std::nullopt;
                while (is_ascii_digit(c())) {
                    const auto number = static_cast<unsigned>(input[pointer] - '0');
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return std::nullopt;
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) return std::nullopt;
                    ++pointer;
                }
                // Two numbers share one piece, high byte first: 192 and 168 give 192 * 0x100 + 168
                // = 0xC0A8.
                address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            if (numbers_seen != 4) return std::nullopt;
            // The IPv4 part ran to the end of the input, so only the piece count is left to
            // settle.
            break;
        }
        if (c() == ':') {
            ++pointer;
            // A single colon must be followed by something; "1:" fails, while "1::" goes on to the
            // compression branch.
            if (c() == -1) return std::nullopt;
        } else if (c() != -1) {
            return std::nullopt;
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    if (compress) {
        // Moves the pieces written after "::" to the end, last one first, and the zeros they
        // displace fill the gap. For "1::2", compress is 2 and piece_index 3, so one swap moves
        // the 2 from slot 2 to slot 7.
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        // Without "::" the input must spell out all eight pieces.
        return std::nullopt;
    }
    return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
    // The first longest run of two or more zero pieces is compressed.
    std::optional<std::size_t> compress;
    // Starting at 1 keeps a single zero piece from being compressed, and the strict comparison
    // below lets the first of two equal runs win.
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < 8 && address[end] == 0) ++end;
        if (end - i > best_length) {
            best_length = end - i;
            compress = i;
        }
        i = end;
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    // Eight pieces of four digits, seven colons and two brackets make 41.
    out.reserve(41);
    out.push_back('[');
    bool ignore0 = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0) continue;
        ignore0 = false;
        if (compress == i) {
            // The piece before the run has already written its own colon, so one more completes
            // "::"; at the start both are needed.
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (address[i] >> shift) & 0xF;
            // Skips leading zeros but always writes the last digit, so a zero piece comes out as
            // "0".
            if (digit != 0 || started || shift == 0) {
                out.push_back(hex[digit]);
                started = true;
            }
        }
        if (i != 7) out.push_back(':');
    }
    out.push_back(']');
    return out;
}

}  // namespace kavro::url::detail
