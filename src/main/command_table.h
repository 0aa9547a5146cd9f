// The 27 page command names the program answers, matched by length and then byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavro::app {

// In the order the names are compared: by length, then as listed within one length.
enum class Command : std::uint8_t {
    tts_stop,
    tts_speak,
    tts_available,
    kavro_rd_info,
    kavro_rd_start,
    kavro_gate_open,
    kavro_gate_show,
    kavro_app_ready,
    kavro_window_ctl,
    kavro_open_window,
    kavro_signin_mint,
    kavro_update_begin,
    kavro_update_chunk,
    kavro_korvan_begin,
    kavro_korvan_chunk,
    kavro_signin_share,
    kavro_signin_state,
    kavro_korvan_cancel,
    kavro_korvan_launch,
    kavro_signin_forget,
    kavro_update_install,
    kavro_korvan_install,
    kavro_open_app_window,
    kavro_rd_new_password,
    kavro_rd_set_password,
    kavro_korvan_installed,
    kavro_signin_forget_here,
};

// No trimming, no case folding, no prefixes: a switch on the length and a few fixed-width comparisons,
// without allocating.
constexpr std::optional<Command> match_command(std::string_view name) noexcept {
    using enum Command;
    switch (name.size()) {
        case 8:
            if (name == "tts_stop") return tts_stop;
            break;
        case 9:
            if (name == "tts_speak") return tts_speak;
            break;
        case 13:
            if (name == "tts_available") return tts_available;
            if (name == "kavro_rd_info") return kavro_rd_info;
            break;
        case 14:
            if (name == "kavro_rd_start") return kavro_rd_start;
            break;
        case 15:
            if (name == "kavro_gate_open") return kavro_gate_open;
            if (name == "kavro_gate_show") return kavro_gate_show;
            if (name == "kavro_app_ready") return kavro_app_ready;
            break;
        case 16:
            if (name == "kavro_window_ctl") return kavro_window_ctl;
            break;
        case 17:
            if (name == "kavro_open_window") return kavro_open_window;
            if (name == "kavro_signin_mint") return kavro_signin_mint;
            break;
        case 18:
            if (name == "kavro_update_begin") return kavro_update_begin;
            if (name == "kavro_update_chunk") return kavro_update_chunk;
            if (name == "kavro_korvan_begin") return kavro_korvan_begin;
            if (name == "kavro_korvan_chunk") return kavro_korvan_chunk;
            if (name == "kavro_signin_share") return kavro_signin_share;
            if (name == "kavro_signin_state") return kavro_signin_state;
            break;
        case 19:
            if (name == "kavro_korvan_cancel") return kavro_korvan_cancel;
            if (name == "kavro_korvan_launch") return kavro_korvan_launch;
            if (name == "kavro_signin_forget") return kavro_signin_forget;
            break;
        case 20:
            if (name == "kavro_update_install") return kavro_update_install;
            if (name == "kavro_korvan_install") return kavro_korvan_install;
            break;
        case 21:
            if (name == "kavro_open_app_window") return kavro_open_app_window;
            if (name == "kavro_rd_new_password") return kavro_rd_new_password;
            if (name == "kavro_rd_set_password") return kavro_rd_set_password;
            break;
        case 22:
            if (name == "kavro_korvan_installed") return kavro_korvan_installed;
            break;
        case 24:
            if (name == "kavro_signin_forget_here") return kavro_signin_forget_here;
            break;
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace kavro::app
