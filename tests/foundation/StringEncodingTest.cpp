// Text from bytes in a named encoding, and the detection of the encoding of
// bytes whose encoding nobody gave: what is detected, what is not sure
// enough to count, and that a detected text is the whole of the bytes.
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/StringEncoding.hpp"

using namespace ns;

namespace {

Ref<Data> bytes(std::string_view text) { return Data::withString(text); }

std::u16string textOr(const Ref<String>& text, std::u16string_view absent = u"<absent>") {
    return text ? text->units() : std::u16string(absent);
}

// A Japanese sentence in Shift_JIS: これは日本語の文章です。
constexpr std::string_view kShiftJIS =
    "\x82\xb1\x82\xea\x82\xcd\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7\x81\x42"
    "\x8d\xa1\x93\xfa\x82\xcd\x82\xc6\x82\xc4\x82\xe0\x97\xc7\x82\xa2\x93\x56\x8b\x43\x82\xc5\x82\xb7\x82\xcb\x81\x42";

}  // namespace

TEST(StringEncoding, EachEncodingTakesOnlyItsOwnBytes) {
    const struct {
        std::string_view bytes;
        NSStringEncoding encoding;
        std::u16string_view text;
    } cases[] = {
        {"gr\xC3\xBC\xC3\x9F"
         "e",
         NSUTF8StringEncoding, u"grüße"},
        {"\xE9", NSUTF8StringEncoding, u"<absent>"},
        {"\xEF\xBB\xBFhi", NSUTF8StringEncoding, u"\uFEFFhi"},
        {"\xE9\xFF", NSISOLatin1StringEncoding, u"éÿ"},
        {"plain", NSASCIIStringEncoding, u"plain"},
        {"caf\xE9", NSASCIIStringEncoding, u"<absent>"},
        {std::string_view("\xFF\xFE"
                          "a\0",
                          4),
         NSUnicodeStringEncoding, u"a"},
        {std::string_view("\xFE\xFF\0a", 4), NSUnicodeStringEncoding, u"a"},
        {std::string_view("\0a\0b", 4), NSUnicodeStringEncoding, u"ab"},  // big-endian without a mark
        {std::string_view("\0a\0", 3), NSUnicodeStringEncoding, u"<absent>"},
        {std::string_view("a\0", 2), NSUTF16LittleEndianStringEncoding, u"a"},
        {"\x80", NSWindowsCP1252StringEncoding, u"€"},
        {kShiftJIS.substr(0, 4), NSShiftJISStringEncoding, u"これ"},
        {"", NSUTF8StringEncoding, u""},
        {"x", 999, u"<absent>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOr(stringWithData(*bytes(c.bytes), c.encoding)), c.text)
            << c.encoding << " " << testing::PrintToString(std::string(c.bytes));
}

TEST(StringEncoding, DetectionAnswersOnlyWhenSureAndDropsTheByteOrderMark) {
    const struct {
        std::string_view bytes;
        NSStringEncoding encoding;  // 0: not sure enough
        std::u16string_view text;
    } cases[] = {
        {"gr\xC3\xBC\xC3\x9F"
         "e",
         NSUTF8StringEncoding, u"grüße"},
        {"\xEF\xBB\xBFhi", NSUTF8StringEncoding, u"hi"},
        {std::string_view("\xFF\xFE"
                          "a\0",
                          4),
         NSUTF16LittleEndianStringEncoding, u"a"},
        {std::string_view("\0\0\xFE\xFF\0\0\0a", 8), NSUTF32BigEndianStringEncoding, u"a"},
        {kShiftJIS, NSShiftJISStringEncoding, u"これは日本語の文章です。今日はとても良い天気ですね。"},
        {"Der Fu\xDF"
         "ball ist rund und die Stra\xDF"
         "e ist lang, \xFC"
         "ber alles",
         NSISOLatin1StringEncoding, u"Der Fußball ist rund und die Straße ist lang, über alles"},
        {"\xE9", 0, u"<absent>"},
        {"hello world", 0, u"<absent>"},
        {"", 0, u"<absent>"},
    };
    for (const auto& c : cases) {
        Ref<String> text;
        EXPECT_EQ(stringEncodingForData(*bytes(c.bytes), &text), c.encoding)
            << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(textOr(text), c.text);
    }
}

TEST(StringEncoding, ADetectionMustHoldForTheWholeData) {
    // UTF-8 in the 64 KiB the detector weighs, then a byte that is not.
    std::string text;
    while (text.size() < 70 * 1024) text += "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 ";
    Ref<String> converted;
    EXPECT_EQ(stringEncodingForData(*bytes(text), &converted), NSUTF8StringEncoding);
    text += "\xFF";
    converted = nullptr;
    EXPECT_NE(stringEncodingForData(*bytes(text), &converted), NSUTF8StringEncoding);
}
