// Domain to ASCII: UTS #46 ToASCII through ICU with the URL Standard's flags.
//
// ICU reports every UTS #46 error as its own bit, so the checks the URL Standard switches off
// (CheckHyphens, VerifyDnsLength) are dropped by masking their bits; the remaining bits are failures.
// ICU also refuses a label of more than 1,000 code points that needs Punycode (U_INPUT_TOO_LONG_ERROR),
// since Punycode is quadratic in the label's length; such a host fails here although the Standard sets no
// length limit. No DNS name can hold such a label.
#include <memory>

#include <unicode/uidna.h>

#include "platform/url/internal.h"

namespace kavro::url::detail {
namespace {

// Errors that belong to CheckHyphens and VerifyDnsLength, both false for URLs.
constexpr std::uint32_t ignored_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                         UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

struct UidnaCloser {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// A label starting with "xn--" needs the Punycode checks even in an all-ASCII domain.
bool has_ace_label(std::string_view domain) {
    std::size_t start = 0;
    while (start <= domain.size()) {
        const std::size_t dot = domain.find('.', start);
        const std::string_view label =
            domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
            label[2] == '-' && label[3] == '-') {
            return true;
        }
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return false;
}

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UIDNA, UidnaCloser> idna(
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status));
    if (U_FAILURE(status)) return std::nullopt;
    std::string out(domain.size() * 2 + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t length =
            uidna_nameToASCII_UTF8(idna.get(), domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                   static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(length));
            continue;
        }
        if (U_FAILURE(status)) return std::nullopt;
        if ((info.errors & ~ignored_errors) != 0) return std::nullopt;
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
    std::string result;
    if (is_ascii(domain) && !has_ace_label(domain)) {
        // UTS #46 with these flags only lowercases such a domain.
        result.reserve(domain.size());
        for (char c : domain) result.push_back(ascii_lower(c));
    } else {
        auto converted = uts46_to_ascii(domain);
        if (!converted) return std::nullopt;
        result = std::move(*converted);
    }
    if (result.empty()) return std::nullopt;
    for (char c : result) {
        if (is_forbidden_domain_code_point(c)) return std::nullopt;
    }
    return result;
}

}  // namespace kavro::url::detail
