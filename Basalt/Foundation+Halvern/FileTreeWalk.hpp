// The walk under the recursive listings and the directory sizes: every entry
// below a folder, at every depth, straight from the system's directory
// reading, so that a tree of a hundred thousand files costs one directory
// read per folder and at most one status query per entry.
//
// Internal to the file extensions; not part of the public header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace basalt::filetree {

struct Entry {
    // The path from the walked folder, "/"-separated, in UTF-8.
    std::string_view relativePath;
    // The entry itself is a folder; a link to a folder is not.
    bool isFolder;
    // The entry's own size (a link's, not its target's); 0 for folders, and
    // unless sizes were asked for.
    std::uint64_t size;
};

enum class Sizes { Skip, Read };

// Visits every entry below folder in pre-order, in the order the system
// lists each folder: a folder's own entry comes first, then everything in
// it. The walked folder itself may be a link to a folder; links inside the
// tree are visited but not followed. "." and ".." never come, hidden entries
// do; names that are not UTF-8 are left out with all they hold, as no path
// text could name them. A folder inside the tree that cannot be read, or that
// is one of its own ancestors (a folder mounted inside itself), is visited
// but its contents are not, so every walk ends.
//
// Answers false, visiting nothing, when folder itself cannot be listed.
// Two descriptors are open at any time, whatever the depth of the tree.
bool walk(const std::string& folder, Sizes sizes, const std::function<void(const Entry&)>& visit);

}  // namespace basalt::filetree
