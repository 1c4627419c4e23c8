// The walk under the recursive listings and the directory sizes: every entry
// below a folder, at every depth, straight from the system's directory
// reading, so that a tree of a hundred thousand files costs one directory
// read per folder and at most one status query per entry. Each folder is
// opened relative to its parent's descriptor, one name at a time, so the
// walk has no limit of path length or depth and never passes through a link.
#pragma once

#include <dirent.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ns::filetree {

struct Entry {
    // The path from the walked folder, "/"-separated, in the file system's
    // bytes.
    std::string_view relativePath;
    // The entry itself is a folder; a link to a folder is not.
    bool isFolder;
    // The entry's own size (a link's, not its target's); 0 for folders, and
    // unless sizes were asked for.
    std::uint64_t size;
};

enum class Sizes { Skip, Read };

using Visitor = std::function<void(const Entry&)>;

// Visits every entry below the folder open at the descriptor folder (which
// stays the caller's) in pre-order, in the order the system lists each
// folder: a folder's own entry comes first, then everything in it. Links
// inside the tree are visited but not followed. "." and ".." never come,
// hidden entries and names in any bytes do. A folder inside the tree that
// cannot be read, or that is one of its own ancestors (a folder mounted
// inside itself), is visited but its contents are not, so every walk ends.
//
// Answers 0, or the errno of reading folder itself, in which case nothing was
// visited. No more than nine descriptors are open at once, whatever the
// depth.
int walk(int folder, Sizes sizes, const Visitor& visit);
// The walk of the folder at path, a link to a folder followed. Answers 0, or
// the errno of opening or reading it.
int walk(const std::string& path, Sizes sizes, const Visitor& visit);

// Reads folders through one buffer, reused from folder to folder.
class FolderReader {
public:
    // Calls visit(name, type) for every entry of the folder open at the
    // descriptor folder but "." and "..", type being the entry's d_type
    // (DT_UNKNOWN where the file system does not tell), reading on from the
    // descriptor's position. visit answers 0 to go on or an errno to stop
    // with. Answers 0, or the errno that stopped the reading.
    template <class Visit>
    int forEachEntry(int folder, Visit visit) {
        for (;;) {
            const ssize_t count = ::getdents64(folder, buffer_.data(), buffer_.size());
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) return errno;
            if (count == 0) return 0;
            for (ssize_t offset = 0; offset < count;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer_.data() + offset);
                offset += entry->d_reclen;
                const std::string_view name(entry->d_name);
                if (name == "." || name == "..") continue;
                if (const int failure = visit(name, entry->d_type); failure != 0) return failure;
            }
        }
    }

private:
    std::vector<char> buffer_ = std::vector<char>(32 * 1024);
};

}  // namespace ns::filetree
