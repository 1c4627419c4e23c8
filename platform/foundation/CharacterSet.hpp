// Unchangeable sets of Unicode code points: the platform's standard sets
// (white space, line ends, the characters a URL query may hold) and sets made
// from given characters. Membership is asked per code point; the members can
// be listed as ranges.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/foundation/Object.hpp"

namespace ns {

class CharacterSet : public Object {
public:
    // Code points first to last, both included.
    struct CodePointRange {
        char32_t first;
        char32_t last;
        constexpr bool operator==(const CodePointRange&) const = default;
    };

    // General category Nd: the decimal digits of every script, not only the
    // ASCII ones.
    static Ref<CharacterSet> decimalDigitCharacterSet();
    // General category Zs and the tab.
    static Ref<CharacterSet> whitespaceCharacterSet();
    // General category Z (Zs, Zl, Zp), U+0009 to U+000D and U+0085.
    static Ref<CharacterSet> whitespaceAndNewlineCharacterSet();
    // U+000A to U+000D, U+0085, U+2028 and U+2029.
    static Ref<CharacterSet> newlineCharacterSet();
    // What RFC 3986 lets a query hold as it is: ASCII letters and digits and
    // - . _ ~ ! $ & ' ( ) * + , ; = : @ / ?
    static Ref<CharacterSet> URLQueryAllowedCharacterSet();

    // The code points of text; a surrogate pair counts as its one code point.
    static Ref<CharacterSet> characterSetWithCharactersInString(std::u16string_view text);
    // The code points from first to last, both included.
    static Ref<CharacterSet> characterSetWithRange(CodePointRange range);

    // Surrogate code points can be members too (of an inverted set, say), so
    // a lone surrogate unit can be asked about like any other code point.
    bool characterIsMember(char32_t codePoint) const noexcept {
        if (codePoint < 0x100) return (latin1_[codePoint >> 6] >> (codePoint & 63)) & 1;
        return isMemberBeyondLatin1(codePoint);
    }
    // Every code point from U+0000 to U+10FFFF that this set does not hold.
    Ref<CharacterSet> invertedSet() const;
    // The members as ascending, disjoint, non-adjacent ranges.
    std::vector<CodePointRange> memberRanges() const;

    std::string_view className() const override;
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;

    struct Members;
    CharacterSet(Passkey<CharacterSet>, std::unique_ptr<const Members> members);
    ~CharacterSet() override;

private:
    // The set of members, frozen for fast lookups.
    static Ref<CharacterSet> frozen(Members members);
    bool isMemberBeyondLatin1(char32_t codePoint) const noexcept;

    std::unique_ptr<const Members> members_;
    // Membership of U+0000 to U+00FF, one bit each: most text tested against
    // a set is ASCII, and this answers it without a call.
    std::array<std::uint64_t, 4> latin1_{};
};

}  // namespace ns
