// Running a real application with webviews in a test, and loopback ports for navigations that fail.
#pragma once

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "framework/application.h"
#include "framework/page_api_script.h"
#include "manifest/application_context.h"

namespace kavro::framework {

// Runs an application until a test calls finish(); a stuck test ends the run with code 99 instead of hanging.
class AppRun {
  public:
    using Handler = std::function<bool(PageCall&, AppRun&)>;
    using Setup = std::function<Status(AppHandle, AppRun&)>;

    int run(Setup setup, Handler handler) {
        auto context = manifest::build_application_context({}, {kavro::framework::page_api_script()});
        EXPECT_TRUE(context.has_value());
        if (!context) return -1;
        Application app(
            std::move(*context), [this, handler](PageCall& call) { return handler(call, *this); },
            [this, setup](AppHandle handle) {
                app_.emplace(handle);
                return setup(handle, *this);
            },
            base64_members);
        std::thread watchdog([this] {
            std::unique_lock lock(mutex_);
            if (!finished_.wait_for(lock, std::chrono::seconds(90), [this] { return done_; }) && app_) {
                app_->request_exit(99);
            }
        });
        auto code = app.run();
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        finished_.notify_all();
        watchdog.join();
        for (auto& thread : threads_) thread.join();
        EXPECT_TRUE(code.has_value()) << code.error();
        return code.value_or(-1);
    }

    // Given to the application as its commands' base64 members.
    Base64Members base64_members;

    void finish() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        finished_.notify_all();
        app_->request_exit(0);
    }

    // Threads started by handlers, joined when the run ends.
    template <class Body>
    void start_thread(Body body) {
        threads_.emplace_back(std::move(body));
    }

  private:
    std::optional<AppHandle> app_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::vector<std::thread> threads_;
};

// A loopback port with nothing listening on it.
inline int closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// A socket listening on a free loopback port; `port` is set to that port.
inline int listen_on_loopback(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd, 16);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// A loopback port that takes connections and never answers on them, while the object lives.
class SilentPort {
  public:
    SilentPort() : fd_(listen_on_loopback(port_)) {}
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    ~SilentPort() { close(fd_); }
    int port() const { return port_; }

  private:
    int port_ = 0;
    int fd_;
};

}  // namespace kavro::framework
