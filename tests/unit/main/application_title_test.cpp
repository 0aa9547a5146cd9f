#include "src/main/application_title.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kavro::app {
namespace {

TEST(ApplicationTitle, IsPersianOnlyForAPersianPrimaryLanguage) {
    EXPECT_EQ(application_title_for(0x0429), "پیگیریِ زمان");
    EXPECT_EQ(application_title_for(0x0029), persian_title);
    EXPECT_EQ(application_title_for(0x0409), "Time Tracking");
    EXPECT_EQ(application_title_for(0x0401), "Time Tracking");
    EXPECT_EQ(application_title_for(0x0407), "Time Tracking");
    EXPECT_EQ(std::string_view{"پیگیریِ زمان"}.find("\u0650"), 12u);  // the kasra after the first word
}

TEST(ApplicationTitle, FollowsTheLocaleAtEachCall) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) ::unsetenv(name);
    ::setenv("LANG", "fa_IR.UTF-8", 1);
    EXPECT_EQ(application_title(), persian_title);
    ::setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_EQ(application_title(), english_title);
}

}  // namespace
}  // namespace kavro::app
