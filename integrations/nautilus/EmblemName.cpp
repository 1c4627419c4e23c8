// A badge's image to its emblem's icon name.
#include "integrations/nautilus/EmblemName.hpp"

#include "platform/foundation/String.hpp"

namespace pelloray::nautilus {

std::string emblemNameForImage(const ns::Ref<ns::URL>& image) {
    const auto name = image ? image->lastPathComponent() : nullptr;
    if (!name) return {};
    const std::string stem = ns::utf8(name->stringByDeletingPathExtension());
    return stem.empty() ? std::string() : std::string(kEmblemPrefix) + stem;
}

}  // namespace pelloray::nautilus
