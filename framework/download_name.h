// The name a download is offered under in the save dialog. Plain text in and out: no display needed.
#pragma once

#include <string>
#include <string_view>

namespace kavro::framework {

// The longest file name most file systems take, in bytes.
inline constexpr std::size_t longest_file_name = 255;

// The name the engine suggests (from the page's download attribute, the server's Content-Disposition or the
// address), reduced to a plain file name: its last path component (after "/" or "\"), invalid UTF-8 replaced,
// control characters dropped, leading dots and white space dropped (no hidden files, no "." or ".."), and cut
// to longest_file_name bytes on a character boundary. Nothing left: "download".
std::string plain_file_name(std::string_view suggested);

}  // namespace kavro::framework
