// The preference store's file: reading it once at start, setting a damaged
// one aside, and saving by atomic replace as a binary property list.
#pragma once

#include <string>

#include "platform/foundation/Dictionary.hpp"

namespace ns::defaultsfile {

struct Loaded {
    Dictionary::Storage values;
    // False when a damaged file could not be set aside: saving would then
    // destroy it, so the store keeps its changes in memory only.
    bool writable = true;
};

// The entries of the preferences file at path. A missing file gives no
// entries. A file that is there but holds no dictionary (damaged, cut short,
// unreadable, not a regular file) is renamed to path.damaged-<UTC time>,
// reported once to the system log and to standard error, and gives no
// entries.
Loaded load(const std::string& path);

// Writes values to path as a binary property list by atomic replace,
// creating the folders on the way; false when that fails.
bool save(const std::string& path, Dictionary::Storage values);

}  // namespace ns::defaultsfile
