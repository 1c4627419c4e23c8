// The marker as the build set it.
#include "Basalt/Foundation+Halvern/ReplacementMarker.hpp"

#include <algorithm>
#include <string_view>

#include "platform/foundation/String.hpp"

namespace basalt {

namespace {

constexpr std::u16string_view kMarker = u"" BASALT_REPLACEMENT_MARKER;

constexpr bool isLetterOrDigit(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

static_assert(kMarker.size() == 16, "the replacement marker has 16 characters");
static_assert(std::ranges::all_of(kMarker, isLetterOrDigit), "the replacement marker holds letters and digits only");

}  // namespace

const ns::Ref<ns::String>& replacementMarker() {
    static const ns::Ref<ns::String> marker = ns::String::withUnits(kMarker);
    return marker;
}

}  // namespace basalt
