// Existence, kind and size of one file-system item, named by a path or a URL.
//
// The path forms ask the library's shared file manager (the global
// fileManager): fileExists insists that the library has started, fileSize
// answers 0 before then. The URL forms ask the platform directly. An absent
// receiver answers false or 0 and asserts nothing, as a message to nothing
// would.
#pragma once

#include <cstdint>

#include "platform/foundation/Object.hpp"

namespace ns {
class URL;
}  // namespace ns

namespace basalt {

// Whether an item exists at the path; a link counts by its target. Stops the
// process with the assertion "fileManager" when the library has not started.
bool fileExists(const ns::Ref<ns::String>& path);
// The item's own size (a link is not followed); for a folder, the size the
// file system records for the folder's entry. 0 when it cannot be examined.
std::uint64_t fileSize(const ns::Ref<ns::String>& path);

// False for a URL that is not a file URL; otherwise whether an item exists at
// its path, a link counting by its target.
bool fileExists(const ns::Ref<ns::URL>& url);
// Whether the item itself is a folder (a link to one is not). False when it
// cannot be examined and for a URL that is not a file URL.
bool fileIsDirectory(const ns::Ref<ns::URL>& url);
// The item's own size; a folder has none, so it gives 0, as does an item that
// cannot be examined or a URL that is not a file URL.
std::uint64_t fileSize(const ns::Ref<ns::URL>& url);

}  // namespace basalt
