// The built-in areas answer exactly the names that the default sets grant, the event commands aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "framework/builtins/builtins.h"
#include "manifest/builtin_commands.h"

namespace kavro::framework {
namespace {

TEST(BuiltinNames, EveryGrantedNameAndNoWithheldOneHasAnEntry) {
    std::set<std::string> granted;
    std::set<std::string> withheld;
    for (const auto& area : manifest::builtin_areas()) {
        if (area.name == "event") continue;  // run beside the gate by the event commands
        for (const auto& command : area.commands) {
            (command.in_default_set ? granted : withheld)
                .insert(manifest::builtin_command_full_name(area.name, command.name));
        }
    }
    const auto names = builtins::builtin_names();
    const std::set<std::string> answered(names.begin(), names.end());
    EXPECT_EQ(answered.size(), names.size()) << "a name is in two entries";
    EXPECT_EQ(answered, granted);
    for (const auto& name : withheld) EXPECT_EQ(answered.count(name), 0u) << name;
}

}  // namespace
}  // namespace kavro::framework
