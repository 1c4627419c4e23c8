// Resource look-ups through the library's bundle and the platform's named
// images.
#include "Basalt/Foundation+Halvern/ResourceLookup.hpp"

#include "Basalt/Basalt/Library.hpp"
#include "Basalt/Basalt/Log.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace basalt {

ns::Ref<ns::String> resourcePath(const ns::Ref<ns::String>& name) {
    return bundle ? bundle->pathForResource(name, nullptr) : nullptr;
}

ns::Ref<ns::URL> resourceURL(const ns::Ref<ns::String>& name) {
    return bundle ? bundle->URLForResource(name, nullptr) : nullptr;
}

ns::Ref<ns::Image> namedImage(const ns::Ref<ns::String>& name) {
    if (!name) return nullptr;
    auto image = ns::Image::imageNamed(name);
    if (!image) hv_log_level(3, "Error: there is no named image with name: %@", name);
    return image;
}

}  // namespace basalt
