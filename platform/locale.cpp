#include "platform/locale.h"

#include <cstdlib>
#include <string>

namespace kavro::platform {
namespace {

struct LanguageCode {
    std::string_view code;  // ISO 639 code as locale names spell it
    std::uint16_t primary;  // Windows primary language
};

// Windows primary language numbers of the languages a locale is likely to name.
constexpr LanguageCode language_codes[] = {
    {"af", 0x36}, {"am", 0x5e}, {"ar", 0x01}, {"as", 0x4d},  {"az", 0x2c}, {"be", 0x23}, {"bg", 0x02},
    {"bn", 0x45}, {"bs", 0x1a}, {"ca", 0x03}, {"ckb", 0x92}, {"cs", 0x05}, {"cy", 0x52}, {"da", 0x06},
    {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0a},  {"et", 0x25}, {"eu", 0x2d}, {"fa", 0x29},
    {"fi", 0x0b}, {"fo", 0x38}, {"fr", 0x0c}, {"ga", 0x3c},  {"gl", 0x56}, {"gu", 0x47}, {"he", 0x0d},
    {"hi", 0x39}, {"hr", 0x1a}, {"hu", 0x0e}, {"hy", 0x2b},  {"id", 0x21}, {"is", 0x0f}, {"it", 0x10},
    {"ja", 0x11}, {"ka", 0x37}, {"kk", 0x3f}, {"km", 0x53},  {"kn", 0x4b}, {"ko", 0x12}, {"ky", 0x40},
    {"lt", 0x27}, {"lv", 0x26}, {"mk", 0x2f}, {"ml", 0x4c},  {"mn", 0x50}, {"mr", 0x4e}, {"ms", 0x3e},
    {"nb", 0x14}, {"nl", 0x13}, {"nn", 0x14}, {"no", 0x14},  {"pa", 0x46}, {"pl", 0x15}, {"ps", 0x63},
    {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"sk", 0x1b},  {"sl", 0x24}, {"sq", 0x1c}, {"sr", 0x1a},
    {"sv", 0x1d}, {"ta", 0x49}, {"th", 0x1e}, {"tr", 0x1f},  {"uk", 0x22}, {"ur", 0x20}, {"uz", 0x43},
    {"vi", 0x2a}, {"zh", 0x04},
};

constexpr std::uint16_t sublanguage_default = 0x01;
constexpr std::uint16_t english_united_states = 0x0409;

constexpr std::uint16_t with_default_sublanguage(std::uint16_t primary) {
    return static_cast<std::uint16_t>((sublanguage_default << 10) | primary);
}

}  // namespace

std::uint16_t language_id_from_locale(std::string_view locale_name) {
    // The first entry of a LANGUAGE list, then the language part before territory, codeset or modifier.
    locale_name = locale_name.substr(0, locale_name.find(':'));
    locale_name = locale_name.substr(0, locale_name.find_first_of("_.@-"));
    std::string code;
    for (char c : locale_name) {
        code += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (const auto& known : language_codes) {
        if (known.code == code) return with_default_sublanguage(known.primary);
    }
    return english_united_states;
}

std::uint16_t user_ui_language() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return language_id_from_locale(value);
    }
    return english_united_states;
}

}  // namespace kavro::platform
