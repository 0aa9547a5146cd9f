/*
 * Checks how a POSIX locale name becomes a Windows language identifier, first as a plain mapping
 * and then through the environment variables. Case, territory, encoding and modifier do not change
 * the result in these cases, and unknown or empty names give 0x0409.
 */
#include "platform/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kavro::platform {
namespace {

TEST(LanguageIdFromLocale, MapsTheLanguagePartToAWindowsIdentifier) {
    const struct {
        const char* locale;
        std::uint16_t id;
    } cases[] = {
        {"fa_IR.UTF-8", 0x0429},
        {"fa", 0x0429},
        {"FA_ir", 0x0429},
        {"fa:en", 0x0429},
        {"en_US.UTF-8", 0x0409},
        {"en_GB", 0x0409},
        {"ar", 0x0401},
        {"ar_EG.UTF-8@x", 0x0401},
        {"de_DE", 0x0407},
        {"C", 0x0409},
        {"POSIX", 0x0409},
        {"C.UTF-8", 0x0409},
        {"", 0x0409},
        {"xx_YY", 0x0409},
        {"pt-BR", 0x0416},
        {"zh_CN.GB2312", 0x0404},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(language_id_from_locale(c.locale), c.id) << c.locale;
    }
    // The primary language is the low ten bits of an identifier: 0x0c01 gives 0x01, just as 0x0401
    // does.
    EXPECT_EQ(primary_language(0x0429), primary_persian);
    EXPECT_EQ(primary_language(0x0c01), primary_arabic);
}

TEST(UserUiLanguage, TakesTheFirstNonEmptyOfTheLocaleVariables) {
    ::setenv("LANG", "ar_SA.UTF-8", 1);
    ::setenv("LC_MESSAGES", "", 1);
    ::setenv("LC_ALL", "fa_IR.UTF-8", 1);
    ::setenv("LANGUAGE", "", 1);
    // Empty variables are skipped, so LC_ALL decides here, then LANG once LC_ALL is gone. A filled
    // LANGUAGE goes before both, by its first entry.
    EXPECT_EQ(user_ui_language(), 0x0429);
    ::unsetenv("LC_ALL");
    EXPECT_EQ(user_ui_language(), 0x0401);
    ::setenv("LANGUAGE", "de:fa", 1);
    EXPECT_EQ(user_ui_language(), 0x0407);
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(name);
    EXPECT_EQ(user_ui_language(), 0x0409);
}

}  // namespace
}  // namespace kavro::platform
