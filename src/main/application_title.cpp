#include "src/main/application_title.h"

#include "platform/locale.h"

namespace kavro::app {

std::string application_title_for(std::uint16_t language_id) {
    const bool persian = platform::primary_language(language_id) == platform::primary_persian;
    return std::string{persian ? persian_title : english_title};
}

std::string application_title() {
    return application_title_for(platform::user_ui_language());
}

}  // namespace kavro::app
