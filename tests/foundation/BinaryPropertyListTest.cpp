// The binary property-list writer and reader against a second implementation:
// libplist must read what we write, and we must read what libplist writes
// (older preference files were written by it). Also every UTF-16 code unit
// of a text surviving a round trip, equal leaves written once, and equal
// values giving equal documents.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;

namespace {

struct NodeDeleter {
    void operator()(void* node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

Ref<Data> writeBinary(const Ref<Object>& value) {
    return PropertyListSerialization::dataWithPropertyList(value, PropertyListFormat::Binary, nullptr);
}

Ref<Object> readData(const Ref<Data>& data) {
    return PropertyListSerialization::propertyListWithData(data, PropertyListMutability::Immutable, nullptr, nullptr);
}

std::string hex(std::string_view bytes) {
    std::string text;
    char digits[3];
    for (const unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

std::string realPart(double value) { return "real:" + std::to_string(std::bit_cast<std::uint64_t>(value)); }

std::string datePart(double seconds) {
    const auto whole = static_cast<std::int64_t>(std::floor(seconds));
    const auto micros = static_cast<std::int64_t>(std::llround((seconds - static_cast<double>(whole)) * 1e6));
    return "date:" + std::to_string(whole) + "." + std::to_string(micros);
}

// One spelling of a value for both trees, so a difference shows where it is.
// Integers are compared by their 64 bits, texts by their UTF-8 bytes.
std::string spell(const Object& value) {
    if (const auto* text = dynamic_cast<const String*>(&value)) return "text:" + hex(text->UTF8String());
    if (const auto* number = dynamic_cast<const Number*>(&value)) {
        if (number->kind() == Number::Kind::Boolean) return number->boolValue() ? "true" : "false";
        if (number->kind() == Number::Kind::Double) return realPart(number->doubleValue());
        return "integer:" + std::to_string(number->unsignedIntegerValue());
    }
    if (const auto* data = dynamic_cast<const Data*>(&value)) return "data:" + hex(data->view());
    if (const auto* date = dynamic_cast<const Date*>(&value)) return datePart(date->timeIntervalSinceReferenceDate());
    std::string text;
    if (const auto* list = dynamic_cast<const Array*>(&value)) {
        text = "[";
        for (const auto& member : *list) text += spell(*member) + ",";
        return text + "]";
    }
    std::vector<std::pair<std::string, const Object*>> entries;
    for (const auto& [key, member] : dynamic_cast<const Dictionary&>(value).entries())
        entries.emplace_back(cast<String>(key)->UTF8String(), member.get());
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    text = "{";
    for (const auto& [key, member] : entries) text += hex(key) + "=" + spell(*member) + ",";
    return text + "}";
}

std::string spell(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return value ? "true" : "false";
        }
        case PLIST_UINT: {
            std::uint64_t value = 0;
            plist_get_uint_val(node, &value);
            return "integer:" + std::to_string(value);
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return realPart(value);
        }
        case PLIST_DATE: {
            std::int32_t seconds = 0, micros = 0;
            plist_get_date_val(node, &seconds, &micros);
            return datePart(seconds + micros / 1e6);
        }
        case PLIST_STRING: {
            std::uint64_t length = 0;
            const char* bytes = plist_get_string_ptr(node, &length);
            return "text:" + hex(std::string_view(bytes, length));
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            return "data:" + hex(std::string_view(bytes, length));
        }
        case PLIST_ARRAY: {
            std::string text = "[";
            for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i)
                text += spell(plist_array_get_item(node, i)) + ",";
            return text + "]";
        }
        case PLIST_DICT: {
            // libplist hands keys out as C strings; the test values keep
            // U+0000 out of keys for it.
            std::vector<std::pair<std::string, plist_t>> entries;
            plist_dict_iter iterator = nullptr;
            plist_dict_new_iter(node, &iterator);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, iterator, &key, &item);
                if (!item) break;
                entries.emplace_back(key, item);
                std::free(key);
            }
            std::free(iterator);
            std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            std::string text = "{";
            for (const auto& [key, item] : entries) text += hex(key) + "=" + spell(item) + ",";
            return text + "}";
        }
        default: return "unexpected node";
    }
}

Ref<Object> sampleOfEveryKind() {
    const auto shared = u"shared text"_s;
    return Dictionary::withEntries({
        {u"ascii"_s, u"plain"_s},
        {u"nul"_s, String::withUnits(std::u16string_view(u"a\0b\0", 4))},
        {u"utf16"_s, u"\u00fcber \u2603 \U0001F600"_s},
        {u"\u00e9t\u00e9"_s, u"key outside ASCII"_s},
        {u"long text"_s, String::withUnits(std::u16string(20, u'\u00e9'))},
        {u"integers"_s, Array::withObjects({Number::numberWithInteger(0), Number::numberWithInteger(255),
                                            Number::numberWithInteger(256), Number::numberWithInteger(65536),
                                            Number::numberWithInteger(1LL << 32), Number::numberWithInteger(-1),
                                            Number::numberWithInteger(INT64_MIN), Number::numberWithInteger(INT64_MAX),
                                            Number::numberWithUnsignedInteger(1ULL << 63),
                                            Number::numberWithUnsignedInteger(UINT64_MAX)})},
        {u"reals"_s, Array::withObjects({Number::numberWithDouble(0.1), Number::numberWithDouble(-2.5e-300),
                                         Number::numberWithDouble(1e300)})},
        {u"booleans"_s, Array::withObjects({Number::numberWithBool(true), Number::numberWithBool(false)})},
        {u"dates"_s, Array::withObjects({Date::withTimeIntervalSinceReferenceDate(736285510.25),
                                         Date::withTimeIntervalSinceReferenceDate(-3e8)})},
        {u"data"_s, Array::withObjects({Data::data(), Data::withString(std::string("\0\1\xff", 3)),
                                        Data::withString(std::string(300, 'x'))})},
        {u"nested"_s, Array::withObjects({Dictionary::withEntries(
                          {{u"inner"_s, Array::withObjects({Array::array(), Dictionary::dictionary()})}})})},
        {u"shared"_s, Array::withObjects({shared, shared, u"shared text"_s, Dictionary::withEntries({{shared, shared}})})},
        {u"many"_s, [] {
             Array::Storage members;
             for (int i = 0; i < 260; i += 7) members.push_back(Number::numberWithInteger(i));
             return Array::withObjects(std::move(members));
         }()},
    });
}

}  // namespace

TEST(BinaryPropertyList, LibplistReadsWhatWeWrite) {
    const auto value = sampleOfEveryKind();
    const auto document = writeBinary(value);
    ASSERT_TRUE(document);
    plist_t root = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(document->bytes()), static_cast<std::uint32_t>(document->length()),
                   &root);
    const Node tree(root);
    ASSERT_TRUE(tree);
    const auto theirs = spell(tree.get());
    const auto ours = spell(*value);
    const auto differs = std::mismatch(theirs.begin(), theirs.end(), ours.begin(), ours.end()).first - theirs.begin();
    EXPECT_EQ(theirs, ours) << "first difference after " << theirs.substr(0, static_cast<std::size_t>(differs));
}

TEST(BinaryPropertyList, WeReadWhatLibplistWrites) {
    const Node root(plist_new_dict());
    plist_dict_set_item(root.get(), "text",
                        plist_new_string("\xc3\xbc"
                                         "ber \xe2\x98\x83"));
    plist_dict_set_item(root.get(), "integer", plist_new_uint(static_cast<std::uint64_t>(-5)));
    plist_dict_set_item(root.get(), "large", plist_new_uint(1ULL << 40));
    plist_dict_set_item(root.get(), "real", plist_new_real(2.5));
    plist_dict_set_item(root.get(), "true", plist_new_bool(1));
    plist_dict_set_item(root.get(), "date", plist_new_date(12, 500000));
    plist_dict_set_item(root.get(), "data", plist_new_data("\0\1", 2));
    plist_t list = plist_new_array();
    for (int i = 0; i < 20; ++i) plist_array_append_item(list, plist_new_string("repeated"));
    plist_dict_set_item(root.get(), "list", list);
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    ASSERT_TRUE(bytes);
    const auto value = readData(Data::withBytes(bytes, length));
    std::free(bytes);
    ASSERT_TRUE(value);
    EXPECT_EQ(spell(*value), spell(root.get()));
}

TEST(BinaryPropertyList, TextsKeepEveryCodeUnit) {
    const Ref<String> texts[] = {
        String::withUnits(std::u16string_view(u"\0", 1)),
        String::withUnits(std::u16string_view(u"before\0after", 12)),
        String::withUnits(std::u16string_view(u"\u00fc\0\U0001F600", 4)),
        String::withUnits(std::u16string_view(u"\xD800 high alone", 12)),  // an undecodable byte, kept as a surrogate
        String::withUnits(std::u16string_view(u"low alone \xDCFF", 11)),
    };
    for (const auto& text : texts) {
        const auto label =
            hex(std::string_view(reinterpret_cast<const char*>(text->units().data()), 2 * text->length()));
        const auto value = Dictionary::withEntries({{text, text}, {u"other"_s, Array::withObjects({text})}});
        EXPECT_TRUE(PropertyListSerialization::propertyListIsValid(value)) << label;
        const auto document = writeBinary(value);
        ASSERT_TRUE(document) << label;
        EXPECT_TRUE(isEqual(readData(document), value)) << label;

        // XML has no spelling for U+0000; it refuses rather than cut the text.
        if (text->view().find(u'\0') == std::u16string_view::npos) continue;
        Ref<Error> error;
        EXPECT_FALSE(PropertyListSerialization::dataWithPropertyList(value, PropertyListFormat::XML, &error)) << label;
        ASSERT_TRUE(error) << label;
        EXPECT_NE(utf8(error->description()).find("U+0000"), std::string::npos) << utf8(error->description());
    }
}

TEST(BinaryPropertyList, EqualLeavesAreWrittenOnceAndEqualValuesAlike) {
    const auto objectCount = [](const Ref<Data>& document) {
        const auto trailer = document->span().last(32);
        std::uint64_t count = 0;
        for (std::size_t i = 8; i < 16; ++i) count = count << 8 | trailer[i];
        return count;
    };
    Array::Storage repeated;
    for (int i = 0; i < 1000; ++i) {
        repeated.push_back(String::withUTF8("same text"));
        repeated.push_back(Number::numberWithInteger(7));
    }
    const auto document = writeBinary(Array::withObjects(std::move(repeated)));
    ASSERT_TRUE(document);
    EXPECT_EQ(objectCount(document), 3u);  // the list, the text, the number
    // 1 and true, and 1 and 1.0, are different objects.
    const auto kinds = writeBinary(
        Array::withObjects({Number::numberWithInteger(1), Number::numberWithBool(true), Number::numberWithDouble(1)}));
    ASSERT_TRUE(kinds);
    EXPECT_EQ(objectCount(kinds), 4u);
    EXPECT_EQ(spell(*readData(kinds)), "[integer:1,true," + realPart(1) + ",]");

    // Built in different orders, equal dictionaries give the same bytes.
    auto forwards = MutableDictionary::dictionary();
    auto backwards = MutableDictionary::dictionary();
    for (int i = 0; i < 100; ++i) {
        forwards->setObject(Number::numberWithInteger(i), String::withUTF8("key " + std::to_string(i))->view());
        backwards->setObject(Number::numberWithInteger(99 - i),
                             String::withUTF8("key " + std::to_string(99 - i))->view());
    }
    EXPECT_EQ(writeBinary(forwards)->storage(), writeBinary(backwards)->storage());
}
