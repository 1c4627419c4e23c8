// Character sets over ICU's UnicodeSet, frozen once built so that membership
// tests are fast and safe from any thread.
#include "platform/foundation/CharacterSet.hpp"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/utf16.h>

namespace ns {

struct CharacterSet::Members {
    icu::UnicodeSet set;
};

namespace {

icu::UnicodeSet generalCategories(std::int32_t mask) {
    icu::UnicodeSet set;
    UErrorCode status = U_ZERO_ERROR;
    set.applyIntPropertyValue(UCHAR_GENERAL_CATEGORY_MASK, mask, status);
    return set;
}

icu::UnicodeSet whitespace() {
    icu::UnicodeSet set = generalCategories(U_GC_ZS_MASK);
    set.add(U'\t');
    return set;
}

icu::UnicodeSet whitespaceAndNewline() {
    icu::UnicodeSet set = generalCategories(U_GC_Z_MASK);
    set.add(U'\t', U'\r').add(0x85);
    return set;
}

icu::UnicodeSet newline() {
    icu::UnicodeSet set(U'\n', U'\r');
    set.add(0x85).add(0x2028, 0x2029);
    return set;
}

icu::UnicodeSet queryAllowed() {
    icu::UnicodeSet set(U'a', U'z');
    set.add(U'A', U'Z').add(U'0', U'9');
    for (const char32_t c : std::u32string_view(U"-._~!$&'()*+,;=:@/?")) set.add(static_cast<UChar32>(c));
    return set;
}

}  // namespace

Ref<CharacterSet> CharacterSet::frozen(Members members) {
    members.set.freeze();
    return std::make_shared<CharacterSet>(Passkey<CharacterSet>(), std::make_unique<const Members>(std::move(members)));
}

CharacterSet::CharacterSet(Passkey<CharacterSet>, std::unique_ptr<const Members> members)
    : members_(std::move(members)) {
    for (char32_t c = 0; c < 0x100; ++c)
        if (members_->set.contains(static_cast<UChar32>(c))) latin1_[c >> 6] |= std::uint64_t{1} << (c & 63);
}

CharacterSet::~CharacterSet() = default;

Ref<CharacterSet> CharacterSet::decimalDigitCharacterSet() {
    static const Ref<CharacterSet> set = frozen({generalCategories(U_GC_ND_MASK)});
    return set;
}

Ref<CharacterSet> CharacterSet::whitespaceCharacterSet() {
    static const Ref<CharacterSet> set = frozen({whitespace()});
    return set;
}

Ref<CharacterSet> CharacterSet::whitespaceAndNewlineCharacterSet() {
    static const Ref<CharacterSet> set = frozen({whitespaceAndNewline()});
    return set;
}

Ref<CharacterSet> CharacterSet::newlineCharacterSet() {
    static const Ref<CharacterSet> set = frozen({newline()});
    return set;
}

Ref<CharacterSet> CharacterSet::URLQueryAllowedCharacterSet() {
    static const Ref<CharacterSet> set = frozen({queryAllowed()});
    return set;
}

Ref<CharacterSet> CharacterSet::characterSetWithCharactersInString(std::u16string_view text) {
    icu::UnicodeSet set;
    std::size_t i = 0;
    while (i < text.size()) {
        UChar32 c = text[i++];
        if (U16_IS_LEAD(c) && i < text.size() && U16_IS_TRAIL(text[i])) c = U16_GET_SUPPLEMENTARY(c, text[i++]);
        set.add(c);
    }
    return frozen({set});
}

Ref<CharacterSet> CharacterSet::characterSetWithRange(CodePointRange range) {
    // UnicodeSet clamps its bounds to the code space and answers an empty
    // set when first is past last.
    return frozen({icu::UnicodeSet(static_cast<UChar32>(range.first), static_cast<UChar32>(range.last))});
}

bool CharacterSet::isMemberBeyondLatin1(char32_t codePoint) const noexcept {
    return codePoint <= 0x10FFFF && members_->set.contains(static_cast<UChar32>(codePoint));
}

Ref<CharacterSet> CharacterSet::invertedSet() const {
    // A copy of a frozen set is frozen too, and would ignore complement().
    std::unique_ptr<icu::UnicodeSet> inverted(members_->set.cloneAsThawed());
    inverted->complement();
    return frozen({*inverted});
}

std::vector<CharacterSet::CodePointRange> CharacterSet::memberRanges() const {
    const icu::UnicodeSet& set = members_->set;
    std::vector<CodePointRange> ranges;
    ranges.reserve(static_cast<std::size_t>(set.getRangeCount()));
    for (std::int32_t i = 0; i < set.getRangeCount(); ++i)
        ranges.push_back({static_cast<char32_t>(set.getRangeStart(i)), static_cast<char32_t>(set.getRangeEnd(i))});
    return ranges;
}

std::string_view CharacterSet::className() const { return "NSCharacterSet"; }

bool CharacterSet::isEqual(const Object& other) const {
    const auto* set = dynamic_cast<const CharacterSet*>(&other);
    return set && set->members_->set == members_->set;
}

std::size_t CharacterSet::hash() const { return static_cast<std::size_t>(members_->set.hashCode()); }

}  // namespace ns
