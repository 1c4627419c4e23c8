// Character sets over ICU's UnicodeSet, frozen once built so that membership
// tests are fast and safe from any thread; a changeable set freezes a new
// one after each change.
#include "platform/foundation/CharacterSet.hpp"

#include <algorithm>
#include <span>

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/utf16.h>

#include "platform/foundation/Data.hpp"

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

constexpr std::size_t kPlaneBytes = 8192;
constexpr UChar32 kPlaneSize = 0x10000;
constexpr std::uint8_t kLastPlane = 16;

// Sets the bits of first to last, all in the plane that bits describes.
void setBits(std::uint8_t* bits, UChar32 first, UChar32 last) {
    for (UChar32 c = first; c <= last; ++c) bits[(c & 0xFFFF) >> 3] |= static_cast<std::uint8_t>(1U << (c & 7));
}

// Adds the code points of plane whose bits are set, a run at a time.
void addBits(icu::UnicodeSet& set, std::uint8_t plane, std::span<const std::uint8_t> bits) {
    const UChar32 base = plane * kPlaneSize;
    UChar32 runStart = -1;
    for (std::size_t bit = 0; bit <= bits.size() * 8; ++bit) {
        const bool member = bit < bits.size() * 8 && ((bits[bit >> 3] >> (bit & 7)) & 1);
        if (member && runStart < 0) runStart = static_cast<UChar32>(bit);
        if (!member && runStart >= 0) {
            set.add(base + runStart, base + static_cast<UChar32>(bit) - 1);
            runStart = -1;
        }
    }
}

}  // namespace

std::unique_ptr<const CharacterSet::Members> CharacterSet::freeze(Members members) {
    members.set.freeze();
    return std::make_unique<const Members>(std::move(members));
}

Ref<CharacterSet> CharacterSet::frozen(Members members) {
    return std::make_shared<CharacterSet>(Passkey<CharacterSet>(), freeze(std::move(members)));
}

CharacterSet::CharacterSet(Passkey<CharacterSet>, std::unique_ptr<const Members> members)
    : members_(std::move(members)) {
    cacheLatin1();
}

CharacterSet::CharacterSet(Members members) : members_(freeze(std::move(members))) { cacheLatin1(); }

void CharacterSet::cacheLatin1() {
    latin1_ = {};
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

CharacterSet::Members CharacterSet::membersIn(std::u16string_view text) {
    Members members;
    std::size_t i = 0;
    while (i < text.size()) {
        UChar32 c = text[i++];
        if (U16_IS_LEAD(c) && i < text.size() && U16_IS_TRAIL(text[i])) c = U16_GET_SUPPLEMENTARY(c, text[i++]);
        members.set.add(c);
    }
    return members;
}

Ref<CharacterSet> CharacterSet::characterSetWithCharactersInString(std::u16string_view text) {
    return frozen(membersIn(text));
}

Ref<CharacterSet> CharacterSet::characterSetWithRange(CodePointRange range) {
    // UnicodeSet clamps its bounds to the code space and answers an empty
    // set when first is past last.
    return frozen({icu::UnicodeSet(static_cast<UChar32>(range.first), static_cast<UChar32>(range.last))});
}

Ref<CharacterSet> CharacterSet::characterSetWithBitmapRepresentation(const Data& bitmap) {
    return frozen(membersOfBitmap(bitmap));
}

CharacterSet::Members CharacterSet::membersOfBitmap(const Data& bitmap) {
    const auto bytes = bitmap.span();
    Members members;
    addBits(members.set, 0, bytes.first(std::min(bytes.size(), kPlaneBytes)));
    for (std::size_t at = kPlaneBytes; at < bytes.size(); at += 1 + kPlaneBytes) {
        const std::uint8_t plane = bytes[at];
        if (plane == 0 || plane > kLastPlane) break;
        addBits(members.set, plane, bytes.subspan(at + 1, std::min(kPlaneBytes, bytes.size() - at - 1)));
    }
    return members;
}

Ref<Data> CharacterSet::bitmapRepresentation() const {
    Data::Bytes bytes(kPlaneBytes, 0);
    std::uint8_t* planeBits = bytes.data();
    std::int32_t lastPlane = 0;
    for (const auto& range : memberRanges()) {
        for (auto first = static_cast<UChar32>(range.first); first <= static_cast<UChar32>(range.last);) {
            const std::int32_t plane = first / kPlaneSize;
            if (plane != lastPlane) {
                lastPlane = plane;
                bytes.push_back(static_cast<std::uint8_t>(plane));
                bytes.resize(bytes.size() + kPlaneBytes, 0);
                planeBits = bytes.data() + bytes.size() - kPlaneBytes;
            }
            const UChar32 last = std::min(static_cast<UChar32>(range.last), (plane + 1) * kPlaneSize - 1);
            setBits(planeBits, first, last);
            first = last + 1;
        }
    }
    return Data::withBytes(std::move(bytes));
}

CharacterSet::Members CharacterSet::thawedMembers() const {
    // A copy of a frozen set is frozen too, and would ignore every change.
    const std::unique_ptr<icu::UnicodeSet> thawed(members_->set.cloneAsThawed());
    return {*thawed};
}

void CharacterSet::replaceMembers(Members members) {
    members_ = freeze(std::move(members));
    cacheLatin1();
}

bool CharacterSet::isMemberBeyondLatin1(char32_t codePoint) const noexcept {
    return codePoint <= 0x10FFFF && members_->set.contains(static_cast<UChar32>(codePoint));
}

Ref<CharacterSet> CharacterSet::invertedSet() const {
    auto inverted = thawedMembers();
    inverted.set.complement();
    return frozen(std::move(inverted));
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

MutableCharacterSet::MutableCharacterSet(Passkey<MutableCharacterSet>, Members members)
    : CharacterSet(std::move(members)) {}

Ref<MutableCharacterSet> MutableCharacterSet::characterSet() {
    return std::make_shared<MutableCharacterSet>(Passkey<MutableCharacterSet>(), Members());
}

Ref<MutableCharacterSet> MutableCharacterSet::characterSetWithBitmapRepresentation(const Data& bitmap) {
    return std::make_shared<MutableCharacterSet>(Passkey<MutableCharacterSet>(), membersOfBitmap(bitmap));
}

template <class Change>
void MutableCharacterSet::changeMembers(Change&& change) {
    auto members = thawedMembers();
    change(members.set);
    replaceMembers(std::move(members));
}

void MutableCharacterSet::addCharactersInString(std::u16string_view text) {
    changeMembers([text](icu::UnicodeSet& set) { set.addAll(membersIn(text).set); });
}

void MutableCharacterSet::addCharactersInRange(CodePointRange range) {
    changeMembers([range](icu::UnicodeSet& set) {
        set.add(static_cast<UChar32>(range.first), static_cast<UChar32>(range.last));
    });
}

void MutableCharacterSet::removeCharactersInString(std::u16string_view text) {
    changeMembers([text](icu::UnicodeSet& set) { set.removeAll(membersIn(text).set); });
}

void MutableCharacterSet::removeCharactersInRange(CodePointRange range) {
    changeMembers([range](icu::UnicodeSet& set) {
        set.remove(static_cast<UChar32>(range.first), static_cast<UChar32>(range.last));
    });
}

std::string_view MutableCharacterSet::className() const { return "NSMutableCharacterSet"; }

Ref<Object> MutableCharacterSet::copy() const { return frozen(thawedMembers()); }

}  // namespace ns
