// Aliases: items that stand for another item. On this system they are
// symbolic links, and an alias's target is the item its link leads to in the
// end, every link on the way resolved.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class URL;
}  // namespace ns

namespace basalt {

// Whether the item itself (not what it leads to) is a link; a dangling link
// is one too. False when nothing is there and for an absent path.
bool fileIsAlias(const ns::Ref<ns::String>& path);
// The absolute path, free of links, of the item the alias at path leads to.
// Absent when path is no alias, or its target cannot be reached (dangling,
// a loop of links).
ns::Ref<ns::String> fileAliasTarget(const ns::Ref<ns::String>& path);

// The same for a file URL's path; false and absent for other URLs.
bool fileIsAlias(const ns::Ref<ns::URL>& url);
ns::Ref<ns::URL> fileAliasTarget(const ns::Ref<ns::URL>& url);

}  // namespace basalt
