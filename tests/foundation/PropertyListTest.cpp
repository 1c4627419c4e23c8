// Property-list serialization: round trips of every value kind in both
// encodings, the mutability options, and hostile or malformed input, which
// must give absent and an error, never a crash, a hang or a memory blow-up.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "support/BinaryPropertyList.hpp"

using namespace ns;

namespace {

using testing_support::arrayObject;
using testing_support::binaryDocument;
using testing_support::Bytes;

constexpr PropertyListFormat kFormats[] = {PropertyListFormat::XML, PropertyListFormat::Binary};

Ref<Object> read(const Ref<Data>& data, Ref<Error>* error = nullptr, PropertyListFormat* format = nullptr,
                 PropertyListMutability mutability = PropertyListMutability::Immutable) {
    return PropertyListSerialization::propertyListWithData(data, mutability, format, error);
}

Ref<Object> read(std::string_view text, Ref<Error>* error = nullptr) { return read(Data::withString(text), error); }

Ref<Data> write(const Ref<Object>& value, PropertyListFormat format, Ref<Error>* error = nullptr) {
    return PropertyListSerialization::dataWithPropertyList(value, format, error);
}

Ref<Object> roundTrip(const Ref<Object>& value, PropertyListFormat format) {
    const auto data = write(value, format);
    return data ? read(data) : nullptr;
}

const char* name(PropertyListFormat format) { return format == PropertyListFormat::XML ? "XML" : "binary"; }

Ref<Number> integer(std::int64_t value) { return Number::numberWithInteger(value); }

std::string nested(std::size_t depth, std::string_view open, std::string_view close, std::string_view middle) {
    std::string text = "<plist>";
    for (std::size_t i = 0; i < depth; ++i) text += open;
    text += middle;
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text + "</plist>";
}

Ref<Data> dataOf(const Bytes& bytes) { return Data::withBytes(bytes); }

void expectCorruptError(const Ref<Error>& error, const std::string& label) {
    ASSERT_TRUE(error) << label;
    EXPECT_EQ(utf8(error->domain()), "NSCocoaErrorDomain") << label;
    EXPECT_EQ(error->code(), NSPropertyListReadCorruptError) << label;
    const auto debug = error->userInfo()->objectForKeyAs<String>(NSDebugDescriptionErrorKey);
    EXPECT_TRUE(debug && !debug->isEmpty()) << label;
}

const char* const kSampleXML = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<!-- what a tool prints -->
	<key>com.apple.security.app-sandbox</key>
	<true/>
	<key>list</key>
	<array>
		<integer>-7</integer>
		<real>2.5</real>
		<string>a &amp; b &#x263A; <![CDATA[<raw>]]></string>
		<date>2024-05-01T13:45:10Z</date>
		<data>AAEC/w==</data>
		<false/>
	</array>
</dict>
</plist>
)";

}  // namespace

TEST(PropertyList, EveryValueKindSurvivesBothEncodings) {
    const auto bytes = [] {
        Data::Bytes all;
        for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
        return all;
    }();
    const Ref<Object> values[] = {
        u""_s,
        u"h\u00e9llo <&> \"quoted\" 'single' \U0001F600"_s,
        integer(0),
        integer(-1),
        integer(42),
        integer(INT64_MIN),
        integer(INT64_MAX),
        Number::numberWithUnsignedInteger(UINT64_MAX),
        Number::numberWithUnsignedInteger(1ULL << 63),
        Number::numberWithDouble(0.1),
        Number::numberWithDouble(-2.5e-300),
        Number::numberWithDouble(1e300),
        Number::numberWithDouble(INFINITY),
        Number::numberWithDouble(-INFINITY),
        Number::numberWithBool(true),
        Number::numberWithBool(false),
        Date::withTimeIntervalSinceReferenceDate(0),
        Date::withTimeIntervalSince1970(1714571110),
        Date::withTimeIntervalSinceReferenceDate(-3e9),          // 1905, beyond 32-bit seconds
        Date::withTimeIntervalSinceReferenceDate(4e9),           // 2127
        Date::withTimeIntervalSinceReferenceDate(-63113904000),  // 0001-01-01
        Date::withTimeIntervalSinceReferenceDate(252423993599),  // 9999-12-31 23:59:59
        Data::data(),
        Data::withBytes(bytes),
        Array::array(),
        Dictionary::dictionary(),
        Array::withObjects({integer(1), u"two"_s, Array::withObjects({Dictionary::dictionary()})}),
        Dictionary::withEntries({{u"\u00fcber"_s, Array::withObjects({integer(-1), Number::numberWithBool(true)})},
                                 {u"nested"_s, Dictionary::withEntries({{u"deeper"_s, Data::withString("x")}})},
                                 {u""_s, u"empty key"_s}}),
    };
    for (const auto format : kFormats) {
        for (const auto& value : values) {
            const auto label = std::string(name(format)) + " " + utf8(value->description());
            // Every value both as the document's root and inside a list.
            const auto back = roundTrip(value, format);
            ASSERT_TRUE(back) << label;
            EXPECT_TRUE(isEqual(back, value)) << label << " came back as " << utf8(back->description());
            const auto inList = cast<Array>(roundTrip(Array::withObjects({value}), format));
            ASSERT_TRUE(inList && inList->count() == 1) << label;
            EXPECT_TRUE(isEqual(inList->objectAtIndex(0), value)) << label;
        }
    }
}

TEST(PropertyList, NumbersKeepTheirKind) {
    struct Case {
        Ref<Number> number;
        Number::Kind kind;
    };
    const Case cases[] = {
        {integer(INT64_MIN), Number::Kind::Signed},
        {integer(-1), Number::Kind::Signed},
        {integer(7), Number::Kind::Signed},
        {Number::numberWithUnsignedInteger(UINT64_MAX), Number::Kind::Unsigned},
        {Number::numberWithDouble(3), Number::Kind::Double},
        {Number::numberWithBool(true), Number::Kind::Boolean},
    };
    for (const auto format : kFormats) {
        for (const auto& c : cases) {
            const auto back = cast<Number>(roundTrip(c.number, format));
            ASSERT_TRUE(back) << name(format);
            EXPECT_EQ(back->kind(), c.kind) << name(format) << " " << utf8(c.number->description());
            EXPECT_EQ(back->unsignedIntegerValue(), c.number->unsignedIntegerValue()) << name(format);
        }
    }
}

TEST(PropertyList, BinaryDatesKeepFractionsOfASecond) {
    // XML dates hold whole seconds; the binary encoding holds a double.
    for (const double seconds : {-99.5, 0.25, 736285510.123456}) {
        const auto back =
            cast<Date>(roundTrip(Date::withTimeIntervalSinceReferenceDate(seconds), PropertyListFormat::Binary));
        ASSERT_TRUE(back);
        EXPECT_DOUBLE_EQ(back->timeIntervalSinceReferenceDate(), seconds);
    }
}

TEST(PropertyList, DatesOutsideWhatAnEncodingSpellsAreRefused) {
    struct Case {
        double seconds;
        bool inXML;
        bool inBinary;
    };
    const Case cases[] = {
        {-63113904001.0, false, true},  // before the year 1
        {252423993600.0, false, true},  // the year 10000
        {1e300, false, true},          {INFINITY, false, false}, {NAN, false, false},
    };
    for (const auto& c : cases) {
        const auto date = Date::withTimeIntervalSinceReferenceDate(c.seconds);
        for (const auto format : kFormats) {
            Ref<Error> error;
            const auto written = write(Array::withObjects({date}), format, &error);
            const bool expected = format == PropertyListFormat::XML ? c.inXML : c.inBinary;
            EXPECT_EQ(static_cast<bool>(written), expected) << c.seconds << " " << name(format);
            if (written) {
                EXPECT_TRUE(isEqual(read(written), Array::withObjects({date}))) << c.seconds;
            } else {
                ASSERT_TRUE(error);
                EXPECT_EQ(error->code(), NSPropertyListWriteInvalidError);
            }
        }
    }
    // A binary document may hold any double; one that is not a finite
    // number is no date.
    const auto nanDate = binaryDocument({{0x33, 0x7F, 0xF8, 0, 0, 0, 0, 0, 0}});
    Ref<Error> error;
    EXPECT_FALSE(read(dataOf(nanDate), &error));
    expectCorruptError(error, "NaN date");
}

TEST(PropertyList, ReadsWhatToolsWriteAndReportsTheEncoding) {
    PropertyListFormat format = PropertyListFormat::Binary;
    Ref<Error> error;
    const auto root = cast<Dictionary>(read(Data::withString(kSampleXML), &error, &format));
    ASSERT_TRUE(root) << (error ? utf8(error->description()) : "");
    EXPECT_FALSE(error);
    EXPECT_EQ(format, PropertyListFormat::XML);
    EXPECT_TRUE(isEqual(root->objectForKey(u"com.apple.security.app-sandbox"), Number::numberWithBool(true)));
    const auto list = root->objectForKeyAs<Array>(u"list");
    ASSERT_TRUE(list && list->count() == 6);
    EXPECT_TRUE(isEqual(list->objectAtIndex(0), integer(-7)));
    EXPECT_EQ(utf8(list->objectAtIndexAs<String>(2)), "a & b \u263A <raw>");
    EXPECT_TRUE(isEqual(list->objectAtIndex(3), Date::withTimeIntervalSince1970(1714571110)));
    EXPECT_TRUE(isEqual(list->objectAtIndex(4), Data::withString(std::string("\x00\x01\x02\xff", 4))));

    const auto binary = write(root, PropertyListFormat::Binary);
    ASSERT_TRUE(binary);
    EXPECT_TRUE(isEqual(read(binary, nullptr, &format), root));
    EXPECT_EQ(format, PropertyListFormat::Binary);
}

TEST(PropertyList, AcceptsWhatWellFormedXMLMayHold) {
    struct Case {
        std::string text;
        Ref<Object> expected;
    };
    const Case cases[] = {
        {"<plist version=\"1.0\"><dict><key>a</key><!-- note --><integer> 5 </integer></dict></plist>",
         Dictionary::withEntries({{u"a"_s, integer(5)}})},
        {"<array><true/></array>", Array::withObjects({Number::numberWithBool(true)})},
        {"<plist note=\"a > b\"><string/></plist>\n<!-- after -->\n", u""_s},
        {"<plist><string>&lt;&gt;&amp;&quot;&apos;&#65;&#x42;</string></plist>", u"<>&\"'AB"_s},
        {"<plist><integer>0x1F</integer></plist>", integer(31)},
        {"<plist><integer>+7</integer></plist>", integer(7)},
        {"<plist><real>+infinity</real></plist>", Number::numberWithDouble(INFINITY)},
        {"<plist><real>-1e-3</real></plist>", Number::numberWithDouble(-1e-3)},
        {"<plist><date>999-12-31T23:59:59Z</date></plist>", Date::withTimeIntervalSinceReferenceDate(-31588531201.0)},
        {"<plist><data>\n\tAAEC\n\tAw==\n</data></plist>", Data::withString(std::string("\0\1\2\3", 4))},
        {"<plist><dict><key>k</key><string>1</string><key>k</key><string>2</string></dict></plist>",
         Dictionary::withEntries({{u"k"_s, u"2"_s}})},
    };
    for (const auto& c : cases) {
        Ref<Error> error;
        const auto value = read(c.text, &error);
        EXPECT_TRUE(isEqual(value, c.expected)) << c.text << (error ? " " + utf8(error->description()) : "");
    }
}

TEST(PropertyList, WritesXMLWithTheStandardPreambleAndSortedKeys) {
    const auto value = Dictionary::withEntries({{u"b"_s, integer(1)}, {u"a"_s, Number::numberWithBool(true)}});
    const auto xml = write(value, PropertyListFormat::XML);
    ASSERT_TRUE(xml);
    EXPECT_EQ(
        xml->view(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n\t<true/>\n\t<key>b</key>\n\t<integer>1</integer>\n"
        "</dict>\n</plist>\n");
    const auto binary = write(value, PropertyListFormat::Binary);
    ASSERT_TRUE(binary);
    EXPECT_TRUE(binary->view().starts_with("bplist00"));
}

TEST(PropertyList, MutabilityOptionsReachEveryLevel) {
    const auto document =
        write(Dictionary::withEntries({{u"list"_s, Array::withObjects({u"text"_s, Data::withString("d")})}}),
              PropertyListFormat::Binary);
    struct Case {
        PropertyListMutability option;
        bool containers;
        bool leaves;
    };
    const Case cases[] = {
        {PropertyListMutability::Immutable, false, false},
        {PropertyListMutability::MutableContainers, true, false},
        {PropertyListMutability::MutableContainersAndLeaves, true, true},
    };
    for (const auto& c : cases) {
        const auto root = read(document, nullptr, nullptr, c.option);
        const auto list = cast<Dictionary>(root)->objectForKeyAs<Array>(u"list");
        ASSERT_TRUE(list);
        EXPECT_EQ(isKind<MutableDictionary>(root), c.containers);
        EXPECT_EQ(isKind<MutableArray>(list), c.containers);
        EXPECT_EQ(isKind<MutableString>(list->objectAtIndex(0)), c.leaves);
        EXPECT_EQ(isKind<MutableData>(list->objectAtIndex(1)), c.leaves);
    }
}

TEST(PropertyList, DeepCopiesAreUnchangeableAllTheWayDown) {
    auto inner = MutableArray::array();
    inner->addObject(MutableString::withString(u"a"));
    auto outer = MutableDictionary::dictionary();
    outer->setObject(inner, u"inner");
    const auto copy =
        cast<Dictionary>(PropertyListSerialization::propertyListDeepCopy(outer, PropertyListMutability::Immutable));
    ASSERT_TRUE(copy);
    inner->addObject(u"b"_s);
    const auto copiedInner = copy->objectForKeyAs<Array>(u"inner");
    ASSERT_TRUE(copiedInner);
    EXPECT_EQ(copiedInner->count(), 1u);
    EXPECT_FALSE(isKind<MutableDictionary>(copy));
    EXPECT_FALSE(isKind<MutableArray>(copiedInner));
    EXPECT_FALSE(isKind<MutableString>(copiedInner->objectAtIndex(0)));
    EXPECT_FALSE(PropertyListSerialization::propertyListDeepCopy(Array::withObjects({Null::null()}),
                                                                 PropertyListMutability::Immutable));
}

TEST(PropertyList, RefusesToWriteWhatNoPropertyListHolds) {
    auto tooDeep = Array::array();
    for (int i = 0; i < 600; ++i) tooDeep = Array::withObjects({tooDeep});
    auto selfHolding = MutableArray::array();
    selfHolding->addObject(selfHolding);
    struct Case {
        Ref<Object> value;
        const char* className;
    };
    const Case cases[] = {
        {nullptr, "nil"},
        {Null::null(), "NSNull"},
        {Array::withObjects({integer(1), URL::fileURLWithPath(u"/tmp"_s)}), "NSURL"},
        {Dictionary::withEntries({{integer(1), u"number key"_s}}), "NSNumber"},
        {tooDeep, "NSArray"},
        {selfHolding, "NSMutableArray"},
    };
    EXPECT_FALSE(PropertyListSerialization::propertyListIsValid(Date::withTimeIntervalSinceReferenceDate(NAN)));
    for (const auto& c : cases) {
        EXPECT_FALSE(PropertyListSerialization::propertyListIsValid(c.value)) << c.className;
        for (const auto format : kFormats) {
            Ref<Error> error;
            EXPECT_FALSE(write(c.value, format, &error)) << c.className;
            ASSERT_TRUE(error) << c.className;
            EXPECT_EQ(error->code(), NSPropertyListWriteInvalidError);
            EXPECT_NE(utf8(error->description()).find(std::string("type '") + c.className + "'"), std::string::npos)
                << utf8(error->description());
        }
    }
    selfHolding->removeAllObjects();  // the cycle would outlive the test
    EXPECT_TRUE(PropertyListSerialization::propertyListIsValid(Dictionary::withEntries({{u"k"_s, Date::date()}})));
}

TEST(PropertyList, MalformedXMLGivesAbsentAndAnError) {
    const std::string cases[] = {
        "",
        "hello",
        "<plist><dict><key>a</key></dict></plist>",  // key without value
        "<plist><dict><true/></dict></plist>",       // value without key
        "<plist><dict><key>a</key><key>b</key><true/></dict></plist>",
        "<plist><true/><false/></plist>",  // two objects
        "<plist><true/></plist><array>",   // junk after the end
        "<plist></plist>",
        "<plist><integer>12abc</integer></plist>",
        "<plist><integer>18446744073709551616</integer></plist>",
        "<plist><integer>-9223372036854775809</integer></plist>",
        "<plist><integer/></plist>",
        "<plist><real>abc</real></plist>",
        "<plist><date>yesterday</date></plist>",
        "<plist><date>2024-13-01T00:00:00Z</date></plist>",
        "<plist><data>!!!</data></plist>",
        "<plist><data>AAECAw</data></plist>",  // cut base64
        "<plist><true>yes</true></plist>",
        "<plist><string>\xff\xfe</string></plist>",  // not UTF-8
        "<plist><string>&bogus;</string></plist>",
        "<plist><string>&#xD800;</string></plist>",
        std::string("<plist><string>a\0b</string></plist>", 34),
        "<plist><array></dict></plist>",
        "<plist><unknown/></plist>",
        "<plist><key>a</key></plist>",
        "<plist><!-- never closed <true/></plist>",
        "<!DOCTYPE plist [ <!ENTITY x \"y\"> ]><plist><string>&x;</string></plist>",
        "<plist><array note=\"<array>\"></array></plist>",
        "<plist><array><true/>",  // truncated
        nested(513, "<array>", "</array>", ""),
        nested(100000, "<dict><key>k</key>", "</dict>", "<true/>"),
    };
    for (const auto& text : cases) {
        Ref<Error> error;
        EXPECT_FALSE(read(text, &error)) << text.substr(0, 80);
        expectCorruptError(error, text.substr(0, 80));
    }
    EXPECT_TRUE(read(nested(512, "<array>", "</array>", "<true/>")));
    EXPECT_TRUE(read("\xEF\xBB\xBF<plist><integer>5</integer></plist>"));  // byte-order mark
}

TEST(PropertyList, EveryCutOfADocumentFailsCleanly) {
    const std::string xml = kSampleXML;
    const auto closing = xml.rfind("</plist>");
    for (std::size_t length = 0; length < closing + 8; ++length) {
        Ref<Error> error;
        EXPECT_FALSE(read(xml.substr(0, length), &error)) << length;
        EXPECT_TRUE(error) << length;
    }
    const auto binary = write(read(kSampleXML), PropertyListFormat::Binary);
    ASSERT_TRUE(binary);
    for (std::size_t length = 0; length < binary->length(); ++length) {
        Ref<Error> error;
        EXPECT_FALSE(read(binary->subdataWithRange({0, length}), &error)) << length;
        EXPECT_TRUE(error) << length;
    }
}

TEST(PropertyList, HostileBinaryDocumentsGiveAbsentAndAnError) {
    const Bytes trueObject{0x09};
    std::vector<Bytes> chain;  // each list holds the next one
    for (std::uint32_t i = 0; i < 100000; ++i) chain.push_back(arrayObject({i + 1}));
    chain.push_back(trueObject);
    std::vector<Bytes> doubling;  // each list holds the next one twice: 2^60 copies
    for (std::uint32_t i = 0; i < 60; ++i) doubling.push_back(arrayObject({i + 1, i + 1}));
    doubling.push_back(trueObject);

    struct Case {
        const char* label;
        Bytes bytes;
    };
    const Case cases[] = {
        {"magic only", {'b', 'p', 'l', 'i', 's', 't', '0', '0'}},
        {"other version",
         [&] {
             auto d = binaryDocument({trueObject});
             d[7] = '1';
             return d;
         }()},
        {"list holding itself", binaryDocument({arrayObject({0})})},
        {"cycle of two", binaryDocument({arrayObject({1}), arrayObject({0})})},
        {"nested 100000 deep", binaryDocument(chain)},
        {"shared lists doubling", binaryDocument(doubling)},
        {"reference past the table", binaryDocument({arrayObject({5}), trueObject})},
        {"top object past the table", binaryDocument({trueObject}, 3)},
        {"number as a key", binaryDocument({{0xD1, 0, 0, 0, 1, 0, 0, 0, 1}, {0x10, 0x05}})},
        {"length past the end", binaryDocument({{0x4F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}})},
        {"null object", binaryDocument({{0x00}})},
        {"keyed-archive identifier", binaryDocument({{0x80, 0x01}})},
        {"sixteen-byte integer beyond 64 bits",
         binaryDocument({{0x14, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}})},
    };
    for (const auto& c : cases) {
        Ref<Error> error;
        EXPECT_FALSE(read(dataOf(c.bytes), &error)) << c.label;
        expectCorruptError(error, c.label);
    }
    // The same shapes within the limits are fine: a shared text, modest depth.
    const auto shared = cast<Array>(read(dataOf(binaryDocument({arrayObject({1, 1, 1}), {0x51, 'x'}}))));
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->count(), 3u);
}

TEST(PropertyList, DamagedBytesNeverCrashTheReader) {
    const auto binary = write(read(kSampleXML), PropertyListFormat::Binary);
    ASSERT_TRUE(binary);
    for (std::size_t at = 0; at < binary->length(); ++at) {
        for (const std::uint8_t value : {0x00, 0x01, 0x0F, 0x7F, 0x80, 0xAF, 0xDF, 0xFF}) {
            auto bytes = binary->storage();
            bytes[at] = value;
            Ref<Error> error;
            const auto result = read(dataOf(bytes), &error);
            EXPECT_NE(static_cast<bool>(result), static_cast<bool>(error)) << at;
        }
    }
}
