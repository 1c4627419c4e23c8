// Children found by the parent field of each process's /proc/<pid>/stat.
#include "platform/findersync/ChildProcesses.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fi {

namespace {

// The parent of the process whose stat line this is, or -1. The line is
// "pid (name) state ppid ...", and the name may hold any character, ")"
// and spaces too, so the fields are found after its last ")".
pid_t parentIn(std::string_view stat) {
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string_view::npos || stat.size() < nameEnd + 4) return -1;
    std::string_view rest = stat.substr(nameEnd + 4);  // past ") S "
    pid_t parent = -1;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
    return error == std::errc() ? parent : -1;
}

pid_t parentOf(int procFolder, const char* name) {
    const int fd = ::openat(procFolder, (std::string(name) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buffer[512];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return count > 0 ? parentIn(std::string_view(buffer, static_cast<std::size_t>(count))) : -1;
}

}  // namespace

int signalChildProcesses(int signal) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return 0;
    const pid_t self = ::getpid();
    int found = 0;
    while (const dirent* entry = ::readdir(proc)) {
        pid_t pid = 0;
        const std::string_view name(entry->d_name);
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (error != std::errc() || end != name.data() + name.size()) continue;
        if (parentOf(::dirfd(proc), entry->d_name) != self) continue;
        ::kill(pid, signal);
        ++found;
    }
    ::closedir(proc);
    return found;
}

}  // namespace fi
