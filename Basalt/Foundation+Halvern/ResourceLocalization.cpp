// Translations through the platform's main bundle, which, unlike the
// library's bundle global, follows a host that makes an extension's bundle
// the main one.
#include "Basalt/Foundation+Halvern/ResourceLocalization.hpp"

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

ns::Ref<ns::String> localized(const ns::Ref<ns::String>& text) {
    if (!text) return nullptr;
    return ns::Bundle::mainBundle()->localizedStringForKey(text, ns::String::empty(), nullptr);
}

}  // namespace basalt
