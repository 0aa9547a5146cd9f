/*
 * Pins down where the shared sign-in folder lies, how the signed-out marker inside it is parsed
 * and stored, and when the feature is switched off. The folder's path comes from environment
 * variables and a hash of the home directory, so tests set those variables for a scope and compare
 * exact paths. The marker tests go from plain text to the file, which needs a prepared folder
 * before it can be written. Links and folders of other users are planted to show that they are
 * turned down.
 */
#include "kavro/signin/folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "kavro/signin/operations.h"
#include "platform/files.h"
#include "test_env.h"

namespace kavro::signin {
namespace {

namespace fs = std::filesystem;

// An unset, empty or non-UTF-8 home all end in the same name, so a folder can be named whatever
// the home is; the byte 0xFF never occurs in UTF-8.
TEST(SigninFolder, NameHashesHome) {
    EXPECT_EQ(shared_signin_dir_name(std::nullopt), "kavro-signin-84222325");
    EXPECT_EQ(shared_signin_dir_name(""), "kavro-signin-84222325");
    EXPECT_EQ(shared_signin_dir_name("\xFF/home"), "kavro-signin-84222325");
    EXPECT_EQ(shared_signin_dir_name("abc"), "kavro-signin-0541574b");
}

TEST(SigninFolder, ResolvesFromTheEnvironment) {
    struct Case {
        std::optional<std::string> signin_dir, runtime_dir, tmpdir, home;
        std::string expected;
    };
    // KAVRO_SIGNIN_DIR is taken as it stands, without the hashed name. After it come
    // XDG_RUNTIME_DIR, TMPDIR and /tmp, each with the name added, and an empty variable counts as
    // unset. The last home is a cut-off UTF-8 sequence and so gets the fallback name.
    const Case cases[] = {
        {"/x/y", "/run/user/5", std::nullopt, "abc", "/x/y"},
        {"", "/run/user/5", std::nullopt, "abc", "/run/user/5/kavro-signin-0541574b"},
        {std::nullopt, "", "/var/t", "abc", "/var/t/kavro-signin-0541574b"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "/tmp/kavro-signin-84222325"},
        {std::nullopt, std::nullopt, "", "", "/tmp/kavro-signin-84222325"},
        {std::nullopt, "/run/user/5", std::nullopt, "\xC3", "/run/user/5/kavro-signin-84222325"},
    };
    for (const Case& c : cases) {
        // All four are set on every turn, including those a case leaves out, so that the values of
        // the machine running the test cannot decide the path.
        ScopedEnv signin("KAVRO_SIGNIN_DIR", c.signin_dir);
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime_dir);
        ScopedEnv tmpdir("TMPDIR", c.tmpdir);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(shared_signin_dir(), fs::path(c.expected));
    }
}

TEST(SigninFolder, MarkerParsing) {
    struct Case {
        std::string text;
        std::optional<long long> value;
    };
    // Blanks at either end are dropped, Unicode ones too, and then one sign and decimal digits may
    // follow. A value one past either 64-bit end is no value rather than a clamped one. The
    // ideographic space and the 7 are separate literals because the 7 would otherwise be read as
    // part of the hex escape.
    const Case cases[] = {
        {" 42\n", 42},
        {"+42", 42},
        {"-42", -42},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"4 2", std::nullopt},
        {"1.5", std::nullopt},
        {"4_2", std::nullopt},
        {"+-4", std::nullopt},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", INT64_MIN},
        {"\xE3\x80\x80"
         "7\xC2\xA0",
         7},  // ideographic space, no-break space
        {"7\xFF", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_marker_text(c.text), c.value) << c.text;
}

TEST(SigninFolder, MarkerFileReadAndWrite) {
    TempFolder temp;
    const fs::path folder = temp.path() / "signin";
    // Zero stands for no marker, so a reader needs no separate error for a missing folder, a
    // missing file or unreadable text.
    EXPECT_EQ(read_signed_out_at(folder), 0);  // no folder
    ASSERT_TRUE(prepare_signin_dir(folder));
    EXPECT_EQ(read_signed_out_at(folder), 0);  // no file
    ASSERT_TRUE(write_signed_out_at(folder, 1234));
    EXPECT_EQ(*platform::read_small_file(folder / "signed-out-at"), "1234");
    EXPECT_EQ(read_signed_out_at(folder), 1234);
    ASSERT_TRUE(write_signed_out_at(folder, -7));
    EXPECT_EQ(read_signed_out_at(folder), -7);
    ASSERT_TRUE(platform::write_small_file(folder / "signed-out-at", ""));
    EXPECT_EQ(read_signed_out_at(folder), 0);

    // A link in place of the marker is neither read nor written through.
    fs::remove(folder / "signed-out-at");
    ASSERT_TRUE(platform::write_small_file(temp.path() / "elsewhere", "99"));
    fs::create_symlink(temp.path() / "elsewhere", folder / "signed-out-at");
    EXPECT_EQ(read_signed_out_at(folder), 0);
    // The write has to fail, not replace the link or follow it; the 99 checked next shows that the
    // target was left alone.
    EXPECT_FALSE(write_signed_out_at(folder, 5));
    EXPECT_EQ(*platform::read_small_file(temp.path() / "elsewhere"), "99");
}

TEST(SigninFolder, FolderUnderSharedTempIsPrivate) {
    TempFolder temp;
    // Makes the test's own folder the shared temporary directory, so the paths below lie directly
    // under it.
    ScopedEnv tmpdir("TMPDIR", temp.path().string());
    const fs::path folder = temp.path() / "kavro-signin-0541574b";
    ASSERT_TRUE(prepare_signin_dir(folder));
    struct stat info {};
    // lstat looks at the entry itself, so a link could not pass with its target's mode.
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    // The mask drops the file type bits; what is left must give access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Someone else's link in its place: not used, not followed.
    const fs::path planted = temp.path() / "kavro-signin-84222325";
    fs::create_directory(temp.path() / "theirs");
    fs::create_directory_symlink(temp.path() / "theirs", planted);
    std::string error;
    // The link does point to a directory, yet it is reported as not being one, because the entry
    // itself is what counts.
    EXPECT_FALSE(prepare_signin_dir(planted, &error));
    EXPECT_EQ(error, "Not a directory (os error 20)");
    // 77 is a valid marker, so reading 0 through the link proves that it was not followed.
    ASSERT_TRUE(platform::write_small_file(temp.path() / "theirs" / "signed-out-at", "77"));
    EXPECT_EQ(read_signed_out_at(planted), 0);
    EXPECT_FALSE(write_signed_out_at(planted, 5));

    // Only root can give a folder to another user, so under other accounts this part does not run.
    if (geteuid() == 0) {
        const fs::path foreign = temp.path() / "kavro-signin-foreign";
        fs::create_directory(foreign);
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(prepare_signin_dir(foreign));
    }
}

TEST(SigninFolder, ClockIsMilliseconds) {
    const TimeMillis now = now_millis();
    // The bounds also catch a wrong unit: seconds would fall far below them and microseconds far
    // above.
    EXPECT_GT(now, 1700000000000);  // after 2023
    EXPECT_LT(now, 4102444800000);  // before 2100
}

TEST(SharedSigninSwitch, OnlyZeroTurnsItOff) {
    struct Case {
        std::optional<std::string> value;
        bool enabled;
    };
    // Only the ends are trimmed and the rest must be exactly "0", so "0 0", "00" and words such as
    // "false" leave sharing on, as do an unset variable and bytes that are not UTF-8.
    const Case cases[] = {
        {std::nullopt, true},
        {"", true},
        {"00", true},
        {"false", true},
        {"no", true},
        {"0", false},
        {" 0 ", false},
        {"\t0\n", false},
        {"\xE3\x80\x80"
         "0",
         false},
        {"0 0", true},
        {"\xFF", true},
    };
    for (const Case& c : cases) {
        ScopedEnv value("KAVRO_SHARED_SIGNIN", c.value);
        EXPECT_EQ(shared_signin_enabled(), c.enabled) << c.value.value_or("(unset)");
    }
}

}  // namespace
}  // namespace kavro::signin
