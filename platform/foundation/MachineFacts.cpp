// Machine facts read from sysfs and os-release.
#include "platform/foundation/MachineFacts.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace ns {

namespace {

// The first line of a sysfs file, without the line end and surrounding
// blanks.
std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

bool isPlaceholder(const std::string& text) {
    constexpr std::array<std::string_view, 6> kPlaceholders = {
        "Not Specified", "Not Applicable", "None", "To be filled by O.E.M.", "System Version", "Default string",
    };
    for (const auto placeholder : kPlaceholders)
        if (text == placeholder) return true;
    return false;
}

// The value of key in os-release text, its quotes taken off.
std::string osReleaseValue(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') continue;
        std::string_view value = line.substr(key.size() + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return "";
}

}  // namespace

std::string machineModel(const std::filesystem::path& dmiFolder) {
    std::string name = firstLine(dmiFolder / "product_name");
    if (name.empty()) return "";
    const std::string version = firstLine(dmiFolder / "product_version");
    if (version.empty() || isPlaceholder(version) || version == name) return name;
    return name + " " + version;
}

std::string operatingSystemVersion(std::string_view osRelease, std::string_view kernelRelease) {
    std::string version = osReleaseValue(osRelease, "VERSION_ID");
    if (version.empty()) version = osReleaseValue(osRelease, "VERSION_CODENAME");
    if (version.empty()) version = "unknown";
    return "Version " + version + " (Build " + std::string(kernelRelease) + ")";
}

int sysctlbyname(const char* name, void* oldp, std::size_t* oldlenp, const void* newp, std::size_t newlen) {
    if (newp || newlen != 0) {
        errno = EPERM;
        return -1;
    }
    if (!name || std::strcmp(name, "hw.model") != 0) {
        errno = ENOENT;
        return -1;
    }
    const std::string model = machineModel();
    const std::size_t needed = model.size() + 1;
    if (!oldp) {
        if (oldlenp) *oldlenp = needed;
        return 0;
    }
    if (!oldlenp) {
        errno = EINVAL;
        return -1;
    }
    const std::size_t written = std::min(*oldlenp, needed);
    std::memcpy(oldp, model.c_str(), written);
    *oldlenp = written;
    if (written < needed) {
        errno = ENOMEM;
        return -1;
    }
    return 0;
}

}  // namespace ns
