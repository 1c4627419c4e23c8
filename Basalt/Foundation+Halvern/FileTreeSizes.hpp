// The size of everything below a folder, and the size of an item whatever
// its kind.
#pragma once

#include <cstdint>

#include "platform/foundation/Object.hpp"

namespace ns {
class URL;
}  // namespace ns

namespace basalt {

// The sum of the own sizes of every entry of the recursive listing that is
// not a folder: regular files, links (the link's size, not its target's) and
// every other kind of item. Folders add nothing of their own. 0 when nothing
// can be listed: a missing path, a regular file, an empty folder, an absent
// receiver, a URL that is not a file URL, or before the library has started.
std::uint64_t directorySize(const ns::Ref<ns::String>& path);
std::uint64_t directorySize(const ns::Ref<ns::URL>& url);

// directorySize when fileIsDirectory holds, otherwise fileSize.
std::uint64_t fileOrDirectorySize(const ns::Ref<ns::URL>& url);

}  // namespace basalt
