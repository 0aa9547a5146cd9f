/*
 * Makes, writes and parses the shared sign-in record, a small JSON text with a version, a user id,
 * a refresh token and a time. New records pass through make_shared_record and stored text through
 * parse_shared_record; both apply the same limits to id and token. The parser is a single forward
 * pass over the text: each reading method starts at pos_, moves it past what it accepts, and
 * returns false on the first error, which ends the whole parse.
 */
#include "kavro/signin/record.h"

#include <limits>

#include "platform/escape.h"
#include "platform/text.h"

namespace kavro::signin {

namespace {

// Compares ASCII ranges directly, so the result does not depend on the locale as std::isalnum
// would.
bool is_alnum(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

// The last check on parsed text, with the same limits on id and token as make_shared_record, and
// version 1 as the only one accepted.
bool valid_record(const SharedRecord& record) {
    return record.v == 1 && is_user_id_text(record.user_id) && record.refresh_token.size() >= 16 &&
           record.refresh_token.size() <= 4096 && is_token_text(record.refresh_token);
}

// An exact JSON reader for the record: strict JSON, the four typed fields (integers without fraction or
// exponent), and a known member given twice refused instead of keeping the last.
class RecordReader {
  public:
    // Keeps a view, not a copy: the text must outlive the reader. A reader is meant for one read,
    // as pos_ is not set back.
    explicit RecordReader(std::string_view text) : text_(text) {}

    // Accepts the record as an object or as an array of its values in fixed order, with nothing
    // but white space around it.
    std::optional<SharedRecord> read() {
        skip_space();
        if (at_end()) return std::nullopt;
        std::optional<SharedRecord> record;
        if (peek() == '{') {
            record = read_object();
        } else if (peek() == '[') {
            record = read_array();
        } else {
            return std::nullopt;
        }
        if (!record) return std::nullopt;
        skip_space();
        // Anything after the closing bracket makes the whole text invalid.
        if (!at_end()) return std::nullopt;
        return record;
    }

  private:
    // Nesting limit of the deserializer this mirrors (its top level included).
    static constexpr int max_depth = 127;

    bool at_end() const { return pos_ >= text_.size(); }
    // The caller must have ruled out the end of the text first.
    char peek() const { return text_[pos_]; }
    // Moves on only when the character matches, so a failed call can be followed by a try for
    // another one.
    bool consume(char expected) {
        if (at_end() || peek() != expected) return false;
        ++pos_;
        return true;
    }
    void skip_space() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
    }

    // Members may come in any order, and unknown ones are checked for syntax and ignored. Called
    // with pos_ on the opening brace.
    std::optional<SharedRecord> read_object() {
        ++pos_;  // '{'
        depth_ = 1;
        SharedRecord record;
        bool seen_v = false, seen_user = false, seen_token = false, seen_time = false;
        // Not required: a record without "updated_at" keeps 0.
        record.updated_at = 0;
        skip_space();
        if (consume('}')) return std::nullopt;  // required members missing
        for (;;) {
            skip_space();
            std::string key;
            // After a comma another name must follow, so a trailing comma fails here. Names are
            // decoded first, so one written with escapes still matches.
            if (!read_string(&key, true)) return std::nullopt;
            skip_space();
            if (!consume(':')) return std::nullopt;
            skip_space();
            if (key == "v") {
                // The seen flag is tested before the value is read, so a second "v" fails whatever
                // it holds.
                if (seen_v || !read_u8(record.v)) return std::nullopt;
                seen_v = true;
            } else if (key == "user_id") {
                if (seen_user || !read_string(&record.user_id, true)) return std::nullopt;
                seen_user = true;
            } else if (key == "refresh_token") {
                if (seen_token || !read_string(&record.refresh_token, true)) return std::nullopt;
                seen_token = true;
            } else if (key == "updated_at") {
                if (seen_time || !read_i64(record.updated_at)) return std::nullopt;
                seen_time = true;
            } else if (!skip_value()) {
                return std::nullopt;
            }
            skip_space();
            if (consume(',')) continue;
            if (consume('}')) break;
            return std::nullopt;
        }
        // Tested by flag and not by value, so a member that was left out cannot be taken for one
        // that was given.
        if (!seen_v || !seen_user || !seen_token) return std::nullopt;
        if (!valid_record(record)) return std::nullopt;
        return record;
    }

    // The values stand in the order v, user_id, refresh_token, updated_at, and the last may be
    // left out: [1,"u1","abcdefghijklmnop"] gives a record with the time 0.
    std::optional<SharedRecord> read_array() {
        ++pos_;  // '['
        depth_ = 1;
        SharedRecord record;
        record.updated_at = 0;
        int count = 0;
        skip_space();
        if (!consume(']')) {
            for (;;) {
                skip_space();
                bool ok = false;
                switch (count) {
                    case 0:
                        ok = read_u8(record.v);
                        break;
                    case 1:
                        ok = read_string(&record.user_id, true);
                        break;
                    case 2:
                        ok = read_string(&record.refresh_token, true);
                        break;
                    case 3:
                        ok = read_i64(record.updated_at);
                        break;
                    default:
                        // Unlike an object, an array has no room for unknown values. A comma after
                        // the fourth value also ends here.
                        return std::nullopt;  // more than four values
                }
                if (!ok) return std::nullopt;
                ++count;
                skip_space();
                if (consume(',')) continue;
                if (consume(']')) break;
                return std::nullopt;
            }
        }
        // Catches the empty array as well as one that stops before the token.
        if (count < 3) return std::nullopt;
        if (!valid_record(record)) return std::nullopt;
        return record;
    }

    static int hex_value(char ch) {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        return -1;
    }

    bool read_hex4(unsigned& value) {
        // pos_ never passes the end of the text, so the subtraction cannot wrap round.
        if (text_.size() - pos_ < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hex_value(text_[pos_++]);
            if (digit < 0) return false;
            // Each digit shifts the earlier ones up by four bits: "00e9" gives 0xE9.
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return true;
    }

    // A string at pos_. With decode, escapes are decoded into out and a lone surrogate is an error; without,
    // the string is only checked (an unknown member's value).
    bool read_string(std::string* out, bool decode) {
        if (!consume('"')) return false;
        // Cleared first, so the result holds this string alone.
        if (out != nullptr) out->clear();
        for (;;) {
            if (at_end()) return false;
            const char ch = text_[pos_++];
            if (ch == '"') return true;
            // JSON requires control characters to be escaped. The cast keeps UTF-8 bytes of 0x80
            // and more, negative where char is signed, from being refused here.
            if (static_cast<unsigned char>(ch) < 0x20) return false;
            if (ch != '\\') {
                if (out != nullptr) *out += ch;
                continue;
            }
            if (at_end()) return false;
            const char escape = text_[pos_++];
            char plain = 0;
            switch (escape) {
                case '"':
                    plain = '"';
                    break;
                case '\\':
                    plain = '\\';
                    break;
                case '/':
                    plain = '/';
                    break;
                case 'b':
                    plain = '\b';
                    break;
                case 'f':
                    plain = '\f';
                    break;
                case 'n':
                    plain = '\n';
                    break;
                case 'r':
                    plain = '\r';
                    break;
                case 't':
                    plain = '\t';
                    break;
                case 'u': {
                    unsigned unit = 0;
                    if (!read_hex4(unit)) return false;
                    // When only checking, four hexadecimal digits are enough; surrogates are not
                    // paired up.
                    if (!decode) continue;
                    char32_t code_point = unit;
                    // A low surrogate is valid only straight after a high one, and that case is
                    // read below.
                    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        unsigned low = 0;
                        if (!consume('\\') || !consume('u') || !read_hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return false;
                        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200
                        // = 0x1F600.
                        code_point = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    }
                    if (out != nullptr) platform::append_utf8(*out, code_point);
                    // Goes on with the next character and skips the append of plain below, which
                    // is still 0 here.
                    continue;
                }
                default:
                    return false;
            }
            if (out != nullptr) *out += plain;
        }
    }

    // The integer grammar of JSON; false for a fraction or an exponent. magnitude saturates (overflow set).
    bool read_integer(bool& negative, std::uint64_t& magnitude, bool& overflow) {
        negative = consume('-');
        if (at_end() || peek() < '0' || peek() > '9') return false;
        magnitude = 0;
        overflow = false;
        if (peek() == '0') {
            ++pos_;
            // JSON allows no leading zeros, so "01" is refused.
            if (!at_end() && peek() >= '0' && peek() <= '9') return false;
        } else {
            while (!at_end() && peek() >= '0' && peek() <= '9') {
                const auto digit = static_cast<std::uint64_t>(peek() - '0');
                // Tests before multiplying, as the product would wrap round. The largest value,
                // 18446744073709551615, still passes; with a final 6 it sets overflow. The flag
                // stays set while the remaining digits are consumed.
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
                magnitude = overflow ? magnitude : magnitude * 10 + digit;
                ++pos_;
            }
        }
        // Without fraction or exponent; "-0" is the integer 0 too.
        return at_end() || (peek() != '.' && peek() != 'e' && peek() != 'E');
    }

    // Accepts 0 to 255, and "-0" as 0; 256 and "1.0" are refused. value is left unchanged on
    // failure.
    bool read_u8(std::uint8_t& value) {
        bool negative = false, overflow = false;
        std::uint64_t magnitude = 0;
        if (!read_integer(negative, magnitude, overflow) || (negative && magnitude != 0) || overflow ||
            magnitude > 255)
            return false;
        value = static_cast<std::uint8_t>(magnitude);
        return true;
    }

    bool read_i64(TimeMillis& value) {
        bool negative = false, overflow = false;
        std::uint64_t magnitude = 0;
        if (!read_integer(negative, magnitude, overflow) || overflow) return false;
        // The negative side reaches one further than the positive one, hence the separate bounds
        // below.
        constexpr std::uint64_t max_positive =
            static_cast<std::uint64_t>(std::numeric_limits<TimeMillis>::max());
        if (!negative) {
            if (magnitude > max_positive) return false;
            value = static_cast<TimeMillis>(magnitude);
        } else {
            if (magnitude > max_positive + 1) return false;
            // The smallest value has no positive counterpart, so it is set directly; converting
            // its magnitude and negating it would not fit.
            value = magnitude == max_positive + 1 ? std::numeric_limits<TimeMillis>::min()
                                                  : -static_cast<TimeMillis>(magnitude);
        }
        return true;
    }

    // Checks the full number grammar, fraction and exponent included, without computing a value,
    // so the size of the number does not matter.
    bool skip_number() {
        consume('-');
        if (at_end() || peek() < '0' || peek() > '9') return false;
        if (peek() == '0') {
            // Nothing more is read after a leading zero: in "01" the 1 remains and fails as the
            // caller looks for a comma or a closing bracket.
            ++pos_;
        } else {
            while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
        }
        if (consume('.')) {
            if (at_end() || peek() < '0' || peek() > '9') return false;
            while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            ++pos_;
            if (!consume('+')) consume('-');
            if (at_end() || peek() < '0' || peek() > '9') return false;
            while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
        }
        return true;
    }

    bool skip_literal(std::string_view word) {
        // substr shortens itself at the end of the text, so a cut-off word such as "tru" simply
        // does not match.
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    // Checks one value of any kind and moves past it, calling itself for nested arrays and
    // objects.
    bool skip_value() {
        if (at_end()) return false;
        switch (peek()) {
            case '"':
                return read_string(nullptr, false);
            case 't':
                return skip_literal("true");
            case 'f':
                return skip_literal("false");
            case 'n':
                return skip_literal("null");
            case '[':
            case '{': {
                const char close = peek() == '[' ? ']' : '}';
                const bool object = close == '}';
                // The record itself is level 1, so an unknown member may hold 126 nested arrays;
                // the 127th would bring depth_ to 128 and fails. The limit also bounds the
                // recursion, and with it the stack.
                if (++depth_ >= max_depth + 1) return false;
                ++pos_;
                skip_space();
                if (!consume(close)) {
                    for (;;) {
                        skip_space();
                        if (object) {
                            // Names inside ignored objects are held to the decoding rules, so a
                            // lone surrogate fails here, while in a string value it passes.
                            if (!read_string(nullptr, true)) return false;
                            skip_space();
                            if (!consume(':')) return false;
                            skip_space();
                        }
                        if (!skip_value()) return false;
                        skip_space();
                        if (consume(',')) continue;
                        if (consume(close)) break;
                        return false;
                    }
                }
                // Only the success path steps back; a failure ends the whole parse, so the depth
                // no longer matters then.
                --depth_;
                return true;
            }
            default:
                return skip_number();
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace

// Empty text passes, so callers test the length themselves.
bool is_token_text(std::string_view text) {
    for (const char ch : text) {
        if (!is_alnum(ch) && ch != '+' && ch != '-' && ch != '.' && ch != '/' && ch != '=' && ch != '_' &&
            ch != '~') {
            return false;
        }
    }
    return true;
}

// One to 64 characters: ASCII letters, digits, underscore and hyphen.
bool is_user_id_text(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    for (const char ch : text) {
        if (!is_alnum(ch) && ch != '_' && ch != '-') return false;
    }
    return true;
}

// Returns nullopt instead of a record that parse_shared_record would refuse to read back. The time
// is the current one.
std::optional<SharedRecord> make_shared_record(std::string_view user_id, std::string_view refresh_token) {
    if (!is_user_id_text(user_id)) return std::nullopt;
    if (refresh_token.size() < 16 || refresh_token.size() > 4096 || !is_token_text(refresh_token)) {
        return std::nullopt;
    }
    return SharedRecord{1, std::string(user_id), std::string(refresh_token), now_millis()};
}

std::string shared_record_json(const SharedRecord& record) {
    std::string out;
    // 53 is the fixed text with a one-digit version and the four quotation marks, 20 the longest
    // signed 64-bit number with its sign. The characters allowed in id and token need no escaping,
    // so one allocation is enough.
    out.reserve(53 + record.user_id.size() + record.refresh_token.size() + 20);
    out += "{\"v\":";
    out += std::to_string(record.v);
    out += ",\"user_id\":";
    platform::append_json_string(out, record.user_id);
    out += ",\"refresh_token\":";
    platform::append_json_string(out, record.refresh_token);
    out += ",\"updated_at\":";
    out += std::to_string(record.updated_at);
    out += '}';
    return out;
}

std::optional<SharedRecord> parse_shared_record(std::string_view text) {
    // Checked once for the whole text, since read_string copies bytes above 0x7F without looking
    // at them.
    if (!platform::is_valid_utf8(text)) return std::nullopt;
    return RecordReader(text).read();
}

}  // namespace kavro::signin
