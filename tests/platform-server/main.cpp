// The stand-in platform server: HTTPS on 127.0.0.1 (inside the test sandbox's own network namespace).
//   kavro-platform-server --cert FILE --key FILE --state-dir DIR [--port N]...
// Writes DIR/server-ready once every port is bound.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server_state.h"

int main(int argc, char** argv) {
    std::string cert, key, state_dir;
    std::vector<int> ports;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--cert")
            cert = value;
        else if (name == "--key")
            key = value;
        else if (name == "--state-dir")
            state_dir = value;
        else if (name == "--port")
            ports.push_back(std::atoi(value.c_str()));
        else {
            std::fprintf(stderr, "unknown option %s\n", name.c_str());
            return 2;
        }
    }
    if (cert.empty() || key.empty() || state_dir.empty()) {
        std::fprintf(stderr, "usage: %s --cert FILE --key FILE --state-dir DIR [--port N]...\n", argv[0]);
        return 2;
    }
    if (ports.empty()) ports.push_back(443);

    kavro::testserver::ServerState state(state_dir);
    std::vector<std::unique_ptr<httplib::SSLServer>> servers;
    for (const int port : ports) {
        auto server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        if (!server->is_valid()) {
            std::fprintf(stderr, "cannot load the certificate or key\n");
            return 1;
        }
        kavro::testserver::add_signin_routes(*server, state, port);
        kavro::testserver::add_control_routes(*server, state);
        kavro::testserver::add_panel_routes(*server, state, port);
        if (!server->bind_to_port("127.0.0.1", port)) {
            std::fprintf(stderr, "cannot bind 127.0.0.1:%d\n", port);
            return 1;
        }
        servers.push_back(std::move(server));
    }
    std::ofstream(std::string(state_dir) + "/server-ready") << "ready\n";
    std::vector<std::thread> threads;
    for (auto& server : servers) threads.emplace_back([&server] { server->listen_after_bind(); });
    for (auto& thread : threads) thread.join();
    return 0;
}
