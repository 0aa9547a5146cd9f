#include "src/downloads/installer_name.h"

#include <gtest/gtest.h>

#include <string>

namespace kavro::downloads {
namespace {

struct NameCase {
    std::string requested;
    std::string expected;  // the cleaned name, or the failure text
    bool accepted;
};

TEST(InstallerKind, CleansNamesAndChecksTheEnding) {
    const std::string bad = "bad installer name";
    const std::string unsupported = "unsupported installer kind";
    const std::string limit(124, 'a');
    const NameCase cases[] = {
        {"Setup.exe", "Setup.exe", true},
        {"package.msi", "package.msi", true},
        {"App-1.2_x86.AppImage", "App-1.2_x86.AppImage", true},
        {"tool.deb", "tool.deb", true},
        // Only the last part of a path counts, whichever separator it uses.
        {"../../etc/cron.d/evil.exe", "evil.exe", true},
        {"..\\..\\Windows\\System32\\evil.msi", "evil.msi", true},
        {"C:\\Users\\me\\Downloads\\app.appimage", "app.appimage", true},
        {"/absolute/path.deb", "path.deb", true},
        {"folder/", bad, false},
        {"folder\\", bad, false},
        // Blanks, brackets, non-ASCII letters and control bytes vanish.
        {"My Setup (1).exe", "MySetup1.exe", true},
        {std::string("nul\0byte.exe", 12), "nulbyte.exe", true},
        {"%2e%2e%2fup.exe", "2e2e2fup.exe", true},
        {"\u06A9\u0627\u0648\u0631\u0648.exe", unsupported, false},  // cleans to "exe"
        {"r\u00E9sum\u00E9.exe", "rsum.exe", true},
        // Dots at both ends go; a name of dots only is none.
        {"...", bad, false},
        {"", bad, false},
        {"..hidden.exe..", "hidden.exe", true},
        {".exe", unsupported, false},
        {"(((" + limit + ".exe", limit + ".exe", true},  // 128 bytes once cleaned
        {limit + "b.exe", bad, false},                   // 129 bytes
        // The ending ignores case, the name keeps it.
        {"SETUP.EXE", "SETUP.EXE", true},
        {"Setup.Msi", "Setup.Msi", true},
        {"setup.exe.txt", unsupported, false},
        {"setup.exe ", "setup.exe", true},
        {"setup", unsupported, false},
        {"setup.zip", unsupported, false},
    };
    for (const NameCase& c : cases) {
        const auto cleaned = installer_kind(c.requested);
        if (c.accepted) {
            ASSERT_TRUE(cleaned.has_value()) << c.requested << ": " << cleaned.error();
            EXPECT_EQ(*cleaned, c.expected) << c.requested;
            EXPECT_EQ(cleaned->find_first_of("/\\"), std::string::npos) << c.requested;
        } else {
            ASSERT_FALSE(cleaned.has_value()) << c.requested << " gave " << *cleaned;
            EXPECT_EQ(cleaned.error(), c.expected) << c.requested;
        }
    }
}

}  // namespace
}  // namespace kavro::downloads
