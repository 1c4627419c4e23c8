// Character set texts, written from the set's member ranges rather than by
// asking about each of the 65,535 code units in turn.
#include "Basalt/Foundation+Halvern/CharacterSetTexts.hpp"

#include <algorithm>
#include <string>

#include "Basalt/Basalt/Constructors.hpp"
#include "platform/foundation/CharacterSet.hpp"

namespace basalt {

namespace {

// Calls visit with each member code unit from first up to, but not
// including, U+FFFF.
template <class Visit>
void forEachMemberUnit(const ns::CharacterSet& set, char32_t first, Visit&& visit) {
    constexpr char32_t kEnd = U'\uFFFF';
    for (const auto& range : set.memberRanges()) {
        if (range.first >= kEnd) break;
        for (char32_t c = std::max(range.first, first); c <= std::min<char32_t>(range.last, kEnd - 1); ++c)
            visit(static_cast<char16_t>(c));
    }
}

}  // namespace

ns::Ref<ns::String> stringRepresentation(const ns::Ref<ns::CharacterSet>& set) {
    if (!set) return nullptr;
    std::u16string text;
    forEachMemberUnit(*set, 0, [&text](char16_t unit) { text.push_back(unit); });
    return ns::String::withUnits(std::move(text));
}

ns::Ref<ns::String> stringRepresentationLong(const ns::Ref<ns::CharacterSet>& set) {
    if (!set) return nullptr;
    std::u16string text;
    forEachMemberUnit(*set, 1, [&text](char16_t unit) {
        const auto character = ns::String::withUnits(std::u16string_view(&unit, 1));
        text.append(makeString("unichar %i: %@\n", static_cast<int>(unit), character)->view());
    });
    return ns::String::withUnits(std::move(text));
}

}  // namespace basalt
