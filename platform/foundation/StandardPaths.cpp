// The user's home and temporary folders from the environment and the user
// database.
#include "platform/foundation/StandardPaths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/foundation/String.hpp"

namespace ns {

Ref<String> NSHomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return String::withFileSystemRepresentation(home);
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return String::withFileSystemRepresentation(entry->pw_dir);
    return u"/"_s;
}

Ref<String> NSTemporaryDirectory() {
    std::string folder = "/tmp/";
    if (const char* configured = std::getenv("TMPDIR"); configured && *configured) folder = configured;
    if (folder.back() != '/') folder.push_back('/');
    return String::withFileSystemRepresentation(folder);
}

}  // namespace ns
