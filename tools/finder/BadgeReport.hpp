// Printing badged items: a plain tab-separated form for scripts, and a
// readable form for people, coloured when it goes to a terminal.
#pragma once

#include <cstdio>
#include <filesystem>
#include <vector>

#include "tools/finder/BadgeRequests.hpp"

namespace pelloray::finder {

// "<badge or ->\t<path>" per item, in the order given.
void printPlain(std::FILE* out, const std::vector<BadgedItem>& items);

// The folder, then one line per item with its badge and its path below the
// folder.
void printReadable(std::FILE* out, const std::filesystem::path& folder, const std::vector<BadgedItem>& items,
                   bool colour);

}  // namespace pelloray::finder
