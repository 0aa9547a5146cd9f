#include "src/remote/commands.h"

#include <string>

#include "framework/arguments.h"
#include "src/remote/engine_operations.h"
#include "src/remote/remote_build.h"

namespace kavro::remote {

namespace {

framework::CommandResult not_remote_desktop() {
    return std::unexpected(std::string(not_remote_desktop_text));
}

}  // namespace

framework::Task<framework::CommandResult> kavro_rd_start(const framework::PageCall&) {
    if (!is_remote_desktop_build()) co_return not_remote_desktop();
    co_return start_engine_service(engine_search_from_environment());
}

framework::Task<framework::CommandResult> kavro_rd_set_password(const framework::PageCall& call) {
    auto password = framework::args::text(call, "password");
    if (!password) co_return std::unexpected(std::move(password.error()));
    if (!is_remote_desktop_build()) co_return not_remote_desktop();
    co_return set_engine_password(engine_search_from_environment(), *password);
}

framework::Task<framework::CommandResult> kavro_rd_new_password(const framework::PageCall&) {
    if (!is_remote_desktop_build()) co_return not_remote_desktop();
    co_return make_new_engine_password(engine_search_from_environment());
}

framework::Task<framework::CommandResult> kavro_rd_info(const framework::PageCall&) {
    if (!is_remote_desktop_build()) co_return not_remote_desktop();
    co_return read_engine_info(engine_search_from_environment());
}

}  // namespace kavro::remote
