// The self-update: the page hands the shell's new installer over in chunks, then has it started; the program
// ends shortly after, so that the installer can replace its files.
#pragma once

#include <filesystem>

#include "framework/app_handle.h"
#include "framework/page_call.h"
#include "framework/result.h"
#include "platform/process.h"

namespace kavro::update {

framework::CommandResult kavro_update_begin(const framework::PageCall& call);
framework::CommandResult kavro_update_chunk(const framework::PageCall& call);
framework::CommandResult kavro_update_install(const framework::PageCall& call);

// How the installer at path is started, by its name's ending in ASCII lower case: ".exe" and ".msi" through
// the command processor's start with "/S" "/UPDATE" "/R", ".appimage" as itself, anything else through
// xdg-open. Output is discarded and nothing waits for it.
struct InstallerLaunch {
    platform::ProcessSpec process;
    bool runs_itself = false;  // the installer file is the program, and needs its execute bit
};
InstallerLaunch update_installer_launch(const std::filesystem::path& path);

// The exit thread's body: waits 0.9 s, then asks the event loop to end the program with exit code 0; when
// the loop is gone already, ends the process itself with code 0.
void post_install_exit(framework::AppHandle app);

}  // namespace kavro::update
