// Test pages of the panel (filled in with the end-to-end tests of the program).
#include "server_state.h"

namespace kavro::testserver {

void add_panel_routes(httplib::Server& server, ServerState& state, int port) {
    (void)server;
    (void)state;
    (void)port;
}

}  // namespace kavro::testserver
