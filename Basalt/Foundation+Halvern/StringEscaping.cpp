// Percent escaping for URL queries through the platform generation that the
// application-kit version number names.
#include "Basalt/Foundation+Halvern/StringEscaping.hpp"

#include "platform/appkit/AppKitVersion.hpp"
#include "platform/foundation/CharacterSet.hpp"
#include "platform/foundation/PercentEncoding.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

namespace {

// The first version with stringByAddingPercentEncodingWithAllowedCharacters:
// and stringByRemovingPercentEncoding.
constexpr double kPercentEncodingVersion = 1265;

bool hasPercentEncodingCalls() { return ns::NSAppKitVersionNumber >= kPercentEncodingVersion; }

}  // namespace

ns::Ref<ns::String> escaped(const ns::Ref<ns::String>& text) {
    if (!text) return nullptr;
    return ns::String::withUnits(
        hasPercentEncodingCalls() ? ns::percent::encode(text->view(), *ns::CharacterSet::URLQueryAllowedCharacterSet())
                                  : ns::percent::escapeIllegalURLCharacters(text->view()));
}

ns::Ref<ns::String> unescaped(const ns::Ref<ns::String>& text) {
    if (!text) return nullptr;
    auto units =
        hasPercentEncodingCalls() ? ns::percent::decode(text->view()) : ns::percent::replaceEscapes(text->view());
    return units ? ns::String::withUnits(std::move(*units)) : nullptr;
}

}  // namespace basalt
