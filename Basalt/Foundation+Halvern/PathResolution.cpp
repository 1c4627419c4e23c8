// Tilde expansion and link resolution over the platform's own, with the
// "/private" prefix put back for the three system folders that live there,
// so that two spellings of one such folder resolve to the same text.
#include "Basalt/Foundation+Halvern/PathResolution.hpp"

#include <string_view>

#include "platform/foundation/PathResolution.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

using ns::operator""_s;

namespace {

// In the order they are tested.
constexpr std::u16string_view kPrivateFolderPrefixes[] = {u"/etc/", u"/tmp/", u"/var/"};

}  // namespace

ns::Ref<ns::String> expanded(const ns::Ref<ns::String>& path) { return ns::stringByExpandingTildeInPath(path); }

ns::Ref<ns::String> stringByResolvingSymlinksInPathFixed(const ns::Ref<ns::String>& path) {
    if (!path) return nullptr;
    auto resolved = ns::stringByResolvingSymlinksInPath(path);
    for (const auto prefix : kPrivateFolderPrefixes) {
        if (resolved->hasPrefix(prefix)) return u"/private"_s->stringByAppendingPathComponent(resolved->view());
    }
    return resolved;
}

}  // namespace basalt
