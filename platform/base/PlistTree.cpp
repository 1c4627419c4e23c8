// Reading libplist trees behind the screens.
#include "platform/base/PlistTree.hpp"

#include <limits>

#include <plist/plist.h>

namespace ns {

void PlistNodeDeleter::operator()(void* node) const { plist_free(node); }

Result<PlistTree> readPlistTree(std::span<const std::uint8_t> bytes) {
    // libplist takes lengths of 32 bits.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return fail("Property list too large to read");
    auto screened = plistscreen::screen(bytes);
    if (!screened) return screened.failure();
    plist_t root = nullptr;
    if (*screened == plistscreen::Encoding::Binary) {
        plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &root);
        if (!root) return fail("Binary property list could not be read");
    } else {
        const auto xml = plistscreen::xmlText(bytes);
        plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &root);
        if (!root) return fail("XML property list could not be read");
    }
    return PlistTree{PlistNode(root), *screened};
}

}  // namespace ns
