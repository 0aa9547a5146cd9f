// Catalogue installation: the finished download run silently through the command processor, then deleted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/page_call.h"
#include "framework/result.h"
#include "framework/runtime.h"
#include "platform/process.h"
#include "src/downloads/download_slot.h"

namespace kavro::korvan {

inline constexpr std::string_view incomplete_download_text = "incomplete download";

// The exit code as the page gets it: Windows codes are unsigned 32-bit values, given as the signed value of
// the same bits.
std::int32_t install_exit_value(std::uint32_t code);

// The command processor's arguments for the installer at path: a Windows Installer package (".msi" in any
// case) through "msiexec" "/i" path "/qn", anything else as the installer program itself with "/S".
std::vector<std::string> install_arguments(const std::filesystem::path& path);

// Runs the download's installer and waits for it; deletes the file after it ran, unless its path leads to
// another file by then. Answers {"exit": code}, or the operating system's text when the command processor
// could not be started or awaited (the file then stays).
framework::CommandResult korvan_install_task(const downloads::Download& download);

framework::Task<framework::CommandResult> kavro_korvan_install(const framework::PageCall& call);

}  // namespace kavro::korvan
