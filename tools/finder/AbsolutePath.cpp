// Joining with the current folder and dropping "." and empty components.
#include "tools/finder/AbsolutePath.hpp"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace pelloray::finder {

namespace {

std::string currentFolder() {
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    return folder ? folder.get() : "/";
}

}  // namespace

std::string absolutePath(const std::string& path) {
    const std::string whole = path.starts_with('/') ? path : currentFolder() + "/" + path;
    std::string result;
    std::string_view rest(whole);
    while (!rest.empty()) {
        const auto end = rest.find('/');
        const auto component = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (component.empty() || component == ".") continue;
        result += '/';
        result += component;
    }
    return result.empty() ? "/" : result;
}

}  // namespace pelloray::finder
