// Prints the page bridge script exactly as the program injects it, for the script's node tests.
#include <cstdio>

#include "src/bridge/page_bridge_script.h"

int main() {
    const auto script = kavro::bridge::page_bridge_script();
    return std::fwrite(script.data(), 1, script.size(), stdout) == script.size() ? 0 : 1;
}
