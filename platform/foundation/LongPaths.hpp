// System calls on paths of any length. The kernel refuses a path of
// PATH_MAX bytes or more (ENAMETOOLONG), but trees can be deeper than that;
// these reach the item of such a path by opening the folders on the way, a
// piece shorter than PATH_MAX at a time. Every component is resolved as one
// look-up of the whole path would resolve it, links and ".." included.
// Shorter paths go to the system call as they are.
#pragma once

#include <sys/stat.h>

#include <string>

namespace ns {

// openat(AT_FDCWD, path, flags | O_CLOEXEC): the new descriptor, or -1 with
// errno set.
int openPath(const std::string& path, int flags, mode_t mode = 0);
// fstatat(AT_FDCWD, path, &status, flags): 0, or -1 with errno set.
int statPath(const std::string& path, struct stat& status, int flags);

}  // namespace ns
