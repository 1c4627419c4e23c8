// The machine model through the system values, and admin membership through
// the user and group databases.
#include "Basalt/Basalt/SystemFacts.hpp"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/foundation/MachineFacts.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

ns::Ref<ns::String> _machineType() {
    char buffer[256] = {};
    std::size_t size = sizeof buffer;
    if (ns::sysctlbyname("hw.model", buffer, &size, nullptr, 0) != 0) return ns::String::empty();
    buffer[sizeof buffer - 1] = '\0';
    return ns::String::withUTF8Lossy(std::string_view(buffer, std::strlen(buffer)));
}

bool _isUserAdmin() {
    const passwd* account = getpwuid(getuid());
    if (!account || !account->pw_name) return false;
    const std::string login = account->pw_name;
    const group* admin = getgrnam("admin");
    if (!admin || !admin->gr_mem) return false;
    for (char** member = admin->gr_mem; *member; ++member)
        if (login == *member) return true;
    return false;
}

}  // namespace basalt
