// Text: an unchangeable sequence of UTF-16 code units, and its changeable
// subclass. Lengths, positions and ranges count code units.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Object.hpp"
#include "platform/foundation/Range.hpp"

namespace ns {

class Array;

class String : public Object {
public:
    String(Passkey<String>, std::u16string units) : units_(std::move(units)) {}

    static Ref<String> empty();
    // Takes the units over, copies them from a view, or reads a literal to
    // its end.
    static Ref<String> withUnits(std::u16string&& units);
    static Ref<String> withUnits(std::u16string_view units);
    static Ref<String> withUnits(const char16_t* units) { return withUnits(std::u16string_view(units)); }
    // Absent when the bytes are not well-formed UTF-8.
    static Ref<String> withUTF8(std::string_view utf8);
    // Decodes UTF-8, replacing ill-formed sequences with U+FFFD.
    static Ref<String> withUTF8Lossy(std::string_view utf8);
    // A name or path as the file system gives it: UTF-8, with each byte
    // that is not part of well-formed UTF-8 kept as the lone surrogate
    // U+DC80 to U+DCFF, so fileSystemRepresentation gives back exactly
    // these bytes. Never absent.
    static Ref<String> withFileSystemRepresentation(std::string_view bytes);

    const std::u16string& units() const noexcept { return units_; }
    std::u16string_view view() const noexcept { return units_; }
    std::size_t length() const noexcept { return units_.size(); }
    bool isEmpty() const noexcept { return units_.empty(); }
    // Raises NSRangeException past the end.
    char16_t characterAtIndex(std::size_t index) const;

    // UTF-8 text; unpaired surrogates become U+FFFD.
    std::string UTF8String() const;
    // False when the text holds an unpaired surrogate.
    bool canBeConvertedToUTF8() const noexcept;

    bool isEqualToString(const String& other) const noexcept { return units_ == other.units_; }
    bool hasPrefix(std::u16string_view prefix) const noexcept;
    bool hasSuffix(std::u16string_view suffix) const noexcept;
    // The first occurrence of other, literal; {NSNotFound, 0} when absent or
    // empty.
    Range rangeOfString(std::u16string_view other) const noexcept;
    bool containsString(std::u16string_view other) const noexcept;

    Ref<String> substringWithRange(Range range) const;  // NSRangeException
    Ref<String> substringFromIndex(std::size_t index) const;
    Ref<String> substringToIndex(std::size_t index) const;
    Ref<String> stringByAppendingString(std::u16string_view other) const;
    // The pieces between occurrences of separator; raises
    // NSInvalidArgumentException for an empty separator.
    Ref<Array> componentsSeparatedByString(std::u16string_view separator) const;

    // Numeric readings as the platform's intValue/integerValue/doubleValue:
    // leading white space, an optional sign, digits; 0 when none.
    long long longLongValue() const noexcept;
    double doubleValue() const noexcept;
    bool boolValue() const noexcept;

    // Path operations on "/"-separated paths.
    bool isAbsolutePath() const noexcept;
    Ref<String> lastPathComponent() const;
    Ref<String> stringByDeletingLastPathComponent() const;
    Ref<String> stringByAppendingPathComponent(std::u16string_view component) const;
    Ref<String> pathExtension() const;
    Ref<String> stringByDeletingPathExtension() const;
    Ref<String> stringByAppendingPathExtension(std::u16string_view extension) const;
    Ref<Array> pathComponents() const;
    // Collapses "//", "/./" and a trailing "/", keeps "..".
    Ref<String> stringByStandardizingPath() const;

    std::string_view className() const override;
    Ref<String> description() const override;
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    ComparisonResult compare(const Object& other) const override;
    Ref<Object> valueForKey(const String& key) const override;
    Ref<Object> copy() const override;

    Ref<String> selfString() const { return std::static_pointer_cast<String>(self()); }

protected:
    explicit String(std::u16string units) : units_(std::move(units)) {}

    std::u16string units_;
};

class MutableString final : public String {
public:
    MutableString(Passkey<MutableString>, std::u16string units) : String(std::move(units)) {}

    static Ref<MutableString> withString(std::u16string_view units);

    void appendString(std::u16string_view other) { units_.append(other); }
    void setString(std::u16string_view other) { units_.assign(other); }
    void insertString(std::u16string_view other, std::size_t index);              // NSRangeException
    void deleteCharactersInRange(Range range);                                    // NSRangeException
    void replaceCharactersInRange(Range range, std::u16string_view replacement);  // NSRangeException
    // Replaces every literal occurrence of target in range; answers the count.
    std::size_t replaceOccurrencesOfString(std::u16string_view target, std::u16string_view replacement, Range range);

    std::string_view className() const override;
    Ref<Object> copy() const override;
};

// u"text"_s and "text"_s (UTF-8) make a new String.
Ref<String> operator""_s(const char16_t* units, std::size_t length);
Ref<String> operator""_s(const char* utf8, std::size_t length);

// The text of a string for use in C++ code: "" for absent.
std::string utf8(const Ref<String>& text);

}  // namespace ns
