// The formatting engine behind formatString: it walks the format once,
// appends literal runs whole, checks the argument each conversion consumes and
// appends the converted text. Numbers go through snprintf with a C
// placeholder rebuilt here, so the C library only ever sees the argument
// type it expects; texts are padded and cut as UTF-16 units directly.
#include "platform/foundation/Format.hpp"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/foundation/Assert.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns {

namespace {

constexpr const char* kFunction = "-[NSString initWithFormat:arguments:]";
constexpr const char* kSourceGroup = "platform/foundation/Format";

constexpr std::u16string_view kNull = u"(null)";
// Widths, precisions and positions are C ints.
constexpr std::int64_t kLargestNumber = std::numeric_limits<int>::max();
// Room guessed per argument when reserving the output, so that typical
// messages are built without growing the buffer.
constexpr std::size_t kReservePerArgument = 16;

using Kind = FormatArgument::Kind;

bool isInteger(const FormatArgument& argument) {
    return argument.kind() == Kind::Signed || argument.kind() == Kind::Unsigned;
}

// "%p" shows the address of anything that is held by address.
bool isAddress(const FormatArgument& argument) {
    return argument.kind() == Kind::Pointer || argument.kind() == Kind::Object || argument.kind() == Kind::CString;
}

const void* addressOf(const FormatArgument& argument) {
    if (argument.kind() == Kind::Object) return argument.object();
    if (argument.kind() == Kind::CString) return argument.text();
    return argument.pointer();
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

void appendASCII(std::u16string& out, std::string_view ascii) {
    const std::size_t start = out.size();
    out.resize(start + ascii.size());
    for (std::size_t i = 0; i < ascii.size(); ++i) out[start + i] = static_cast<unsigned char>(ascii[i]);
}

std::size_t asciiPrefixLength(std::string_view utf8) {
    std::size_t length = 0;
    while (length < utf8.size() && static_cast<unsigned char>(utf8[length]) < 0x80) ++length;
    return length;
}

// Ill-formed bytes become U+FFFD: a "%s" text may come from anywhere.
void appendUTF8(std::u16string& out, std::string_view utf8) {
    const std::size_t ascii = asciiPrefixLength(utf8);
    appendASCII(out, utf8.substr(0, ascii));
    if (ascii < utf8.size()) out.append(unicode::decodeUTF8Lossy(utf8.substr(ascii)));
}

// Length modifiers, by the C type they name.
enum class Length { None, Char, Short, Long, LongLong, Size, Intmax, Ptrdiff, LongDouble };

enum class ConversionType { Unknown, Object, SignedInteger, UnsignedInteger, Byte, Unit, CString, Pointer, Floating };

ConversionType conversionType(char16_t conversion) {
    switch (conversion) {
        case u'@': return ConversionType::Object;
        case u'd':
        case u'i': return ConversionType::SignedInteger;
        case u'u':
        case u'x':
        case u'X':
        case u'o': return ConversionType::UnsignedInteger;
        case u'c': return ConversionType::Byte;
        case u'C': return ConversionType::Unit;
        case u's': return ConversionType::CString;
        case u'p': return ConversionType::Pointer;
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A': return ConversionType::Floating;
        default: return ConversionType::Unknown;
    }
}

// The modifiers C defines for each conversion; "l" and "L" on a floating
// conversion change nothing, since every floating argument is a double.
bool lengthModifierFits(Length length, ConversionType type) {
    switch (type) {
        case ConversionType::SignedInteger:
        case ConversionType::UnsignedInteger: return length != Length::LongDouble;
        case ConversionType::Floating:
            return length == Length::None || length == Length::Long || length == Length::LongDouble;
        default: return length == Length::None;
    }
}

// The value a C integer argument of the named type carries: the bits cut to
// its width, then sign-extended.
long long asSigned(std::uint64_t bits, Length length) {
    switch (length) {
        case Length::Char: return static_cast<signed char>(bits);
        case Length::Short: return static_cast<short>(bits);
        case Length::None: return static_cast<int>(bits);
        case Length::Long: return static_cast<long>(bits);
        case Length::Size: return static_cast<std::make_signed_t<std::size_t>>(bits);
        case Length::Intmax: return static_cast<std::intmax_t>(bits);
        case Length::Ptrdiff: return static_cast<std::ptrdiff_t>(bits);
        case Length::LongLong:
        case Length::LongDouble: break;
    }
    return static_cast<long long>(bits);
}

// As asSigned, zero-extended.
unsigned long long asUnsigned(std::uint64_t bits, Length length) {
    switch (length) {
        case Length::Char: return static_cast<unsigned char>(bits);
        case Length::Short: return static_cast<unsigned short>(bits);
        case Length::None: return static_cast<unsigned>(bits);
        case Length::Long: return static_cast<unsigned long>(bits);
        case Length::Size: return static_cast<std::size_t>(bits);
        case Length::Intmax: return static_cast<std::uintmax_t>(bits);
        case Length::Ptrdiff: return static_cast<std::make_unsigned_t<std::ptrdiff_t>>(bits);
        case Length::LongLong:
        case Length::LongDouble: break;
    }
    return bits;
}

struct Placeholder {
    std::optional<std::size_t> position;  // 1-based, from "%2$d"
    bool leftAlign = false;               // '-'
    bool showSign = false;                // '+'
    bool spaceForSign = false;            // ' '
    bool alternate = false;               // '#'
    bool zeroPad = false;                 // '0'
    int width = 0;
    int precision = -1;  // negative: none given
    Length length = Length::None;
    char16_t conversion = 0;
    ConversionType type = ConversionType::Unknown;

    // Plain or zero-padded to a width ("%d", "%02x"): the shapes of nearly
    // every integer the library prints.
    bool isPlainOrZeroPadded() const {
        return !leftAlign && !showSign && !spaceForSign && !alternate && (zeroPad || width == 0) && precision < 0;
    }
};

// The C placeholder that prints spec's value passed as cLength ("ll" for
// integers, "" for doubles): flags, width and precision already resolved.
class CPlaceholder {
public:
    CPlaceholder(const Placeholder& spec, std::string_view cLength) {
        put('%');
        if (spec.leftAlign) put('-');
        if (spec.showSign) put('+');
        if (spec.spaceForSign) put(' ');
        if (spec.alternate) put('#');
        if (spec.zeroPad) put('0');
        if (spec.width > 0) putNumber(spec.width);
        if (spec.precision >= 0) {
            put('.');
            putNumber(spec.precision);
        }
        for (const char c : cLength) put(c);
        put(static_cast<char>(spec.conversion));
        text_[length_] = '\0';
    }

    const char* text() const { return text_; }

private:
    void put(char c) { text_[length_++] = c; }
    void putNumber(int number) {
        length_ = static_cast<std::size_t>(std::to_chars(text_ + length_, text_ + sizeof text_, number).ptr - text_);
    }

    // '%', five flags, two ten-digit numbers, '.', two modifier letters, the
    // conversion and the terminator.
    char text_[32];
    std::size_t length_ = 0;
};

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

// Numbers are written in the C locale on this thread whatever locale the
// process chose: the decimal point is always ".".
class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

// Hands out the arguments in format order or by position, and knows whether
// the format used them all.
class ArgumentList {
public:
    explicit ArgumentList(std::span<const FormatArgument> arguments) : arguments_(arguments) {}

    std::size_t size() const { return arguments_.size(); }

    // Every placeholder, and every '*' in one, names an argument or none
    // does; the first one decides.
    void checkPositionStyle(bool positional) {
        if (mode_ == Mode::Undecided) startMode(positional);
        const bool positionsEverywhereOrNowhere = positional == (mode_ == Mode::Positional);
        NS_ASSERT(positionsEverywhereOrNowhere, kFunction, kSourceGroup);
    }

    const FormatArgument& take(std::optional<std::size_t> position) {
        const bool positional = position.has_value();
        checkPositionStyle(positional);
        const std::size_t index = positional ? *position - 1 : next_++;
        NS_ASSERT(index < arguments_.size(), kFunction, kSourceGroup);
        if (positional) used_[index] = true;
        return arguments_[index];
    }

    void checkAllUsed() const {
        std::size_t usedArguments = next_;
        if (mode_ == Mode::Positional) {
            usedArguments = 0;
            for (const bool used : used_) usedArguments += used ? 1 : 0;
        }
        NS_ASSERT(usedArguments == arguments_.size(), kFunction, kSourceGroup);
    }

private:
    enum class Mode { Undecided, Sequential, Positional };

    void startMode(bool positional) {
        mode_ = positional ? Mode::Positional : Mode::Sequential;
        if (positional) used_.assign(arguments_.size(), false);
    }

    std::span<const FormatArgument> arguments_;
    Mode mode_ = Mode::Undecided;
    std::size_t next_ = 0;
    std::vector<bool> used_;
};

class Formatter {
public:
    Formatter(std::u16string_view format, std::span<const FormatArgument> arguments)
        : format_(format), arguments_(arguments) {}

    std::u16string run() {
        out_.reserve(format_.size() + kReservePerArgument * arguments_.size());
        while (position_ < format_.size()) {
            const std::size_t percent = std::min(format_.find(u'%', position_), format_.size());
            out_.append(format_.substr(position_, percent - position_));
            position_ = percent;
            if (position_ < format_.size()) {
                ++position_;
                appendConversion();
            }
        }
        arguments_.checkAllUsed();
        return std::move(out_);
    }

private:
    // Parsing, at position_, just past a '%'.

    char16_t peek() const {
        const bool placeholderIsComplete = position_ < format_.size();
        NS_ASSERT(placeholderIsComplete, kFunction, kSourceGroup);
        return format_[position_];
    }

    bool skip(char16_t c) {
        if (peek() != c) return false;
        ++position_;
        return true;
    }

    int parseNumber() {
        std::int64_t value = 0;
        while (isDigit(peek())) {
            value = value * 10 + (format_[position_++] - u'0');
            NS_ASSERT(value <= kLargestNumber, kFunction, kSourceGroup);
        }
        return static_cast<int>(value);
    }

    // "2$" names the second argument; other digits are a width, left unread.
    std::optional<std::size_t> parsePosition() {
        const std::size_t start = position_;
        const int position = parseNumber();
        if (!skip(u'$')) {
            position_ = start;
            return std::nullopt;
        }
        NS_ASSERT(position > 0, kFunction, kSourceGroup);
        return static_cast<std::size_t>(position);
    }

    void parseFlags(Placeholder& spec) {
        for (;;) {
            switch (peek()) {
                case u'-': spec.leftAlign = true; break;
                case u'+': spec.showSign = true; break;
                case u' ': spec.spaceForSign = true; break;
                case u'#': spec.alternate = true; break;
                case u'0': spec.zeroPad = true; break;
                default: return;
            }
            ++position_;
        }
    }

    // The int argument of a '*', as C reads it.
    int starArgument() {
        const FormatArgument& argument = arguments_.take(parsePosition());
        NS_ASSERT(isInteger(argument), kFunction, kSourceGroup);
        return static_cast<int>(argument.integerBits());
    }

    void parseWidth(Placeholder& spec) {
        if (!skip(u'*')) {
            spec.width = parseNumber();
            return;
        }
        // A negative width is the '-' flag with the positive one.
        const int width = starArgument();
        if (width < 0) spec.leftAlign = true;
        spec.width = width == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(width);
    }

    void parsePrecision(Placeholder& spec) {
        if (!skip(u'.')) return;
        // A negative precision counts as none.
        spec.precision = skip(u'*') ? std::max(starArgument(), -1) : parseNumber();
    }

    Length parseLength() {
        if (skip(u'h')) return skip(u'h') ? Length::Char : Length::Short;
        if (skip(u'l')) return skip(u'l') ? Length::LongLong : Length::Long;
        if (skip(u'q')) return Length::LongLong;
        if (skip(u'L')) return Length::LongDouble;
        if (skip(u'z')) return Length::Size;
        if (skip(u'j')) return Length::Intmax;
        if (skip(u't')) return Length::Ptrdiff;
        return Length::None;
    }

    Placeholder parsePlaceholder() {
        Placeholder spec;
        spec.position = parsePosition();
        arguments_.checkPositionStyle(spec.position.has_value());
        parseFlags(spec);
        parseWidth(spec);
        parsePrecision(spec);
        spec.length = parseLength();
        spec.conversion = peek();
        ++position_;
        spec.type = conversionType(spec.conversion);
        NS_ASSERT(spec.type != ConversionType::Unknown, kFunction, kSourceGroup);
        NS_ASSERT(lengthModifierFits(spec.length, spec.type), kFunction, kSourceGroup);
        return spec;
    }

    void appendConversion() {
        if (skip(u'%')) {
            out_.push_back(u'%');
            return;
        }
        const Placeholder spec = parsePlaceholder();
        const FormatArgument& argument = arguments_.take(spec.position);
        switch (spec.type) {
            case ConversionType::Object: appendObject(spec, argument); break;
            case ConversionType::SignedInteger: appendSigned(spec, argument); break;
            case ConversionType::UnsignedInteger: appendUnsigned(spec, argument); break;
            case ConversionType::Byte: appendByte(spec, argument); break;
            case ConversionType::Unit: appendUnit(spec, argument); break;
            case ConversionType::CString: appendCString(spec, argument); break;
            case ConversionType::Pointer: appendPointer(spec, argument); break;
            case ConversionType::Floating: appendFloating(spec, argument); break;
            case ConversionType::Unknown: break;  // refused by parsePlaceholder
        }
    }

    // Conversions.

    // Pads what was appended since start to the width, with spaces: the '0'
    // flag means nothing for texts.
    void pad(const Placeholder& spec, std::size_t start) {
        const std::size_t written = out_.size() - start;
        const auto width = static_cast<std::size_t>(spec.width);
        if (width <= written) return;
        if (spec.leftAlign)
            out_.append(width - written, u' ');
        else
            out_.insert(start, width - written, u' ');
    }

    void appendText(const Placeholder& spec, std::u16string_view text) {
        if (spec.precision >= 0) text = text.substr(0, static_cast<std::size_t>(spec.precision));
        const std::size_t start = out_.size();
        out_.append(text);
        pad(spec, start);
    }

    void appendObject(const Placeholder& spec, const FormatArgument& argument) {
        NS_ASSERT(argument.kind() == Kind::Object, kFunction, kSourceGroup);
        const Ref<String> description = argument.object() ? argument.object()->description() : nullptr;
        appendText(spec, description ? description->view() : kNull);
    }

    void appendCString(const Placeholder& spec, const FormatArgument& argument) {
        NS_ASSERT(argument.kind() == Kind::CString, kFunction, kSourceGroup);
        const char* text = argument.text();
        if (!text) {
            appendText(spec, kNull);
            return;
        }
        // The precision bounds the bytes read, as in C.
        const std::size_t length =
            spec.precision >= 0 ? strnlen(text, static_cast<std::size_t>(spec.precision)) : std::strlen(text);
        const std::size_t start = out_.size();
        appendUTF8(out_, std::string_view(text, length));
        pad(spec, start);
    }

    void appendCharacter(const Placeholder& spec, char16_t unit) {
        const std::size_t start = out_.size();
        out_.push_back(unit);
        pad(spec, start);
    }

    // A byte is UTF-8 text on its own only when it is ASCII.
    void appendByte(const Placeholder& spec, const FormatArgument& argument) {
        NS_ASSERT(isInteger(argument), kFunction, kSourceGroup);
        const auto byte = static_cast<unsigned char>(argument.integerBits());
        appendCharacter(spec, byte < 0x80 ? char16_t{byte} : u'\uFFFD');
    }

    void appendUnit(const Placeholder& spec, const FormatArgument& argument) {
        NS_ASSERT(isInteger(argument), kFunction, kSourceGroup);
        appendCharacter(spec, static_cast<char16_t>(argument.integerBits()));
    }

    void appendPointer(const Placeholder& spec, const FormatArgument& argument) {
        NS_ASSERT(isAddress(argument), kFunction, kSourceGroup);
        char buffer[2 + 2 * sizeof(std::uintptr_t)] = {'0', 'x'};
        const auto address = reinterpret_cast<std::uintptr_t>(addressOf(argument));
        const char* end = std::to_chars(buffer + 2, std::end(buffer), address, 16).ptr;
        const std::size_t start = out_.size();
        appendASCII(out_, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        pad(spec, start);
    }

    void appendSigned(const Placeholder& spec, const FormatArgument& argument) {
        NS_ASSERT(isInteger(argument), kFunction, kSourceGroup);
        const long long value = asSigned(argument.integerBits(), spec.length);
        if (spec.isPlainOrZeroPadded())
            appendDigits(value, 10, spec.width);
        else
            appendPrinted(spec, "ll", value);
    }

    void appendUnsigned(const Placeholder& spec, const FormatArgument& argument) {
        NS_ASSERT(isInteger(argument), kFunction, kSourceGroup);
        const unsigned long long value = asUnsigned(argument.integerBits(), spec.length);
        if (spec.isPlainOrZeroPadded() && spec.conversion == u'u')
            appendDigits(value, 10, spec.width);
        else if (spec.isPlainOrZeroPadded() && spec.conversion == u'x')
            appendDigits(value, 16, spec.width);
        else
            appendPrinted(spec, "ll", value);
    }

    void appendFloating(const Placeholder& spec, const FormatArgument& argument) {
        NS_ASSERT(argument.kind() == Kind::Double, kFunction, kSourceGroup);
        const CLocaleScope cLocale;
        appendPrinted(spec, "", argument.doubleValue());
    }

    // The common "%d", "%u" and "%x" shapes without the C library: the digits,
    // zeros between the sign and them up to the width. The buffer starts zeroed
    // only for g++ 12, which cannot see that to_chars always writes a digit (24
    // places hold any 64-bit value with its sign).
    template <class Integer>
    void appendDigits(Integer value, int base, int width) {
        char buffer[24] = {};
        const char* end = std::to_chars(buffer, std::end(buffer), value, base).ptr;
        std::string_view digits(buffer, static_cast<std::size_t>(end - buffer));
        if (digits.front() == '-') {
            out_.push_back(u'-');
            digits.remove_prefix(1);
            --width;
        }
        if (static_cast<std::size_t>(std::max(width, 0)) > digits.size())
            out_.append(static_cast<std::size_t>(width) - digits.size(), u'0');
        appendASCII(out_, digits);
    }

    template <class Value>
    void appendPrinted(const Placeholder& spec, std::string_view cLength, Value value) {
        const CPlaceholder cSpec(spec, cLength);
        char buffer[128];
        const int printed = std::snprintf(buffer, sizeof buffer, cSpec.text(), value);
        NS_ASSERT(printed >= 0, kFunction, kSourceGroup);
        const auto length = static_cast<std::size_t>(printed);
        if (length < sizeof buffer) {
            appendASCII(out_, std::string_view(buffer, length));
            return;
        }
        std::string large(length + 1, '\0');
        std::snprintf(large.data(), large.size(), cSpec.text(), value);
        appendASCII(out_, std::string_view(large.data(), length));
    }

    std::u16string_view format_;
    std::size_t position_ = 0;
    ArgumentList arguments_;
    std::u16string out_;
};

// Widens utf8 into units while it is ASCII; answers how many bytes were.
std::size_t widenASCII(std::string_view utf8, char16_t* units) {
    std::size_t length = 0;
    for (; length < utf8.size(); ++length) {
        const auto byte = static_cast<unsigned char>(utf8[length]);
        if (byte >= 0x80) break;
        units[length] = byte;
    }
    return length;
}

std::u16string decodeFormat(std::string_view utf8) {
    auto decoded = unicode::decodeUTF8(utf8);
    const bool formatIsWellFormedUTF8 = decoded.has_value();
    NS_ASSERT(formatIsWellFormedUTF8, kFunction, kSourceGroup);
    return std::move(*decoded);
}

std::string_view presentText(const char* utf8) {
    NS_ASSERT(utf8 != nullptr, kFunction, kSourceGroup);
    return utf8;
}

}  // namespace

FormatText::FormatText(const char* utf8) : FormatText(presentText(utf8)) {}

FormatText::FormatText(std::string_view utf8) {
    if (utf8.size() <= kInlineUnits && widenASCII(utf8, inline_) == utf8.size()) {
        units_ = std::u16string_view(inline_, utf8.size());
        return;
    }
    owned_ = decodeFormat(utf8);
    units_ = owned_;
}

FormatText::FormatText(const Ref<String>& text) {
    NS_ASSERT(text != nullptr, kFunction, kSourceGroup);
    units_ = text->view();
}

FormatText::FormatText(const FormatText& other) { copyUnits(other); }

FormatText& FormatText::operator=(const FormatText& other) {
    if (this != &other) copyUnits(other);
    return *this;
}

// Units other decoded are copied; units it only views are viewed too.
void FormatText::copyUnits(const FormatText& other) {
    owned_.clear();
    if (other.units_.data() == other.inline_) {
        std::copy(other.units_.begin(), other.units_.end(), inline_);
        units_ = std::u16string_view(inline_, other.units_.size());
    } else if (other.units_.data() == other.owned_.data()) {
        owned_ = other.owned_;
        units_ = owned_;
    } else {
        units_ = other.units_;
    }
}

Ref<String> formatString(const FormatText& format, std::span<const FormatArgument> arguments) {
    return String::withUnits(Formatter(format.units(), arguments).run());
}

}  // namespace ns
