// The installer-name cleaner on any name: a name it gives keeps the rules (1 to 128 bytes of A-Z a-z 0-9
// - . _, no dot at either end, one of the four endings) and comes back unchanged when cleaned again.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/downloads/installer_name.h"

namespace {

bool ends_with_kind(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) {
        return static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    });
    constexpr std::array<std::string_view, 4> endings{".exe", ".msi", ".appimage", ".deb"};
    return std::any_of(endings.begin(), endings.end(),
                       [&](std::string_view end) { return name.ends_with(end); });
}

bool allowed(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
           ch == '.' || ch == '_';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro::downloads;
    const auto name = installer_kind(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!name) {
        if (name.error() != bad_installer_name_text && name.error() != unsupported_installer_kind_text)
            std::abort();
        return 0;
    }
    if (name->empty() || name->size() > 128 || name->front() == '.' || name->back() == '.' ||
        !std::all_of(name->begin(), name->end(), allowed) || !ends_with_kind(*name)) {
        std::abort();
    }
    const auto again = installer_kind(*name);
    if (!again || *again != *name) std::abort();
    return 0;
}
