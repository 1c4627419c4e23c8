// Formatted text: every conversion against the text C and the platform give,
// and the programming errors that stop the process.
#include <clocale>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Format.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;

namespace {

struct Case {
    const char* format;
    std::vector<FormatArgument> arguments;
    std::u16string expected;
};

void expectFormats(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(formatString(c.format, c.arguments)->units(), c.expected);
    }
}

// Texts and numbers the cases format; the arguments only point at them.
struct FormatTest : ::testing::Test {
    Ref<String> text = u"text"_s;
    Ref<String> other = u"other"_s;
    Ref<String> astral = u"a\U0001F600b"_s;  // four UTF-16 units
    Ref<Number> number = Number::numberWithInteger(-12);
    Ref<Number> fraction = Number::numberWithDouble(2.5);
    Ref<MutableString> mutableText = MutableString::withString(u"changing");
    Ref<String> absent;
};

TEST_F(FormatTest, ObjectsInsertTheirDescriptions) {
    expectFormats({
        {"%@", {text}, u"text"},
        {"<%@> <%@> <%@>", {number, fraction, mutableText}, u"<-12> <2.5> <changing>"},
        {"%@|%@", {absent, nullptr}, u"(null)|(null)"},
        {"[%8@] [%-8@] [%.2@]", {text, text, text}, u"[    text] [text    ] [te]"},
        {"[%8@] [%.3@]", {absent, absent}, u"[  (null)] [(nu]"},
        // Widths and precisions count UTF-16 units, so a cut may split a pair.
        {"[%6@] [%-5@] [%.2@]", {astral, astral, astral}, u"[  a\U0001F600b] [a\U0001F600b ] [a\xD83D]"},
        {"%@ \U0001F600 %@", {text, other}, u"text \U0001F600 other"},
    });
}

TEST_F(FormatTest, IntegersAreCutToTheTypeTheLengthModifierNames) {
    const std::int64_t minimum = std::numeric_limits<std::int64_t>::min();
    expectFormats({
        {"%i %d %li %ld %lld %qd %zd %jd %td", {1, -2, 3L, -4L, 5LL, -6LL, 7, -8, 9}, u"1 -2 3 -4 5 -6 7 -8 9"},
        {"%u %lu %llu %zu", {1u, 2ul, 3ull, std::size_t{4}}, u"1 2 3 4"},
        {"%x %X %o", {255, 255, 8}, u"ff FF 10"},
        {"%02x%02x %02lx", {10, 255, 0x1ul}, u"0aff 01"},
        {"%x|%lx|%hx|%hhx", {-1, -1, -1, -1}, u"ffffffff|ffffffffffffffff|ffff|ff"},
        {"%hhd %hhu %hd %hu", {300, -1, 70000, -1}, u"44 255 4464 65535"},
        {"%d %u", {0x100000005LL, -1}, u"5 4294967295"},
        {"%d %lld %llu", {std::uint32_t{0xFFFFFFFF}, minimum, minimum}, u"-1 -9223372036854775808 9223372036854775808"},
        {"%d %d %u", {true, false, u'A'}, u"1 0 65"},
    });
}

TEST_F(FormatTest, FlagsWidthsAndPrecisions) {
    expectFormats({
        {"[%+d] [% d] [%+d]", {5, 5, -5}, u"[+5] [ 5] [-5]"},
        {"[%5d] [%-5d] [%05d] [%-05d]", {42, 42, -42, 42}, u"[   42] [42   ] [-0042] [42   ]"},
        {"[%02d] [%03u] [%0d] [%0*x]", {-5, 7, 9, 4, 255}, u"[-5] [007] [9] [00ff]"},
        {"[%.3d] [%8.3x] [%#x] [%#X] [%#o]", {7, 255, 255, 255, 8}, u"[007] [     0ff] [0xff] [0XFF] [010]"},
        {"[%*d] [%-*d] [%*d]", {4, 1, 4, 2, -4, 3}, u"[   1] [2   ] [3   ]"},
        {"[%.*f] [%.*f] [%*.*s]", {2, 3.14159, -1, 1.5, 5, 2, "abc"}, u"[3.14] [1.500000] [   ab]"},
        {"[%3$*1$.*2$d]", {6, 3, 5}, u"[   005]"},
        {"[%300d]", {1}, u"[" + std::u16string(299, u' ') + u"1]"},
    });
}

// The C library's own text for the same placeholder and the value passed
// as the C argument type the length modifier expects.
std::string printedByC(const std::string& spec, std::int64_t value) {
    char buffer[64];
    const char length = spec[spec.size() - 2];
    if (spec.find("ll") != std::string::npos)
        std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<long long>(value));
    else if (length == 'l')
        std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<long>(value));
    else if (length == 'z')
        std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<std::size_t>(value));
    else
        std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<int>(value));
    return buffer;
}

TEST(FormatIntegers, AgreeWithTheCLibrary) {
    const std::int64_t values[] = {0, 1, -1, 42, -42, 255, 300, 70000, INT32_MIN, INT32_MAX, INT64_MIN, INT64_MAX};
    for (const char* flags : {"", "5", "-5", "05", "0", "+", " ", ".3", "08.3", "#", "#08", "-08", "+06"})
        for (const char* length : {"", "hh", "h", "l", "ll", "z"})
            for (const char conversion : {'d', 'u', 'x', 'X', 'o'})
                for (const std::int64_t value : values) {
                    const std::string spec = std::string("%") + flags + length + conversion;
                    SCOPED_TRACE(spec + " of " + std::to_string(value));
                    const auto expected = String::withUTF8(printedByC(spec, value));
                    EXPECT_EQ(stringWithFormat(spec, value)->units(), expected->units());
                }
}

TEST_F(FormatTest, FloatingConversionsTakeDoubles) {
    const double infinity = std::numeric_limits<double>::infinity();
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    expectFormats({
        {"%f %F %.2f %.0f %#.0f", {1.5, 1.5, 2.345, 2.5, 2.0}, u"1.500000 1.500000 2.35 2 2."},
        {"%e %E %.1e", {1500.0, 0.00015, 1.25}, u"1.500000e+03 1.500000E-04 1.2e+00"},
        {"%g %g %G %#g", {0.0001, 1e-10, 1e20, 1.5}, u"0.0001 1e-10 1E+20 1.50000"},
        {"%a %A", {1.0, 0.5}, u"0x1p+0 0X1P-1"},
        {"%lf %Lf %f", {1.0f, 2.0, 3.0L}, u"1.000000 2.000000 3.000000"},
        {"%f %F %e %g", {infinity, -infinity, notANumber, infinity}, u"inf -INF nan inf"},
        {"[%+.1f] [%08.2f] [%-8.2f]", {1.0, -1.5, 1.5}, u"[+1.0] [-0001.50] [1.50    ]"},
        {"%.200f", {1.0}, u"1." + std::u16string(200, u'0')},
    });
}

TEST_F(FormatTest, CharactersAndCTexts) {
    const char* absentText = nullptr;
    const char unterminated[] = {'a', 'b', 'c'};
    expectFormats({
        {"%c%c%c", {72, 'i', 0x141}, u"HiA"},  // an int cut to its low byte
        {"%c|%C|%C", {0xE9, 0x263A, 0x1F600}, u"\uFFFD|\u263A|\uF600"},
        {"[%3c] [%-3C]", {'x', u'y'}, u"[  x] [y  ]"},
        {"%s and %s", {"plain", std::string("owned")}, u"plain and owned"},
        {"%s|%.3s|%8s", {absentText, absentText, absentText}, u"(null)|(nu|  (null)"},
        {"%s %s", {"caf\xC3\xA9", "\xF0\x9F\x98\x80"}, u"caf\u00E9 \U0001F600"},
        {"%s|%x", {"bad \xFF byte", 1}, u"bad \uFFFD byte|1"},
        // Widths count output units, precisions count bytes read.
        {"[%5s] [%.4s] [%.*s]", {"caf\xC3\xA9", "caf\xC3\xA9", 3, unterminated}, u"[ caf\u00E9] [caf\uFFFD] [abc]"},
    });
}

TEST_F(FormatTest, PointersAndPercentSigns) {
    const void* nowhere = nullptr;
    const void* somewhere = reinterpret_cast<const void*>(std::uintptr_t{0xbeef});
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", static_cast<const void*>(number.get()));
    expectFormats({
        {"%p %p [%8p] [%-8p]", {nowhere, somewhere, somewhere, somewhere}, u"0x0 0xbeef [  0xbeef] [0xbeef  ]"},
        {"%p", {number}, String::withUTF8(buffer)->units()},
        {"100%% %d%%%%", {5}, u"100% 5%%"},
        {"%%", {}, u"%"},
        {"", {}, u""},
        {"no conversions \U0001F600", {}, u"no conversions \U0001F600"},
    });
}

TEST_F(FormatTest, PositionsNameTheirArguments) {
    expectFormats({
        {"%2$@ %1$@", {text, other}, u"other text"},
        {"%1$@%1$@ %2$d %2$x", {text, 255}, u"texttext 255 ff"},
        {"%3$s %1$.1f %2$05d", {1.25, 7, "c"}, u"c 1.2 00007"},
        {"[%1$*2$@] [%1$-*2$@]", {text, 6}, u"[  text] [text  ]"},
    });
}

TEST(FormatText, TakesEveryFormOfFormat) {
    const auto format = u"%@-%d"_s;
    const std::string utf8 = "\xC3\xA9%d";
    const auto number = Number::numberWithInteger(1);
    EXPECT_EQ(stringWithFormat(format, number, 2)->units(), u"1-2");
    EXPECT_EQ(stringWithFormat(std::u16string_view(u"%d"), 3)->units(), u"3");
    EXPECT_EQ(stringWithFormat(u"\u00E9%d", 4)->units(), u"\u00E94");
    EXPECT_EQ(stringWithFormat(utf8, 5)->units(), u"\u00E95");
    EXPECT_EQ(stringWithFormat(std::string_view("x%dy", 3), 6)->units(), u"x6");
    EXPECT_EQ(stringWithFormat("no arguments")->units(), u"no arguments");
}

TEST(FormatText, CopiesKeepTheirOwnDecodedText) {
    // Decoded in place, decoded by the UTF-8 decoder, and too long for in place.
    for (const std::string& utf8 : {std::string("short %d"), std::string("caf\xC3\xA9 %d"), std::string(200, 'x')}) {
        SCOPED_TRACE(utf8);
        const FormatText original(utf8);
        const FormatText copy = original;
        FormatText assigned(u"");
        assigned = original;
        for (const FormatText* duplicate : std::initializer_list<const FormatText*>{&copy, &assigned}) {
            EXPECT_EQ(duplicate->units(), original.units());
            EXPECT_NE(duplicate->units().data(), original.units().data());
        }
    }
}

// Restores the numeric locale the test changed.
class NumericLocale {
public:
    NumericLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {}
    ~NumericLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    bool useDecimalComma() {
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
            if (std::setlocale(LC_NUMERIC, name)) return true;
        return false;
    }

private:
    std::string saved_;
};

TEST(FormatLocale, DecimalPointIsAlwaysAPoint) {
    NumericLocale locale;
    if (!locale.useDecimalComma()) GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(stringWithFormat("%.2f %g %e", 1.5, 0.25, 1.5)->units(), u"1.50 0.25 1.500000e+00");
}

// The whole line an assertion in the formatter prints, as a regular expression.
std::string assertion(const std::string& condition) {
    std::string escaped;
    for (const char c : condition) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) escaped.push_back('\\');
        escaped.push_back(c);
    }
    return "Assertion failed: \\(" + escaped +
           "\\), function -\\[NSString initWithFormat:arguments:\\], file platform/foundation/Format\\.";
}

struct DeathCase {
    const char* format;
    std::vector<FormatArgument> arguments;
    const char* condition;
};

TEST_F(FormatTest, ProgrammingErrorsStopTheProcess) {
    const char* noFormat = nullptr;
    const DeathCase cases[] = {
        // The argument does not fit the conversion.
        {"%d", {text}, "isInteger(argument)"},
        {"%x", {1.5}, "isInteger(argument)"},
        {"%c", {"c"}, "isInteger(argument)"},
        {"%*d", {1.5, 1}, "isInteger(argument)"},
        {"%@", {5}, "argument.kind() == Kind::Object"},
        {"%@", {"text"}, "argument.kind() == Kind::Object"},
        {"%f", {5}, "argument.kind() == Kind::Double"},
        {"%f", {text}, "argument.kind() == Kind::Double"},
        {"%s", {text}, "argument.kind() == Kind::CString"},
        {"%p", {5}, "isAddress(argument)"},
        // Too few or too many arguments.
        {"%@ %@", {text}, "index < arguments_.size()"},
        {"%*d", {4}, "index < arguments_.size()"},
        {"%3$@", {text, text}, "index < arguments_.size()"},
        {"%@", {text, text}, "usedArguments == arguments_.size()"},
        {"plain", {1}, "usedArguments == arguments_.size()"},
        {"%2$@", {text, text}, "usedArguments == arguments_.size()"},
        // Positions everywhere or nowhere.
        {"%1$@ %@", {text, text}, "positionsEverywhereOrNowhere"},
        {"%@ %2$@", {text, text}, "positionsEverywhereOrNowhere"},
        {"%1$*d", {text, 1}, "positionsEverywhereOrNowhere"},
        {"%0$@", {text}, "position > 0"},
        // Malformed placeholders.
        {"%k", {}, "spec.type != ConversionType::Unknown"},
        {"%5%", {}, "spec.type != ConversionType::Unknown"},
        {"%ls", {"c"}, "lengthModifierFits(spec.length, spec.type)"},
        {"%hf", {1.0}, "lengthModifierFits(spec.length, spec.type)"},
        {"%Ld", {1}, "lengthModifierFits(spec.length, spec.type)"},
        {"50%", {}, "placeholderIsComplete"},
        {"%-5l", {1}, "placeholderIsComplete"},
        {"%99999999999d", {1}, "value <= kLargestNumber"},
        // Format texts.
        {"bad \xC3 UTF-8", {}, "formatIsWellFormedUTF8"},
        {noFormat, {}, "utf8 != nullptr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_DEATH(formatString(c.format, c.arguments), assertion(c.condition)) << (c.format ? c.format : "");
    }
    EXPECT_DEATH(formatString(absent, {}), assertion("text != nullptr"));
}

}  // namespace
