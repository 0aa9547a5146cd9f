// A page command as its feature registers it: its name, how it runs and its function. Each feature folder
// exports one table of these; src/main/command_tables.h joins them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/page_call.h"
#include "src/main/command_runs.h"

namespace kavro::app {

// How a command runs, and on which thread.
// - at_once and call: on the event-loop thread, inside the dispatch, one call at a time; every window waits
//   until the answer is out. The dispatch runs the two alike; they stay apart so that each entry states the
//   mode its command is declared with (kavro_gate_open at once, its other name kavro_gate_show as a call).
// - task: on a worker thread of the runtime; the dispatch returns at once and the task answers when it ends.
// Commands that wait on the event-loop thread: the speech commands, for `which` and `spd-say -C` (no time
// limit); kavro_signin_state, for the credential store (at most a second); the download begins and chunks,
// for the file system and the download folder's lock (at most 250 ms); kavro_korvan_cancel, for the delete.
// The others wait for nothing; a program they start is not waited for. Tasks that block:
// kavro_korvan_install, kavro_korvan_installed and the sign-in tasks hand their blocking work to the
// runtime's blocking pool (app::run_blocking_work); the remote-desktop tasks wait for their process on their
// own worker; the window tasks wait for their window operations, which run on the event-loop thread.
enum class RunMode : std::uint8_t { at_once, call, task };

// Takes the whole call and answers it once; returns true.
using CommandRun = bool (*)(framework::PageCall&);

struct CommandEntry {
    std::string_view name;
    RunMode mode;
    CommandRun run;
    // The member of the arguments that holds base64 bytes, which the framework may hand over decoded
    // (framework::Base64Members); empty for none.
    std::string_view base64_member{};
};

// The entry, with `member` of its arguments taken as base64 bytes.
constexpr CommandEntry with_base64_member(CommandEntry entry, std::string_view member) {
    entry.base64_member = member;
    return entry;
}

// Function: framework::CommandResult(const framework::PageCall&), answered before the dispatch returns.
template <auto Function>
constexpr CommandEntry at_once(std::string_view name) {
    return {name, RunMode::at_once, [](framework::PageCall& call) { return run_at_once(call, Function); }};
}

// Function: as for at_once, and run the same way.
template <auto Function>
constexpr CommandEntry as_call(std::string_view name) {
    return {name, RunMode::call, [](framework::PageCall& call) { return run_as_call(call, Function); }};
}

// Function: framework::Task<framework::CommandResult>(const framework::PageCall&), started on the worker
// pool.
template <auto Function>
constexpr CommandEntry as_task(std::string_view name) {
    return {name, RunMode::task, [](framework::PageCall& call) { return run_as_task(call, Function); }};
}

template <std::size_t... Sizes>
constexpr auto join_tables(const std::array<CommandEntry, Sizes>&... tables) {
    std::array<CommandEntry, (Sizes + ... + 0)> joined{};
    std::size_t next = 0;
    ((std::copy(tables.begin(), tables.end(), joined.begin() + static_cast<std::ptrdiff_t>(next)),
      next += Sizes),
     ...);
    return joined;
}

// The joined names, grouped by length: a lookup compares only the names of the called name's length, byte for
// byte, with no hashing and no allocation.
inline constexpr std::size_t longest_command_name = 32;

template <std::size_t N>
struct CommandIndex {
    std::array<CommandEntry, N> entries{};                                 // by length, then by name
    std::array<std::uint8_t, longest_command_name + 2> first_of_length{};  // entries [first[n], first[n + 1])

    constexpr const CommandEntry* find(std::string_view name) const noexcept {
        if (name.size() > longest_command_name) return nullptr;
        for (std::size_t i = first_of_length[name.size()]; i < first_of_length[name.size() + 1]; ++i) {
            if (entries[i].name == name) return &entries[i];
        }
        return nullptr;
    }
};

template <std::size_t N>
constexpr CommandIndex<N> index_commands(std::array<CommandEntry, N> entries) {
    static_assert(N < 256);
    std::sort(entries.begin(), entries.end(), [](const CommandEntry& a, const CommandEntry& b) {
        return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
    });
    CommandIndex<N> index{entries, {}};
    std::size_t next = 0;
    for (std::size_t length = 0; length <= longest_command_name + 1; ++length) {
        while (next < N && entries[next].name.size() < length) ++next;
        index.first_of_length[length] = static_cast<std::uint8_t>(next);
    }
    return index;
}

}  // namespace kavro::app
