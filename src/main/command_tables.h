// Every page command of the program: the joined tables of the feature folders, indexed by name.
#pragma once

#include <algorithm>

#include "manifest/permissions.h"
#include "src/korvan/commands.h"
#include "src/main/command_registry.h"
#include "src/main/gate_commands.h"
#include "src/remote/commands.h"
#include "src/signin/commands.h"
#include "src/speech/commands.h"
#include "src/update/commands.h"
#include "src/window/commands.h"

namespace kavro::app {

inline constexpr auto program_commands =
    join_tables(gate_commands, window_commands, speech_commands, signin_commands, korvan_commands,
                update_commands, remote_commands);

inline constexpr auto program_command_index = index_commands(program_commands);

namespace detail {

constexpr bool names_are_own_handled_commands() {
    for (const auto& entry : program_commands) {
        const auto& own = manifest::own_command_names;
        const auto& unhandled = manifest::unhandled_own_command_names;
        if (std::find(own.begin(), own.end(), entry.name) == own.end()) return false;
        if (std::find(unhandled.begin(), unhandled.end(), entry.name) != unhandled.end()) return false;
    }
    return true;
}

constexpr bool names_are_unique() {
    for (std::size_t i = 0; i < program_commands.size(); ++i) {
        for (std::size_t j = i + 1; j < program_commands.size(); ++j) {
            if (program_commands[i].name == program_commands[j].name) return false;
        }
    }
    return true;
}

}  // namespace detail

// The permission table names every command a page may call; the dispatch handles all of them but the three
// it leaves unhandled, and nothing else.
static_assert(detail::names_are_own_handled_commands(),
              "every registered command is an own command of the permission table, and not an unhandled one");
static_assert(detail::names_are_unique(), "every command is registered once");
static_assert(program_commands.size() <=
              manifest::own_command_names.size() - manifest::unhandled_own_command_names.size());

}  // namespace kavro::app
