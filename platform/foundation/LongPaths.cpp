// Long paths through a chain of O_PATH folder descriptors, each opened
// relative to the one before and closed as soon as the next is open.
#include "platform/foundation/LongPaths.hpp"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace ns {

namespace {

// Closes folder unless it is the working directory, keeping errno.
void release(int folder) {
    if (folder == AT_FDCWD) return;
    const int failure = errno;
    ::close(folder);
    errno = failure;
}

// Answers operation(folder, rest) for a folder descriptor and a path below
// it shorter than PATH_MAX that together name what path names.
template <class Operation>
int atShortPath(const std::string& path, Operation operation) {
    if (path.size() < PATH_MAX) return operation(AT_FDCWD, path.c_str());
    int folder = AT_FDCWD;
    std::string_view rest = path;
    std::string piece;
    while (rest.size() >= PATH_MAX) {
        // The longest leading piece that ends before a "/" and leaves room
        // for the terminating NUL; no component is anywhere near as long.
        const auto slash = rest.rfind('/', PATH_MAX - 2);
        if (slash == std::string_view::npos) {
            release(folder);
            errno = ENAMETOOLONG;
            return -1;
        }
        piece.assign(rest.substr(0, slash == 0 ? 1 : slash));
        const int next = ::openat(folder, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        release(folder);
        if (next < 0) return -1;
        folder = next;
        rest.remove_prefix(slash + 1);
    }
    piece.assign(rest);
    const int result = operation(folder, piece.c_str());
    release(folder);
    return result;
}

}  // namespace

int openPath(const std::string& path, int flags, mode_t mode) {
    return atShortPath(
        path, [flags, mode](int folder, const char* rest) { return ::openat(folder, rest, flags | O_CLOEXEC, mode); });
}

int statPath(const std::string& path, struct stat& status, int flags) {
    return atShortPath(
        path, [&status, flags](int folder, const char* rest) { return ::fstatat(folder, rest, &status, flags); });
}

}  // namespace ns
