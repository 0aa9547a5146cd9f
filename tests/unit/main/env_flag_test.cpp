#include "src/main/env_flag.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kavro::app {
namespace {

TEST(EnsureEnvFlag, SetsOnlyAnAbsentVariable) {
    ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "0", 1);
    ::unsetenv("WEBKIT_DISABLE_COMPOSITING_MODE");
    ::setenv("KAVRO_TEST_EMPTY_FLAG", "", 1);
    for (const char* name :
         {"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE", "KAVRO_TEST_EMPTY_FLAG"}) {
        ensure_env_flag(name);
    }
    EXPECT_EQ(std::string{std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER")}, "0");
    EXPECT_EQ(std::string{std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE")}, "1");
    EXPECT_EQ(std::string{std::getenv("KAVRO_TEST_EMPTY_FLAG")}, "");
}

}  // namespace
}  // namespace kavro::app
