// The user's home and temporary folders from the environment and the user
// database, and the standard folders from the XDG locations.
#include "platform/foundation/StandardPaths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace ns {

namespace {

std::string homeFolder() { return NSHomeDirectory()->UTF8String(); }

// An environment variable that names an absolute path; relative ones are
// ignored, as the XDG base-directory rules say.
std::optional<std::string> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return std::nullopt;
    return std::string(value);
}

// The value of key in a user-dirs file: a line key="$HOME/Folder" or
// key="/absolute/path"; anything else is not a folder.
std::optional<std::string> userDirectory(const std::string& key) {
    const auto configHome = absoluteVariable("XDG_CONFIG_HOME").value_or(homeFolder() + "/.config");
    std::ifstream file(configHome + "/user-dirs.dirs");
    for (std::string line; std::getline(file, line);) {
        const auto equals = line.find('=');
        if (line.starts_with('#') || equals == std::string::npos || line.substr(0, equals) != key) continue;
        std::string value = line.substr(equals + 1);
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        if (value == "$HOME" || value.starts_with("$HOME/")) return homeFolder() + value.substr(5);
        if (value.starts_with('/')) return value;
    }
    return std::nullopt;
}

std::optional<std::string> userFolder(NSSearchPathDirectory directory) {
    switch (directory) {
        case NSDocumentDirectory: return userDirectory("XDG_DOCUMENTS_DIR").value_or(homeFolder() + "/Documents");
        case NSDesktopDirectory: return userDirectory("XDG_DESKTOP_DIR").value_or(homeFolder() + "/Desktop");
        case NSApplicationSupportDirectory:
            return absoluteVariable("XDG_DATA_HOME").value_or(homeFolder() + "/.local/share");
    }
    return std::nullopt;
}

// A path inside the home folder written from "~".
Ref<String> abbreviated(const Ref<String>& path) {
    const auto home = NSHomeDirectory();
    if (path->isEqualToString(*home)) return u"~"_s;
    if (home->view() == u"/" || !path->hasPrefix(home->view()) || path->view()[home->length()] != u'/') return path;
    return String::withUnits(u"~" + std::u16string(path->view().substr(home->length())));
}

}  // namespace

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

Ref<Array> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, unsigned domains, bool expandTilde) {
    const auto folder = userFolder(directory);
    if (!(domains & NSUserDomainMask) || !folder) return Array::array();
    const auto path = String::withUTF8Lossy(*folder)->stringByStandardizingPath();
    return Array::withObjects({expandTilde ? path : abbreviated(path)});
}

Ref<Array> URLsForDirectoryInDomains(NSSearchPathDirectory directory, unsigned domains) {
    Array::Storage urls;
    const auto paths = NSSearchPathForDirectoriesInDomains(directory, domains, true);
    for (const auto& path : *paths) urls.push_back(URL::fileURLWithPath(cast<String>(path), true));
    return Array::withObjects(std::move(urls));
}

}  // namespace ns
