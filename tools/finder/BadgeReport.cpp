// The two output forms of the file-browser stand-in.
#include "tools/finder/BadgeReport.hpp"

#include <string_view>

namespace pelloray::finder {

namespace {

// ANSI colours of the three badges.
std::string_view colourOf(std::string_view badge) {
    if (badge == "green") return "\033[32m";
    if (badge == "yellow") return "\033[33m";
    if (badge == "red") return "\033[31m";
    return "\033[2m";
}

}  // namespace

void printPlain(std::FILE* out, const std::vector<BadgedItem>& items) {
    for (const auto& item : items)
        std::fprintf(out, "%s\t%s\n", item.badge.empty() ? "-" : item.badge.c_str(), item.path.c_str());
}

void printReadable(std::FILE* out, const std::filesystem::path& folder, const std::vector<BadgedItem>& items,
                   bool colour) {
    std::fprintf(out, colour ? "\033[1m%s\033[0m\n" : "%s\n", folder.c_str());
    for (const auto& item : items) {
        const std::string relative = item.path.lexically_relative(folder).string();
        const std::string_view badge = item.badge.empty() ? "-" : std::string_view(item.badge);
        const char* marker = item.badge.empty() ? " " : "\u25CF";
        if (colour)
            std::fprintf(out, "  %s%s %-6.*s\033[0m  %s\n", colourOf(item.badge).data(), marker,
                         static_cast<int>(badge.size()), badge.data(), relative.c_str());
        else
            std::fprintf(out, "  %s %-6.*s  %s\n", marker, static_cast<int>(badge.size()), badge.data(),
                         relative.c_str());
    }
}

}  // namespace pelloray::finder
