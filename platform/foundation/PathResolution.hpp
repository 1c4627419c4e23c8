// The path rewrites that consult the system rather than the text alone:
// expanding a leading "~" or "~user" through the user database, and
// resolving symbolic links the way the platform does.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

// A leading "~" becomes the current user's home folder (NSHomeDirectory), a
// leading "~name" the home folder of the user called name; the rest of the
// path follows it as one path component, so "~/" is the home folder itself.
// Any other path, and one that names an unknown user, comes back unchanged.
// Absent for absent.
Ref<String> stringByExpandingTildeInPath(const Ref<String>& path);

// The path with "~" expanded, every symbolic link replaced by what it points
// to, empty and "." components removed, and ".." taken to the real parent
// (in absolute paths only: a relative path keeps its ".."). Components that
// do not exist are kept as they are. A result that begins with "/private/"
// loses that prefix when the path without it names an existing item. A path
// whose links cannot be resolved (a loop, more links than the system itself
// follows) or that no system call can carry comes back unchanged.
Ref<String> stringByResolvingSymlinksInPath(const Ref<String>& path);

}  // namespace ns
