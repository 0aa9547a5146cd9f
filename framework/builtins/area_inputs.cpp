#include "framework/builtins/area_inputs.h"

#include "framework/arguments.h"
#include "framework/window_title.h"
#include "platform/text.h"

namespace kavro::framework::builtins {

Result<std::string> shown_text(std::string text) {
    if (text.find('\0') != std::string::npos) return std::unexpected(std::string("a text holds a NUL"));
    text = platform::decode_utf8_lossy(text);
    return std::string(window_system_title(text));
}

Result<std::optional<std::string>> optional_page_id(const PageCall& call, std::string_view what) {
    auto id = args::optional_text(call, "id");
    if (!id) return id;
    if (*id && ((*id)->empty() || (*id)->size() > max_id_bytes || (*id)->find('\0') != std::string::npos)) {
        return std::unexpected("a " + std::string(what) + "'s id is 1 to " + std::to_string(max_id_bytes) +
                               " bytes without a NUL");
    }
    return id;
}

Result<std::shared_ptr<ImageResource>> optional_image(const PageCall& call, std::string_view key) {
    auto rid = args::optional_count(call, key);
    if (!rid) return std::unexpected(rid.error());
    if (!*rid) return std::shared_ptr<ImageResource>{};
    return find_resource<ImageResource>(call, **rid, "an image");
}

}  // namespace kavro::framework::builtins
