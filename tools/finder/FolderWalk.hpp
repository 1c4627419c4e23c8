// What a file browser shows of a folder, one entry at a time: every entry
// in it and, below it, in every sub-folder that is not itself a bundle (a
// name ending in ".app"), in the byte order of their whole paths (the order
// of `find | LC_ALL=C sort`). Only the folders on the way to the current
// entry are held, each as its sorted names, so memory follows the largest
// folder, not the size of the tree.
//
// Symbolic links are listed but never followed into, so a link back up the
// tree cannot make the walk endless. Each entry's type comes from the
// folder's own listing; an entry is examined again only on a file system
// whose listing gives no types.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelloray::finder {

// folder followed by "/" and relativePath, with one "/" between them
// whatever folder ends with ("folder/" and "folder" show the same paths).
std::string joinedPath(std::string_view folder, std::string_view relativePath);

struct WalkedItem {
    std::string relativePath;  // below the walked folder, without a leading "/"
    bool isFolder = false;     // a folder itself, not a link to one
    bool isBundle = false;     // a folder whose name ends in ".app"
};

class FolderWalk {
public:
    // folder is read as given (relative to the current folder if it is
    // relative); hidden entries (names beginning with ".") are left out
    // unless includeHidden.
    FolderWalk(std::string folder, bool includeHidden);

    // The next entry; absent after the last.
    std::optional<WalkedItem> next();
    // The folders and entries that could not be read since the last call,
    // each "<path>: <reason>".
    std::vector<std::string> takeProblems();

private:
    struct Step {
        std::string key;  // the name, or the name and "/" for the folder's own entries
        bool isFolder = false;
        bool isBundle = false;
        bool descend = false;
    };
    struct Frame {
        std::string relativePath;  // of the folder, "" for the walked folder itself
        std::vector<Step> steps;
        std::size_t next = 0;
    };

    // Reads the folder at relativePath into a frame on the stack.
    void enter(const std::string& relativePath);

    std::string folder_;
    bool includeHidden_;
    std::vector<Frame> stack_;
    std::vector<std::string> problems_;
};

}  // namespace pelloray::finder
