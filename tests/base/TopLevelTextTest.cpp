// The top-level text a screen finds in one pass must be exactly what reading
// the whole document into values finds there: the same text, or nothing
// where the full reading fails or holds no text under the key.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/PropertyListScreen.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/String.hpp"
#include "support/BinaryPropertyList.hpp"

using namespace testing_support;

namespace {

constexpr std::string_view kKey = "CFBundleExecutable";

std::optional<std::string> screened(std::span<const std::uint8_t> bytes) {
    auto text = ns::plistscreen::topLevelText(bytes, kKey);
    return text ? std::optional(*text) : std::nullopt;
}

std::optional<std::string> readWhole(std::span<const std::uint8_t> bytes) {
    const auto dictionary = ns::cast<ns::Dictionary>(ns::PropertyListSerialization::propertyListWithData(
        ns::Data::withBytes(bytes.data(), bytes.size()), ns::PropertyListMutability::Immutable, nullptr, nullptr));
    const auto text = dictionary ? dictionary->objectForKeyAs<ns::String>(u"CFBundleExecutable") : nullptr;
    return text ? std::optional(ns::utf8(text)) : std::nullopt;
}

std::string xml(const std::string& dictionaryBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n" +
           dictionaryBody + "</dict>\n</plist>\n";
}

std::string entry(const std::string& key, const std::string& value) { return "<key>" + key + "</key>" + value; }
std::string text(const std::string& value) { return "<string>" + value + "</string>"; }

struct Case {
    const char* name;
    Bytes document;
    std::optional<std::string> answer;
};

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

const Case kXMLCases[] = {
    {"plain", bytesOf(xml(entry("CFBundleExecutable", text("Calculator")))), "Calculator"},
    {"among others",
     bytesOf(xml(entry("CFBundleName", text("x")) + entry("CFBundleExecutable", text("App")) +
                 entry("LSMinimumSystemVersion", text("10.9")))),
     "App"},
    {"entity-coded name and text", bytesOf(xml(entry("CFBundle&#69;xecutabl&#x65;", text("A&amp;B&lt;&#x263A;")))),
     "A&B<\u263A"},
    {"CDATA in name and text", bytesOf(xml(entry("CFBundle<![CDATA[Executable]]>", text("<![CDATA[a<b>]]>c")))),
     "a<b>c"},
    {"comments around", bytesOf(xml("<!-- x -->" + entry("CFBundleExecutable", "<!-- y -->" + text("A")))), "A"},
    {"white space kept", bytesOf(xml(entry("CFBundleExecutable", text(" A\r\n")))), " A\r\n"},
    {"empty text", bytesOf(xml(entry("CFBundleExecutable", "<string/>"))), ""},
    {"byte-order mark", bytesOf("\xEF\xBB\xBF" + xml(entry("CFBundleExecutable", text("A")))), "A"},
    {"no plist element", bytesOf("<dict>" + entry("CFBundleExecutable", text("A")) + "</dict>"), "A"},
    {"twice: the last counts",
     bytesOf(xml(entry("CFBundleExecutable", text("A")) + entry("CFBundleExecutable", text("B")))), "B"},
    {"twice, text then number",
     bytesOf(xml(entry("CFBundleExecutable", text("A")) + entry("CFBundleExecutable", "<integer>1</integer>"))),
     std::nullopt},
    {"twice, number then text",
     bytesOf(xml(entry("CFBundleExecutable", "<integer>1</integer>") + entry("CFBundleExecutable", text("B")))), "B"},
    {"a number", bytesOf(xml(entry("CFBundleExecutable", "<integer>3</integer>"))), std::nullopt},
    {"a list of texts", bytesOf(xml(entry("CFBundleExecutable", "<array>" + text("A") + "</array>"))), std::nullopt},
    {"a dictionary holding the key",
     bytesOf(xml(entry("CFBundleExecutable", "<dict>" + entry("CFBundleExecutable", text("A")) + "</dict>"))),
     std::nullopt},
    {"only below the top level",
     bytesOf(xml(entry("Nested", "<dict>" + entry("CFBundleExecutable", text("A")) + "</dict>"))), std::nullopt},
    {"in a dictionary in a list",
     bytesOf("<plist><array><dict>" + entry("CFBundleExecutable", text("A")) + "</dict></array></plist>"),
     std::nullopt},
    {"name with white space", bytesOf(xml(entry(" CFBundleExecutable", text("A")))), std::nullopt},
    {"name with more", bytesOf(xml(entry("CFBundleExecutable&amp;", text("A")))), std::nullopt},
    {"missing", bytesOf(xml(entry("CFBundleName", text("A")))), std::nullopt},
    {"key without a value", bytesOf(xml(entry("CFBundleExecutable", text("A")) + "<key>x</key>")), std::nullopt},
    {"empty key element", bytesOf(xml(entry("CFBundleExecutable", text("A")) + "<key/>" + text("B"))), std::nullopt},
    {"malformed number elsewhere",
     bytesOf(xml(entry("CFBundleExecutable", text("A")) + entry("n", "<integer>12abc</integer>"))), std::nullopt},
    {"text elsewhere not UTF-8", bytesOf(xml(entry("CFBundleExecutable", text("A")) + entry("n", text("\xC0\xAF")))),
     std::nullopt},
    {"the text not UTF-8", bytesOf(xml(entry("CFBundleExecutable", text("\xED\xA0\x80")))), std::nullopt},
    // The bytes of a document must be UTF-8 as they stand, whatever its
    // markup would join.
    {"UTF-8 split by a CDATA section", bytesOf(xml(entry("CFBundleExecutable", text("<![CDATA[\xC3]]>\xBC")))),
     std::nullopt},
    {"bytes not UTF-8 in a value a later one replaces",
     bytesOf(xml(entry("CFBundleExecutable", text("A")) + entry("Other", text("\xFF")) + entry("Other", text("B")))),
     std::nullopt},
    {"unknown reference", bytesOf(xml(entry("CFBundleExecutable", text("&nbsp;")))), std::nullopt},
    {"junk after a tag name", bytesOf(xml(entry("CFBundleExecutable", "<string!>A</string>"))), std::nullopt},
    {"unknown tag", bytesOf(xml(entry("CFBundleExecutable", "<String>A</String>"))), std::nullopt},
    {"text after the document", bytesOf(xml(entry("CFBundleExecutable", text("A"))) + "junk"), std::nullopt},
    {"two objects", bytesOf("<plist><dict></dict><dict>" + entry("CFBundleExecutable", text("A")) + "</dict></plist>"),
     std::nullopt},
    {"a list at the top", bytesOf("<plist><array>" + text("CFBundleExecutable") + text("A") + "</array></plist>"),
     std::nullopt},
    {"truncated", bytesOf(xml(entry("CFBundleExecutable", text("A"))).substr(0, 160)), std::nullopt},
    {"a lone <", bytesOf("<"), std::nullopt},
    // Where libplist reads XML its own way, the screen follows it.
    {"single quotes quote nothing", bytesOf(xml(entry("CFBundleExecutable", "<string a='>'>B</string>"))), "'>B"},
    {"double quotes hide the end of a declaration",
     bytesOf("<?x a=\"?>\"?>" + xml(entry("CFBundleExecutable", text("A")))), "A"},
    {"a quote left open in the document type",
     bytesOf("<!DOCTYPE plist \"a><plist><dict>" + entry("CFBundleExecutable", text("A")) + "</dict></plist>"),
     std::nullopt},
    {"a comment ended by its own opening",
     bytesOf("<!--><plist><dict>" + entry("CFBundleExecutable", text("A")) + "</dict></plist>"), std::nullopt},
    {"a tag name running on after a slash", bytesOf(xml(entry("CFBundleExecutable", "<string/x>B</string>"))),
     std::nullopt},
    {"a numeric reference of eight characters", bytesOf(xml(entry("CFBundleExecutable", text("&#0000065;")))), "A"},
    {"a numeric reference of nine characters", bytesOf(xml(entry("CFBundleExecutable", text("&#00000065;")))),
     std::nullopt},
};

// Binary documents by hand: object 0 is the top dictionary.
const Case kBinaryCases[] = {
    {"plain",
     binaryDocument({dictionaryObject({{1, 2}}), asciiStringObject("CFBundleExecutable"), asciiStringObject("App")}),
     "App"},
    {"UTF-16 name and text",
     binaryDocument({dictionaryObject({{1, 2}}), utf16StringObject(u"CFBundleExecutable"),
                     utf16StringObject(u"Gr\u00FC\u00DFe \U0001F600")}),
     "Gr\u00FC\u00DFe \U0001F600"},
    {"UTF-8 bytes in an ASCII text",
     binaryDocument(
         {dictionaryObject({{1, 2}}), asciiStringObject("CFBundleExecutable"), asciiStringObject("Gr\xC3\xBC")}),
     "Gr\xC3\xBC"},
    {"ASCII text not UTF-8",
     binaryDocument({dictionaryObject({{1, 2}}), asciiStringObject("CFBundleExecutable"), asciiStringObject("\xFF")}),
     std::nullopt},
    {"text elsewhere not UTF-8",
     binaryDocument({dictionaryObject({{1, 2}, {3, 3}}), asciiStringObject("CFBundleExecutable"),
                     asciiStringObject("A"), asciiStringObject("\x80")}),
     std::nullopt},
    {"twice: the last counts",
     binaryDocument({dictionaryObject({{1, 2}, {1, 3}}), asciiStringObject("CFBundleExecutable"),
                     asciiStringObject("A"), asciiStringObject("B")}),
     "B"},
    {"twice, text then true",
     binaryDocument(
         {dictionaryObject({{1, 2}, {1, 3}}), asciiStringObject("CFBundleExecutable"), asciiStringObject("A"), {0x09}}),
     std::nullopt},
    {"a number", binaryDocument({dictionaryObject({{1, 2}}), asciiStringObject("CFBundleExecutable"), {0x10, 0x05}}),
     std::nullopt},
    {"only below the top level",
     binaryDocument({dictionaryObject({{1, 2}}), asciiStringObject("Nested"), dictionaryObject({{3, 4}}),
                     asciiStringObject("CFBundleExecutable"), asciiStringObject("A")}),
     std::nullopt},
    {"a list at the top", binaryDocument({arrayObject({1}), asciiStringObject("CFBundleExecutable")}), std::nullopt},
    // Binary texts marked UTF-16 hold any units, as our strings do.
    {"unpaired surrogate elsewhere",
     binaryDocument({dictionaryObject({{1, 2}, {3, 2}}), asciiStringObject("CFBundleExecutable"),
                     asciiStringObject("A"), utf16StringObject(u"\xD800")}),
     "A"},
    {"unpaired surrogate in the answer",
     binaryDocument(
         {dictionaryObject({{1, 2}}), asciiStringObject("CFBundleExecutable"), utf16StringObject(u"A\xDC00")}),
     "A\xEF\xBF\xBD"},
    {"empty text marked UTF-16 elsewhere",
     binaryDocument({dictionaryObject({{1, 2}, {3, 4}}), asciiStringObject("CFBundleExecutable"),
                     asciiStringObject("A"), asciiStringObject("x"), utf16StringObject(u"")}),
     "A"},
    {"U+0000 in a key elsewhere",
     binaryDocument({dictionaryObject({{1, 2}, {3, 2}}), asciiStringObject("CFBundleExecutable"),
                     asciiStringObject("A"), utf16StringObject(std::u16string(u"a\0b", 3))}),
     "A"},
    {"reference past the table",
     binaryDocument(
         {dictionaryObject({{1, 2}, {1, 9}}), asciiStringObject("CFBundleExecutable"), asciiStringObject("A")}),
     std::nullopt},
};

class TopLevelText : public ::testing::TestWithParam<Case> {};

TEST_P(TopLevelText, IsWhatTheFullReadingFinds) {
    const auto& c = GetParam();
    EXPECT_EQ(readWhole(c.document), c.answer) << "the full reading";
    EXPECT_EQ(screened(c.document), c.answer) << "the screen";
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char c : std::string_view(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(XML, TopLevelText, ::testing::ValuesIn(kXMLCases), caseName);
INSTANTIATE_TEST_SUITE_P(Binary, TopLevelText, ::testing::ValuesIn(kBinaryCases), caseName);

// Every cut of a real document, and every byte of it changed, in both
// encodings: the one pass and the full reading agree on each.
TEST(TopLevelTextAgreement, OnEveryCutAndDamageOfARealDocument) {
    const std::string info =
        xml(entry("CFBundleDevelopmentRegion", text("en")) + entry("CFBundleExecutable", text("Calcul&amp;ator")) +
            entry("CFBundleIdentifier", text("com.example.calculator")) +
            entry("LSRequiresNativeExecution", "<true/>") + entry("NSHumanReadableCopyright", text("\u00A9 2024")) +
            entry("UTExportedTypeDeclarations",
                  "<array><dict>" + entry("UTTypeConformsTo", "<array/>") + "</dict></array>"));
    const auto whole = ns::PropertyListSerialization::propertyListWithData(
        ns::Data::withString(info), ns::PropertyListMutability::Immutable, nullptr, nullptr);
    const auto binary =
        ns::PropertyListSerialization::dataWithPropertyList(whole, ns::PropertyListFormat::Binary, nullptr);
    ASSERT_TRUE(binary);
    for (const auto& document : {bytesOf(info), binary->storage()}) {
        ASSERT_EQ(screened(document), "Calcul&ator");
        for (std::size_t length = 0; length < document.size(); ++length) {
            const Bytes cut(document.begin(), document.begin() + static_cast<std::ptrdiff_t>(length));
            ASSERT_EQ(screened(cut), readWhole(cut)) << "cut at " << length;
        }
        for (std::size_t at = 0; at < document.size(); ++at) {
            for (const std::uint8_t value : {0x00, 0x01, 0x0F, 0x20, 0x26, 0x2F, 0x3C, 0x3E, 0x7F, 0x80, 0xC3, 0xFF}) {
                Bytes damaged = document;
                damaged[at] = value;
                ASSERT_EQ(screened(damaged), readWhole(damaged)) << "byte " << at << " set to " << int{value};
            }
        }
    }
}

}  // namespace
