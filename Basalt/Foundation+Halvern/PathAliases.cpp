// Aliases as symbolic links: recognised by the item's own status, resolved
// by the system's canonical path of its target.
#include "Basalt/Foundation+Halvern/PathAliases.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <memory>

#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace basalt {

namespace {

ns::Ref<ns::String> pathOfFileURL(const ns::Ref<ns::URL>& url) {
    return url && url->isFileURL() ? url->path() : nullptr;
}

}  // namespace

bool fileIsAlias(const ns::Ref<ns::String>& path) {
    const auto representation = ns::fileSystemRepresentation(path);
    struct stat status {};
    return representation && ::lstat(representation->c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

ns::Ref<ns::String> fileAliasTarget(const ns::Ref<ns::String>& path) {
    if (!fileIsAlias(path)) return nullptr;
    const std::unique_ptr<char, decltype(&::free)> target(::realpath(path->UTF8String().c_str(), nullptr), &::free);
    return target ? ns::String::withUTF8(target.get()) : nullptr;
}

bool fileIsAlias(const ns::Ref<ns::URL>& url) { return fileIsAlias(pathOfFileURL(url)); }

ns::Ref<ns::URL> fileAliasTarget(const ns::Ref<ns::URL>& url) {
    const auto target = fileAliasTarget(pathOfFileURL(url));
    return target ? ns::URL::fileURLWithPath(target) : nullptr;
}

}  // namespace basalt
