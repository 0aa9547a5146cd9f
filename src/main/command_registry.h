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

// Function: as for at_once, run inside the command's own function. For the page there is no difference.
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
