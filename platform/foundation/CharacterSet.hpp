// Sets of Unicode code points: the platform's standard sets (white space,
// line ends, the characters a URL query may hold), sets made from given
// characters or from the platform's bitmap form, and the changeable kind.
// Membership is asked per code point; the members can be listed as ranges.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/foundation/Object.hpp"

namespace ns {

class Data;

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
    // The set a bitmap representation describes. A plane cut short lacks
    // the code points of its missing bytes; a plane number beyond 16 ends
    // the reading.
    static Ref<CharacterSet> characterSetWithBitmapRepresentation(const Data& bitmap);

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
    // The platform's bitmap form, which covers every plane: 8192 bytes for
    // the Basic Multilingual Plane (code point c is bit c % 8 of byte c / 8),
    // then, for each further plane that has members, one byte holding the
    // plane's number and its own 8192 bytes.
    Ref<Data> bitmapRepresentation() const;

    std::string_view className() const override;
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;

    struct Members;
    CharacterSet(Passkey<CharacterSet>, std::unique_ptr<const Members> members);
    ~CharacterSet() override;

protected:
    // Freezes members, for the changeable subclass.
    explicit CharacterSet(Members members);

    // The set of members, frozen for fast lookups.
    static Ref<CharacterSet> frozen(Members members);
    // The members of a bitmap representation.
    static Members membersOfBitmap(const Data& bitmap);
    static Members membersIn(std::u16string_view text);
    // The members thawed, to be changed and given back to replaceMembers.
    Members thawedMembers() const;
    // Freezes members and takes them in place of the present ones.
    void replaceMembers(Members members);

private:
    static std::unique_ptr<const Members> freeze(Members members);
    bool isMemberBeyondLatin1(char32_t codePoint) const noexcept;
    void cacheLatin1();

    std::unique_ptr<const Members> members_;
    // Membership of U+0000 to U+00FF, one bit each: most text tested against
    // a set is ASCII, and this answers it without a call.
    std::array<std::uint64_t, 4> latin1_{};
};

// A character set whose members can be added and removed. Its copy is an
// unchangeable set of the members it has then.
class MutableCharacterSet final : public CharacterSet {
public:
    MutableCharacterSet(Passkey<MutableCharacterSet>, Members members);

    // An empty set.
    static Ref<MutableCharacterSet> characterSet();
    static Ref<MutableCharacterSet> characterSetWithBitmapRepresentation(const Data& bitmap);

    // Code points of text; a surrogate pair counts as its one code point.
    void addCharactersInString(std::u16string_view text);
    void addCharactersInRange(CodePointRange range);
    void removeCharactersInString(std::u16string_view text);
    void removeCharactersInRange(CodePointRange range);

    std::string_view className() const override;
    Ref<Object> copy() const override;

private:
    // Hands change the members to change in place, then takes them frozen.
    template <class Change>
    void changeMembers(Change&& change);
};

}  // namespace ns
