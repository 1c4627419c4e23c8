// The tree walk over openat, getdents64 and fstatat. A folder's entries are
// read whole when the walk enters it, so afterwards its descriptor serves
// only to open its subfolders: the innermost few folders on the way down
// keep theirs, and an outer one whose descriptor was closed is opened again
// through ".." of its child when the walk climbs back to it, and kept only
// if it is still the same folder.
#include "platform/foundation/FileTreeWalk.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <utility>

#include "platform/foundation/FileDescriptor.hpp"
#include "platform/foundation/LongPaths.hpp"

namespace ns::filetree {

namespace {

// How many folders on the way down keep their descriptors: more than the
// depth of most trees, few enough for any descriptor limit.
constexpr std::size_t kOpenFolders = 8;

struct Child {
    std::string name;
    bool isFolder;
    std::uint64_t size;
};

// Where a folder is on which file system: a folder met again on its own way
// down is a cycle.
struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityOf(int folder) {
    struct stat status {};
    if (::fstat(folder, &status) != 0) return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

int openFolder(int parent, const char* name, int flags) {
    int fd;
    do fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Fills in what the directory entry did not tell: the kind when the file
// system leaves it unknown, the size when sizes are asked for. An entry that
// vanished meanwhile counts as a non-folder of size 0.
void examine(int folder, const char* name, unsigned char type, Sizes sizes, Child& child) {
    if (type != DT_UNKNOWN && (child.isFolder || sizes == Sizes::Skip)) return;
    struct stat status {};
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return;
    child.isFolder = S_ISDIR(status.st_mode);
    if (sizes == Sizes::Read && !child.isFolder) child.size = static_cast<std::uint64_t>(status.st_size);
}

struct Listing {
    std::vector<Child> children;
    int failure = 0;  // the errno of a folder that could not be read to its end
};

Listing readFolder(FolderReader& reader, int folder, Sizes sizes) {
    Listing listing;
    listing.failure = reader.forEachEntry(folder, [&](std::string_view name, unsigned char type) {
        Child child{std::string(name), type == DT_DIR, 0};
        examine(folder, child.name.c_str(), type, sizes, child);
        listing.children.push_back(std::move(child));
        return 0;
    });
    return listing;
}

struct Frame {
    std::vector<Child> children;
    std::size_t next;
    // The length of the folder's own relative path.
    std::size_t prefixLength;
    Identity identity;
    // Invalid once the folder is further out than kOpenFolders.
    FileDescriptor folder;
};

bool isAncestor(const std::vector<Frame>& stack, const Identity& identity) {
    for (const auto& frame : stack)
        if (frame.identity == identity) return true;
    return false;
}

// Enters the subfolder name of the innermost folder, unless it cannot be
// read or is an ancestor (a folder mounted inside itself would otherwise be
// walked for ever).
void descend(FolderReader& reader, std::vector<Frame>& stack, const std::string& name, std::size_t pathLength,
             Sizes sizes) {
    FileDescriptor subfolder(openFolder(stack.back().folder.get(), name.c_str(), O_NOFOLLOW));
    const auto identity = subfolder.valid() ? identityOf(subfolder.get()) : std::nullopt;
    if (!identity || isAncestor(stack, *identity)) return;
    auto listing = readFolder(reader, subfolder.get(), sizes);
    if (listing.failure != 0) return;
    stack.push_back({std::move(listing.children), 0, pathLength, *identity, std::move(subfolder)});
    if (stack.size() > kOpenFolders) stack[stack.size() - 1 - kOpenFolders].folder.reset();
}

// Leaves the innermost folder, opening its parent again if the parent's
// descriptor was closed on the way down. A parent that is no longer where it
// was keeps its remaining subfolders unentered.
void climb(std::vector<Frame>& stack) {
    const FileDescriptor inner = std::move(stack.back().folder);
    stack.pop_back();
    if (stack.empty() || stack.back().folder.valid() || !inner.valid()) return;
    FileDescriptor parent(openFolder(inner.get(), "..", 0));
    const auto identity = parent.valid() ? identityOf(parent.get()) : std::nullopt;
    if (identity && *identity == stack.back().identity) stack.back().folder = std::move(parent);
}

int walkFrom(FileDescriptor top, Sizes sizes, const Visitor& visit) {
    const auto identity = identityOf(top.get());
    if (!identity) return errno;
    FolderReader reader;
    auto listing = readFolder(reader, top.get(), sizes);
    if (listing.failure != 0) return listing.failure;

    std::vector<Frame> stack;
    stack.push_back({std::move(listing.children), 0, 0, *identity, std::move(top)});
    std::string path;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.children.size()) {
            climb(stack);
            continue;
        }
        const Child& child = frame.children[frame.next++];
        path.resize(frame.prefixLength);
        if (!path.empty()) path.push_back('/');
        path.append(child.name);
        visit(Entry{path, child.isFolder, child.size});
        if (child.isFolder && frame.folder.valid()) descend(reader, stack, child.name, path.size(), sizes);
    }
    return 0;
}

}  // namespace

int walk(int folder, Sizes sizes, const Visitor& visit) {
    // A descriptor of the walk's own reads from the start and leaves the
    // caller's where it is.
    FileDescriptor top(openFolder(folder, ".", 0));
    if (!top.valid()) return errno;
    return walkFrom(std::move(top), sizes, visit);
}

int walk(const std::string& path, Sizes sizes, const Visitor& visit) {
    if (path.empty()) return ENOENT;
    FileDescriptor top(openPath(path, O_RDONLY | O_DIRECTORY));
    if (!top.valid()) return errno;
    return walkFrom(std::move(top), sizes, visit);
}

}  // namespace ns::filetree
