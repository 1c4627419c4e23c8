// Tilde expansion and link resolution over the platform's own, with the
// "/private" prefix put back for the three system folders that live there,
// so that two spellings of one such folder resolve to the same text.
#include "Basalt/Foundation+Halvern/PathResolution.hpp"

#include <sys/stat.h>

#include <string_view>

#include "platform/foundation/PathResolution.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

using ns::operator""_s;

namespace {

struct PrivateFolder {
    std::u16string_view prefix;  // what a resolved path inside it begins with
    const char* folder;
    const char* privateForm;
};

// In the order they are tested.
constexpr PrivateFolder kPrivateFolders[] = {
    {u"/etc/", "/etc", "/private/etc"},
    {u"/tmp/", "/tmp", "/private/tmp"},
    {u"/var/", "/var", "/private/var"},
};

// Whether the folder is kept under "/private" as well: both names lead to
// the same folder. Where they do not (there is no /private/tmp, or it is
// some other folder), the prefix would name something else or nothing.
bool isKeptUnderPrivate(const PrivateFolder& folder) {
    struct stat shown {
    }, kept{};
    return ::stat(folder.folder, &shown) == 0 && ::stat(folder.privateForm, &kept) == 0 &&
           shown.st_dev == kept.st_dev && shown.st_ino == kept.st_ino;
}

}  // namespace

ns::Ref<ns::String> expanded(const ns::Ref<ns::String>& path) { return ns::stringByExpandingTildeInPath(path); }

ns::Ref<ns::String> stringByResolvingSymlinksInPathFixed(const ns::Ref<ns::String>& path) {
    if (!path) return nullptr;
    auto resolved = ns::stringByResolvingSymlinksInPath(path);
    for (const auto& folder : kPrivateFolders) {
        if (!resolved->hasPrefix(folder.prefix)) continue;
        if (!isKeptUnderPrivate(folder)) break;
        return u"/private"_s->stringByAppendingPathComponent(resolved->view());
    }
    return resolved;
}

}  // namespace basalt
