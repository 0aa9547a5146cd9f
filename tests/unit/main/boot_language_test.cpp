#include "src/main/boot_language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kavro::app {
namespace {

const BootLanguageIdentity identity{"Kavro-time-marvo", "io.kavro.desktop.time-marvo", std::nullopt};

TEST(BootLanguage, ReadsTheKeyOfTheIdentifiersSecondPart) {
    EXPECT_EQ(publisher_names(identity), std::vector<std::string>{"kavro"});
    EXPECT_EQ(installer_registry_key("kavro", "Kavro-time-marvo"), "HKCU\\Software\\kavro\\Kavro-time-marvo");
    EXPECT_EQ(publisher_names({"P", "nodots", "Maker"}), std::vector<std::string>{"Maker"});
    EXPECT_EQ(publisher_names({"P", "a.b", "Maker"}), (std::vector<std::string>{"Maker", "b"}));
}

TEST(BootLanguage, ReadsOnlyAStrictUnsignedDecimalLastWord) {
    const struct {
        const char* output;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"\r\nHKEY\r\n    Installer Language    REG_SZ    1065\r\n\r\n", 1065},
        {"1033", 1033},
        {"+1025", 1025},
        {"x\xC2\xA0"
         "1031\xE3\x80\x80",
         1031},  // Unicode white space around the word
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"0x429", std::nullopt},
        {"-1065", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"++1", std::nullopt},
        {"10a5", std::nullopt},
        {"1065\xFF", std::nullopt},
        {"", std::nullopt},
        {" \t\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(installer_language_value(c.output), c.value) << c.output;
    }
}

TEST(BootLanguage, MapsThePrimaryLanguage) {
    EXPECT_EQ(boot_language_for(1065), "fa");
    EXPECT_EQ(boot_language_for(1033), "en");
    EXPECT_EQ(boot_language_for(2057), "en");
    EXPECT_EQ(boot_language_for(1025), "ar");
    EXPECT_EQ(boot_language_for(1031), "");
    EXPECT_EQ(boot_language_for(0), "");
}

TEST(BootLanguage, StopsAtTheFirstNumberAndSkipsUnreadableAnswers) {
    std::vector<std::string> keys;
    const BootLanguageIdentity two{"Prod", "io.second.x", "first"};
    const auto answers = [&](std::optional<std::string> first, std::optional<std::string> second) {
        return [&keys, first, second](std::span<const std::string> args) {
            keys.push_back(args[1]);
            EXPECT_EQ(args.size(), 4u);
            EXPECT_EQ(args[0], "query");
            EXPECT_EQ(args[2], "/v");
            EXPECT_EQ(args[3], "Installer Language");
            return keys.size() == 1 ? first : second;
        };
    };
    EXPECT_EQ(boot_language(two, answers("1031", "1065")), "");
    EXPECT_EQ(keys, std::vector<std::string>{"HKCU\\Software\\first\\Prod"});
    keys.clear();
    EXPECT_EQ(boot_language(two, answers(std::nullopt, "1065")), "fa");
    EXPECT_EQ(keys,
              (std::vector<std::string>{"HKCU\\Software\\first\\Prod", "HKCU\\Software\\second\\Prod"}));
    keys.clear();
    EXPECT_EQ(boot_language(two, answers("0x429", "garbage")), "");
    EXPECT_EQ(keys.size(), 2u);
}

// Runs the stand-in reg of tests/fixtures/bin over a registry file of its own.
class BootLanguageWithReg : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("kavro-boot-language-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (std::string{KAVRO_FIXTURES_BIN} + ":" + (path ? path : "/usr/bin:/bin")).c_str(),
                 1);
        ::setenv("KAVRO_TEST_REGISTRY", (folder_ / "registry").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void store(const std::string& type, const std::string& data) {
        std::ofstream{folder_ / "registry"} << "HKCU\\Software\\kavro\\Kavro-time-marvo\tInstaller Language\t"
                                            << type << '\t' << data << '\n';
    }

    std::filesystem::path folder_;
};

TEST_F(BootLanguageWithReg, GivesTheLanguageOfTheStoredValue) {
    const struct {
        const char* type;
        const char* data;
        const char* language;
    } cases[] = {
        {"REG_SZ", "1065", "fa"}, {"REG_SZ", "1033", "en"},   {"REG_SZ", "1025", "ar"},
        {"REG_SZ", "1031", ""},   {"REG_DWORD", "0x429", ""},
    };
    for (const auto& c : cases) {
        store(c.type, c.data);
        EXPECT_EQ(boot_language(identity), c.language) << c.type << ' ' << c.data;
    }
}

TEST_F(BootLanguageWithReg, IsEmptyWhenTheValueIsMissingOrRegIsAbsent) {
    EXPECT_EQ(boot_language(identity), "");  // no registry file: reg fails as for a missing key
    ::setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(boot_language(identity), "");
}

}  // namespace
}  // namespace kavro::app
