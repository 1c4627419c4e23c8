// The absolute form of a path given on the command line, as the extension
// is asked about it: relative to the current folder, without "." and empty
// components. ".." is kept, as only the file system knows where it leads
// past a symbolic link.
#pragma once

#include <string>

namespace pelloray::finder {

std::string absolutePath(const std::string& path);

}  // namespace pelloray::finder
