// The immutable attribute from the item's extended status record (statx),
// which, unlike the attribute ioctl, needs no open descriptor and so can be
// read for a link itself and for items that must not be opened (devices,
// FIFOs).
#include "Basalt/Foundation+Halvern/PathRestriction.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace basalt {

bool fileIsRestricted(const ns::Ref<ns::String>& path) {
    const auto representation = ns::fileSystemRepresentation(path);
    struct statx status {};
    if (!representation || ::statx(AT_FDCWD, representation->c_str(), AT_SYMLINK_NOFOLLOW, 0, &status) != 0)
        return false;
    return (status.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (status.stx_attributes & STATX_ATTR_IMMUTABLE);
}

bool fileIsRestricted(const ns::Ref<ns::URL>& url) { return url && url->isFileURL() && fileIsRestricted(url->path()); }

}  // namespace basalt
