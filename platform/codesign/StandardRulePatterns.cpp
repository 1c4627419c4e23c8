// The standard rules' expressions, as code.
#include "platform/codesign/StandardRulePatterns.hpp"

#include <utility>

namespace ns::codesign {

namespace {

bool startsWith(std::string_view path, std::string_view prefix) { return path.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view path, std::string_view suffix) {
    return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
}

// ^(Frameworks|SharedFrameworks|PlugIns|Plug-ins|XPCServices|Helpers|MacOS|Library/(Automator|Spotlight|LoginItems))/
bool inNestedCodePlace(std::string_view path) {
    for (const std::string_view place :
         {"Frameworks/", "SharedFrameworks/", "PlugIns/", "Plug-ins/", "XPCServices/", "Helpers/", "MacOS/",
          "Library/Automator/", "Library/Spotlight/", "Library/LoginItems/"}) {
        if (startsWith(path, place)) {
            return true;
        }
    }
    return false;
}

// .*\.dSYM($|/)
bool inDebugSymbols(std::string_view path) {
    for (auto at = path.find(".dSYM"); at != std::string_view::npos; at = path.find(".dSYM", at + 1)) {
        if (at + 5 == path.size() || path[at + 5] == '/') {
            return true;
        }
    }
    return false;
}

// ^(.*/)?\.DS_Store$
bool isFinderInfo(std::string_view path) { return path == ".DS_Store" || endsWith(path, "/.DS_Store"); }

// ^Resources/.*\.lproj/
bool inLocalization(std::string_view path) {
    return startsWith(path, "Resources/") && path.find(".lproj/", 10) != std::string_view::npos;
}

// ^Resources/.*\.lproj/locversion.plist$ (the "." before plist is any character)
bool isLocalizationVersion(std::string_view path) {
    constexpr std::size_t kName = 16;   // locversion?plist
    constexpr std::size_t kFolder = 7;  // .lproj/
    if (path.size() < 10 + kFolder + kName || !startsWith(path, "Resources/")) {
        return false;
    }
    const std::string_view name = path.substr(path.size() - kName);
    return name.substr(0, 10) == "locversion" && name.substr(11) == "plist" &&
           path.substr(path.size() - kName - kFolder, kFolder) == ".lproj/";
}

// ^[^/]+$
bool isTopLevel(std::string_view path) { return !path.empty() && path.find('/') == std::string_view::npos; }

// ^version.plist$ (the "." is any character), as the oldest seals write it
bool isVersionAnyPlist(std::string_view path) {
    return path.size() == 13 && startsWith(path, "version") && endsWith(path, "plist");
}

}  // namespace

PathTest standardRuleMatcher(std::string_view pattern) {
    static constexpr std::pair<std::string_view, PathTest> kKnown[] = {
        {"^(Frameworks|SharedFrameworks|PlugIns|Plug-ins|XPCServices|Helpers|MacOS|Library/"
         "(Automator|Spotlight|LoginItems))/",
         inNestedCodePlace},
        {".*\\.dSYM($|/)", inDebugSymbols},
        {"^(.*/)?\\.DS_Store$", isFinderInfo},
        {"^Resources/.*\\.lproj/", inLocalization},
        {"^Resources/.*\\.lproj/locversion.plist$", isLocalizationVersion},
        {"^[^/]+$", isTopLevel},
        {"^version.plist$", isVersionAnyPlist},
    };
    for (const auto& [known, test] : kKnown) {
        if (pattern == known) {
            return test;
        }
    }
    return nullptr;
}

}  // namespace ns::codesign
