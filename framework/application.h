// The application: the GTK event loop with its windows, page calls and managed state.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "framework/app_handle.h"
#include "framework/page_call.h"
#include "framework/result.h"
#include "manifest/application_context.h"

namespace kavro::framework {

// Takes a page call that the gate allowed and the built-in commands did not take. Returns true when it took
// the call (it then answers it); false leaves the call to the framework, which answers "Command {name} not
// found".
using CommandHandler = std::function<bool(PageCall&)>;

// The member of a command's arguments that holds base64 bytes, which the framework may decode on arrival into
// the call's `decoded_base64`; empty for a command without one. The command then reads its bytes from there
// when present, and the member's text from the payload otherwise.
using Base64Members = std::function<std::string_view(std::string_view command)>;

// Runs once on the event-loop thread when the loop is ready, before any window exists. A failure ends the
// run.
using SetupHook = std::function<Status(AppHandle)>;

class Application {
  public:
    Application(manifest::ApplicationContext context, CommandHandler handler, SetupHook setup,
                Base64Members base64_members = {});
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    ~Application();

    AppHandle handle() const;

    // Runs the event loop on the calling thread, which must be the first thread. Returns the exit code, or
    // the failure of starting the shell or of the setup hook ("setup failed: ...").
    Result<int> run();

  private:
    std::shared_ptr<detail::AppCore> core_;
};

}  // namespace kavro::framework
