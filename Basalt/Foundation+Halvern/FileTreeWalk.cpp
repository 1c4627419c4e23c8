// The tree walk over openat, readdir and fstatat. Each folder is read whole
// and closed before its subfolders are opened by their path from the walked
// folder, so deep trees cost memory for names, not descriptors.
#include "Basalt/Foundation+Halvern/FileTreeWalk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/Unicode.hpp"

namespace basalt::filetree {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    int release() noexcept { return std::exchange(fd_, -1); }

private:
    int fd_;
};

struct Child {
    std::string name;
    bool isFolder;
    std::uint64_t size;
};

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

bool isUTF8(std::string_view name) {
    for (const char byte : name)
        if (static_cast<unsigned char>(byte) >= 0x80) return ns::unicode::decodeUTF8(name).has_value();
    return true;
}

int openFolder(int parent, const char* path, int flags) {
    int fd;
    do fd = ::openat(parent, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Fills in what the directory entry did not tell: the kind when the file
// system leaves it unknown, the size when sizes are asked for. An entry that
// vanished meanwhile counts as a non-folder of size 0.
void examine(int folder, const dirent& entry, Sizes sizes, Child& child) {
    const bool kindKnown = entry.d_type != DT_UNKNOWN;
    child.isFolder = entry.d_type == DT_DIR;
    if (kindKnown && (child.isFolder || sizes == Sizes::Skip)) return;
    struct stat status;
    if (::fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return;
    child.isFolder = S_ISDIR(status.st_mode);
    if (sizes == Sizes::Read && !child.isFolder) child.size = static_cast<std::uint64_t>(status.st_size);
}

// The entries of the open folder, which this takes over. Absent when the
// folder cannot be read to its end.
std::optional<std::vector<Child>> readFolder(Descriptor folder, Sizes sizes) {
    const std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(folder.get()));
    if (!directory) return std::nullopt;
    folder.release();
    const int fd = ::dirfd(directory.get());
    std::vector<Child> children;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (!entry) break;
        const std::string_view name(entry->d_name);
        if (name == "." || name == ".." || !isUTF8(name)) continue;
        Child child{std::string(name), false, 0};
        examine(fd, *entry, sizes, child);
        children.push_back(std::move(child));
    }
    if (errno != 0) return std::nullopt;
    return children;
}

// Where a folder is on which file system: a folder met again on its own way
// down is a cycle.
struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityOf(int folder) {
    struct stat status;
    if (::fstat(folder, &status) != 0) return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

struct Frame {
    std::vector<Child> children;
    std::size_t next;
    // The length of the folder's own relative path.
    std::size_t prefixLength;
    Identity identity;
};

bool isAncestor(const std::vector<Frame>& stack, const Identity& identity) {
    for (const auto& frame : stack)
        if (frame.identity == identity) return true;
    return false;
}

}  // namespace

bool walk(const std::string& folder, Sizes sizes, const std::function<void(const Entry&)>& visit) {
    if (folder.empty() || folder.find('\0') != std::string::npos) return false;
    // The walked folder is opened following links; everything inside it is
    // opened relative to it and never through a link.
    const Descriptor root(openFolder(AT_FDCWD, folder.c_str(), 0));
    const auto rootIdentity = root.valid() ? identityOf(root.get()) : std::nullopt;
    if (!rootIdentity) return false;
    auto top = readFolder(Descriptor(openFolder(root.get(), ".", 0)), sizes);
    if (!top) return false;

    std::vector<Frame> stack;
    stack.push_back({std::move(*top), 0, 0, *rootIdentity});
    std::string path;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.children.size()) {
            stack.pop_back();
            continue;
        }
        const Child& child = frame.children[frame.next++];
        path.resize(frame.prefixLength);
        if (!path.empty()) path.push_back('/');
        path.append(child.name);
        visit(Entry{path, child.isFolder, child.size});
        if (!child.isFolder) continue;
        Descriptor subfolder(openFolder(root.get(), path.c_str(), O_NOFOLLOW));
        // A folder mounted inside itself would otherwise be walked for ever.
        const auto identity = subfolder.valid() ? identityOf(subfolder.get()) : std::nullopt;
        if (!identity || isAncestor(stack, *identity)) continue;
        if (auto children = readFolder(std::move(subfolder), sizes))
            stack.push_back({std::move(*children), 0, path.size(), *identity});
    }
    return true;
}

}  // namespace basalt::filetree
