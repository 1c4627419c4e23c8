// Formatted text by the platform's format syntax: "%@" inserts an object's
// description ("(null)" for absent), the C conversions (%d %i %u %x %X %o %c
// %s %f %e %g %p %%) with flags, width, precision and length modifiers, and
// positional arguments ("%1$@").
//
// Arguments keep their C++ type, and each one is checked against the
// conversion that consumes it when the text is built: a mismatch, a missing
// argument or an unused one is a programming error and stops the process
// through an assertion, never undefined behaviour.
//
// The details code can rely on:
// - No locale: the decimal point is always ".", there is no digit grouping.
// - Integer conversions take either integer kind and cut the value to the C
//   type the length modifier names ("%x" of -1 is "ffffffff", "%hhd" of 300
//   is "44"); floating conversions take only doubles ("%Lf" and "%lf" too).
// - "%@" and "%s" pad to the width and truncate to the precision in UTF-16
//   units of the output, except that the precision of "%s" counts bytes, as
//   in C, so "%.*s" may show a text that has no terminating zero.
// - "%s" decodes UTF-8, ill-formed bytes becoming U+FFFD; a null text is
//   "(null)". "%c" writes a byte (ASCII, or U+FFFD above 127), "%C" one UTF-16
//   unit. "%p" writes "0x" and lowercase hexadecimal ("0x0" for null); it
//   also takes an object or a text, for their addresses.
// - Either every conversion names its argument ("%2$@", "%1$*3$d") or none
//   does.
// - A length modifier C does not define for the conversion ("%ls", "%hf",
//   "%Ld"), an unknown conversion, anything between the two signs of "%%"
//   and a format that ends inside a placeholder are programming errors too.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/Object.hpp"

namespace ns {

// One value handed to a format, with the kind of C argument it stands for.
class FormatArgument {
public:
    enum class Kind { Object, Signed, Unsigned, Double, CString, Pointer };

    template <class T>
    requires std::derived_from<T, Object> FormatArgument(const Ref<T>& object)
        : kind_(Kind::Object), object_(object.get()) {}
    FormatArgument(std::nullptr_t) : kind_(Kind::Object) {}
    template <std::signed_integral T>
    FormatArgument(T value) : kind_(Kind::Signed), signed_(value) {}
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>) FormatArgument(T value) : kind_(Kind::Unsigned), unsigned_(value) {}
    FormatArgument(bool value) : kind_(Kind::Signed), signed_(value ? 1 : 0) {}
    FormatArgument(char16_t value) : kind_(Kind::Unsigned), unsigned_(value) {}
    template <std::floating_point T>
    FormatArgument(T value) : kind_(Kind::Double), double_(static_cast<double>(value)) {}
    // UTF-8 text for "%s"; it must outlive the call.
    FormatArgument(const char* text) : kind_(Kind::CString), text_(text ? text : nullptr) {}
    FormatArgument(const std::string& text) : kind_(Kind::CString), text_(text.c_str()) {}
    FormatArgument(const void* pointer) : kind_(Kind::Pointer), pointer_(pointer) {}

    Kind kind() const noexcept { return kind_; }
    const Object* object() const noexcept { return object_; }
    std::int64_t signedValue() const noexcept { return signed_; }
    std::uint64_t unsignedValue() const noexcept { return unsigned_; }
    // Either integer kind, as the bits a C integer argument would carry.
    std::uint64_t integerBits() const noexcept {
        return kind_ == Kind::Signed ? static_cast<std::uint64_t>(signed_) : unsigned_;
    }
    double doubleValue() const noexcept { return double_; }
    const char* text() const noexcept { return text_; }
    const void* pointer() const noexcept { return pointer_; }

private:
    Kind kind_;
    const Object* object_ = nullptr;
    std::int64_t signed_ = 0;
    std::uint64_t unsigned_ = 0;
    double double_ = 0;
    const char* text_ = nullptr;
    const void* pointer_ = nullptr;
};

// A format text in any form code holds one: a UTF-8 literal, UTF-16 units or
// a String. UTF-8 must be well-formed; it is decoded once, here.
class FormatText {
public:
    FormatText(const char* utf8);
    FormatText(std::string_view utf8);
    FormatText(const std::string& utf8) : FormatText(std::string_view(utf8)) {}
    FormatText(std::u16string_view units) : units_(units) {}
    FormatText(const char16_t* units) : units_(units) {}
    FormatText(const Ref<String>& text);  // an absent format is a programming error
    // A copy views its own decoded units, never the original's.
    FormatText(const FormatText& other);
    FormatText& operator=(const FormatText& other);

    std::u16string_view units() const noexcept { return units_; }

private:
    // ASCII formats up to this length, nearly all literals, are widened in
    // place without allocating.
    static constexpr std::size_t kInlineUnits = 128;

    void copyUnits(const FormatText& other);

    char16_t inline_[kInlineUnits];
    std::u16string owned_;
    std::u16string_view units_;
};

// The text of format with arguments, as described at the top of this file.
Ref<String> formatString(const FormatText& format, std::span<const FormatArgument> arguments);

template <class... Arguments>
Ref<String> stringWithFormat(const FormatText& format, const Arguments&... arguments) {
    const FormatArgument packed[] = {FormatArgument(arguments)..., FormatArgument(nullptr)};
    return formatString(format, std::span<const FormatArgument>(packed, sizeof...(Arguments)));
}

}  // namespace ns
