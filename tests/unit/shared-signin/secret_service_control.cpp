/*
 * Drives the Secret Service from outside, through dbus-send and process signals. A failed call
 * yields an empty reply, in which the expected text is not found, so locking returns false and the
 * stall guard stays unarmed.
 */
#include "secret_service_control.h"

#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"

namespace kavro::signin::test {

namespace {

std::string dbus_send(std::vector<std::string> arguments) {
    platform::ProcessSpec spec{.program = "dbus-send",
                               .arguments = {"--session", "--print-reply"},
                               .output = platform::OutputMode::capture,
                               .error = platform::OutputMode::capture};
    for (auto& argument : arguments) spec.arguments.push_back(std::move(argument));
    const auto result = platform::run_process(spec);
    if (!result || !result->status.success()) return {};
    return result->output;
}

}  // namespace

bool lock_secret_service() {
    const std::string reply = dbus_send({"--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
                                         "org.freedesktop.Secret.Service.Lock",
                                         "array:objpath:/org/freedesktop/secrets/collection/login"});
    // Lock replies with the objects it has locked, so a call that merely succeeded is not enough:
    // the collection's path must be among them.
    return reply.find("/org/freedesktop/secrets/collection/login") != std::string::npos;
}

StalledSecretService::StalledSecretService() {
    const std::string reply =
        dbus_send({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                   "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.freedesktop.secrets"});
    const auto at = reply.find("uint32");
    if (at == std::string::npos) return;
    // Skips the six characters of the type name, so "uint32 1234" yields 1234.
    std::istringstream number(reply.substr(at + 6));
    pid_t pid = 0;
    // Zero or a negative number would make kill signal a whole group. pid_ is set only after the
    // stop succeeded, so the destructor resumes nothing else.
    if (number >> pid && pid > 0 && ::kill(pid, SIGSTOP) == 0) pid_ = pid;
}

StalledSecretService::~StalledSecretService() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

}  // namespace kavro::signin::test
