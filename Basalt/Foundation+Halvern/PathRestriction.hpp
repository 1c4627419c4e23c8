// Restricted items: those the system protects from change even by their
// owner. On this system that is the file system's immutable attribute
// (chattr +i), which not even the administrator can write through until it
// is cleared.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class URL;
}  // namespace ns

namespace basalt {

// Whether the item itself carries the immutable attribute; a final link is
// not followed, so a link to a protected item is not protected itself. False
// when the item's status cannot be read (nothing there, a file system that
// keeps no such attribute) and for an absent path.
bool fileIsRestricted(const ns::Ref<ns::String>& path);
// The same for a file URL's path; false for other URLs, which name no item
// here.
bool fileIsRestricted(const ns::Ref<ns::URL>& url);

}  // namespace basalt
