// Property-list serialization: screening outside bytes, XML through
// libplist (converting between its trees and the object model), binary
// through our own reader and writer, and the checks and deep copies of
// property-list values.
//
// libplist 2.2 cannot make two kinds of node exactly through its API: dates
// (it takes whole seconds as 32 bits) and integers above INT64_MAX (a node
// made from such a value is written as a negative number). Its binary reader
// makes both exactly, so such nodes are read from a one-object binary
// document built here; and because its getters have the same limits, their
// values are read back from the binary form libplist writes for them.
#include "platform/foundation/PropertyList.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <plist/plist.h>

#include "platform/base/BigEndian.hpp"
#include "platform/base/PlistTree.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/BinaryPropertyList.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

using plistscreen::kMaximumDepth;

constexpr std::string_view kBinaryMagic = "bplist";
constexpr std::uint8_t kDateMarker = 0x33;
constexpr std::uint8_t kLargeIntegerMarker = 0x14;  // sixteen bytes
constexpr std::size_t kSingleObjectOffset = 8;
// The dates an XML property list can spell: 0001-01-01T00:00:00Z to
// 9999-12-31T23:59:59Z, in seconds since the reference date.
constexpr double kFirstXMLDate = -63113904000.0;
constexpr double kLastXMLDate = 252423993599.0;

void report(Ref<Error>* error, long code, std::string_view debugDescription) {
    if (error) *error = Error::errorWithDescription(NSCocoaErrorDomain, code, String::withUTF8Lossy(debugDescription));
}

bool holdsNul(const String& text) { return text.view().find(u'\0') != std::u16string_view::npos; }

// A date that is not a finite number names no time and cannot be read back.
bool isFiniteDate(const Date& date) { return std::isfinite(date.timeIntervalSinceReferenceDate()); }

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A node read from a binary document that holds the one object spelled by
// object (a marker and its payload).
plist_t nodeFromObjectBytes(std::vector<std::uint8_t> object) {
    std::vector<std::uint8_t> document(kBinaryMagic.begin(), kBinaryMagic.end());
    document.insert(document.end(), {'0', '0'});
    document.insert(document.end(), object.begin(), object.end());
    const auto table = static_cast<std::uint8_t>(document.size());
    document.push_back(kSingleObjectOffset);
    std::array<std::uint8_t, 32> trailer{};
    trailer[6] = 1;       // offset size
    trailer[7] = 1;       // reference size
    trailer[15] = 1;      // object count
    trailer[31] = table;  // offset table position
    document.insert(document.end(), trailer.begin(), trailer.end());
    plist_t node = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(document.data()), static_cast<std::uint32_t>(document.size()), &node);
    return node;
}

// The binary document libplist writes for node alone; its object starts at
// kSingleObjectOffset.
std::vector<std::uint8_t> binaryDocument(plist_t node) {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(node, &bytes, &length);
    std::vector<std::uint8_t> document(bytes, bytes + (bytes ? length : 0));
    plist_to_bin_free(bytes);
    return document;
}

plist_t makeDateNode(double sinceReferenceDate) {
    std::vector<std::uint8_t> object{kDateMarker};
    appendBigEndian(object, std::bit_cast<std::uint64_t>(sinceReferenceDate));
    return nodeFromObjectBytes(std::move(object));
}

plist_t makeIntegerNode(const Number& number) {
    if (number.kind() != Number::Kind::Unsigned || number.unsignedIntegerValue() <= INT64_MAX)
        return plist_new_uint(static_cast<std::uint64_t>(number.integerValue()));
    std::vector<std::uint8_t> object{kLargeIntegerMarker};
    appendBigEndian(object, 0);
    appendBigEndian(object, number.unsignedIntegerValue());
    return nodeFromObjectBytes(std::move(object));
}

double readDate(plist_t node) {
    const auto document = binaryDocument(node);
    if (document.size() >= kSingleObjectOffset + 9 && document[kSingleObjectOffset] == kDateMarker)
        return std::bit_cast<double>(readBigEndian(std::span(document).subspan(kSingleObjectOffset + 1, 8)));
    std::int32_t seconds = 0, microseconds = 0;
    plist_get_date_val(node, &seconds, &microseconds);
    return seconds + microseconds / 1e6;
}

Ref<Number> readInteger(plist_t node) {
    std::uint64_t bits = 0;
    plist_get_uint_val(node, &bits);
    if (bits <= INT64_MAX) return Number::numberWithInteger(static_cast<std::int64_t>(bits));
    // Above INT64_MAX the bits are either a negative number or a large
    // unsigned one; only the written form tells which.
    const auto document = binaryDocument(node);
    const bool isUnsigned =
        document.size() > kSingleObjectOffset && document[kSingleObjectOffset] == kLargeIntegerMarker;
    return isUnsigned ? Number::numberWithUnsignedInteger(bits)
                      : Number::numberWithInteger(static_cast<std::int64_t>(bits));
}

// Builds objects from a screened libplist tree.
class TreeReader {
public:
    explicit TreeReader(PropertyListMutability mutability) : mutability_(mutability) {}

    const std::string& problem() const noexcept { return problem_; }

    Ref<Object> read(plist_t node, std::size_t depth) {
        switch (plist_get_node_type(node)) {
            case PLIST_BOOLEAN: {
                std::uint8_t value = 0;
                plist_get_bool_val(node, &value);
                return Number::numberWithBool(value != 0);
            }
            case PLIST_UINT: return readInteger(node);
            case PLIST_REAL: {
                double value = 0;
                plist_get_real_val(node, &value);
                return Number::numberWithDouble(value);
            }
            case PLIST_DATE: return Date::withTimeIntervalSinceReferenceDate(readDate(node));
            case PLIST_STRING: return readString(node);
            case PLIST_DATA: {
                std::uint64_t length = 0;
                const char* bytes = plist_get_data_ptr(node, &length);
                if (leavesMutable()) return MutableData::withBytes(bytes, length);
                return Data::withBytes(bytes, length);
            }
            case PLIST_ARRAY: return readArray(node, depth + 1);
            case PLIST_DICT: return readDictionary(node, depth + 1);
            default: return fail("Unsupported object type");
        }
    }

private:
    bool containersMutable() const { return mutability_ != PropertyListMutability::Immutable; }
    bool leavesMutable() const { return mutability_ == PropertyListMutability::MutableContainersAndLeaves; }

    Ref<Object> fail(std::string problem) {
        if (problem_.empty()) problem_ = std::move(problem);
        return nullptr;
    }

    Ref<String> text(std::string_view utf8) {
        auto units = String::withUTF8(utf8);
        if (!units) fail("Text that is not valid UTF-8");
        return units;
    }

    Ref<Object> readString(plist_t node) {
        std::uint64_t length = 0;
        const char* bytes = plist_get_string_ptr(node, &length);
        auto value = text(std::string_view(bytes, length));
        if (value && leavesMutable()) return MutableString::withString(value->view());
        return value;
    }

    Ref<Object> readArray(plist_t node, std::size_t depth) {
        if (depth > kMaximumDepth) return fail("Lists and dictionaries nested too deeply");
        Array::Storage members;
        members.reserve(plist_array_get_size(node));
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(node, &iterator);
        for (plist_t item = nullptr;;) {
            plist_array_next_item(node, iterator, &item);
            if (!item) break;
            auto member = read(item, depth);
            if (!member) break;
            members.push_back(std::move(member));
        }
        std::free(iterator);
        if (!problem_.empty()) return nullptr;
        if (containersMutable()) return MutableArray::withObjects(std::move(members));
        return Array::withObjects(std::move(members));
    }

    Ref<Object> readDictionary(plist_t node, std::size_t depth) {
        if (depth > kMaximumDepth) return fail("Lists and dictionaries nested too deeply");
        Dictionary::Storage entries;
        entries.reserve(plist_dict_get_size(node));
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        for (;;) {
            char* keyBytes = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &keyBytes, &item);
            const std::unique_ptr<char, decltype(&std::free)> ownedKey(keyBytes, &std::free);
            if (!item) break;
            auto key = text(keyBytes ? std::string_view(keyBytes) : std::string_view());
            auto value = key ? read(item, depth) : nullptr;
            if (!value) break;
            entries.insert_or_assign(std::move(key), std::move(value));
        }
        std::free(iterator);
        if (!problem_.empty()) return nullptr;
        if (containersMutable()) return MutableDictionary::withStorage(std::move(entries));
        return Dictionary::withStorage(std::move(entries));
    }

    PropertyListMutability mutability_;
    std::string problem_;
};

// Builds a libplist tree from objects for the XML encoding; absent, with the
// reason, when an object cannot be written in it.
class TreeWriter {
public:
    const std::string& problem() const noexcept { return problem_; }

    PlistNode write(const Ref<Object>& object) { return PlistNode(node(object.get(), 0)); }

private:
    plist_t refuse(const Object* object) {
        if (problem_.empty())
            problem_ = "property lists cannot contain objects of type '" +
                       (object ? std::string(object->className()) : std::string("nil")) + "'";
        return nullptr;
    }

    plist_t dateNode(const Date& date) {
        const double seconds = date.timeIntervalSinceReferenceDate();
        const char* problem = nullptr;
        if (!isFiniteDate(date)) {
            problem = "dates must be finite";
        } else if (seconds < kFirstXMLDate || seconds > kLastXMLDate) {
            problem = "XML property lists hold dates of the years 1 to 9999 only";
        }
        if (problem) {
            if (problem_.empty()) problem_ = problem;
            return nullptr;
        }
        return makeDateNode(seconds);
    }

    // XML 1.0 has no way to spell U+0000, not even as a character reference.
    plist_t refuseNul() {
        if (problem_.empty()) problem_ = "XML property lists cannot hold the character U+0000";
        return nullptr;
    }

    plist_t node(const Object* object, std::size_t depth) {
        if (const auto* text = dynamic_cast<const String*>(object)) {
            if (holdsNul(*text)) return refuseNul();
            return plist_new_string(text->UTF8String().c_str());
        }
        if (const auto* number = dynamic_cast<const Number*>(object)) {
            if (number->kind() == Number::Kind::Boolean) return plist_new_bool(number->boolValue());
            if (number->kind() == Number::Kind::Double) return plist_new_real(number->doubleValue());
            return makeIntegerNode(*number);
        }
        if (const auto* data = dynamic_cast<const Data*>(object))
            return plist_new_data(data->length() ? reinterpret_cast<const char*>(data->bytes()) : "", data->length());
        if (const auto* date = dynamic_cast<const Date*>(object)) return dateNode(*date);
        if (depth >= kMaximumDepth) return refuse(object);
        if (const auto* list = dynamic_cast<const Array*>(object)) return arrayNode(*list, depth + 1);
        if (const auto* dictionary = dynamic_cast<const Dictionary*>(object))
            return dictionaryNode(*dictionary, depth + 1);
        return refuse(object);
    }

    plist_t arrayNode(const Array& list, std::size_t depth) {
        PlistNode result(plist_new_array());
        for (const auto& member : list) {
            plist_t child = node(member.get(), depth);
            if (!child) return nullptr;
            plist_array_append_item(result.get(), child);
        }
        return result.release();
    }

    // Keys in code-unit order, so equal dictionaries are written alike.
    plist_t dictionaryNode(const Dictionary& dictionary, std::size_t depth) {
        std::vector<std::pair<const String*, const Object*>> entries;
        entries.reserve(dictionary.count());
        for (const auto& [key, value] : dictionary.entries()) {
            const auto* text = dynamic_cast<const String*>(key.get());
            if (!text) return refuse(key.get());
            if (holdsNul(*text)) return refuseNul();
            entries.emplace_back(text, value.get());
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.first->view() < b.first->view(); });
        PlistNode result(plist_new_dict());
        for (const auto& [key, value] : entries) {
            plist_t child = node(value, depth);
            if (!child) return nullptr;
            plist_dict_set_item(result.get(), key->UTF8String().c_str(), child);
        }
        return result.release();
    }

    std::string problem_;
};

// A copy of value whose collections (and, if asked, texts and data) have the
// mutability asked for; absent when value is not a property-list value.
Ref<Object> deepCopy(const Ref<Object>& value, PropertyListMutability mutability, std::size_t depth) {
    const bool mutableContainers = mutability != PropertyListMutability::Immutable;
    const bool mutableLeaves = mutability == PropertyListMutability::MutableContainersAndLeaves;
    if (const auto text = cast<String>(value))
        return mutableLeaves ? MutableString::withString(text->view()) : text->copy();
    if (const auto data = cast<Data>(value)) return mutableLeaves ? MutableData::withData(*data) : data->copy();
    if (const auto date = cast<Date>(value)) return isFiniteDate(*date) ? value : nullptr;
    if (isKind<Number>(value)) return value;
    if (depth >= kMaximumDepth) return nullptr;
    if (const auto list = cast<Array>(value)) {
        Array::Storage members;
        members.reserve(list->count());
        for (const auto& member : *list) {
            auto copy = deepCopy(member, mutability, depth + 1);
            if (!copy) return nullptr;
            members.push_back(std::move(copy));
        }
        if (mutableContainers) return MutableArray::withObjects(std::move(members));
        return Array::withObjects(std::move(members));
    }
    if (const auto dictionary = cast<Dictionary>(value)) {
        Dictionary::Storage entries;
        entries.reserve(dictionary->count());
        for (const auto& [key, member] : dictionary->entries()) {
            const auto text = cast<String>(key);
            if (!text) return nullptr;
            auto copy = deepCopy(member, mutability, depth + 1);
            if (!copy) return nullptr;
            entries.emplace(text->copy(), std::move(copy));
        }
        if (mutableContainers) return MutableDictionary::withStorage(std::move(entries));
        return Dictionary::withStorage(std::move(entries));
    }
    return nullptr;
}

bool isValid(const Object* value, std::size_t depth) {
    if (const auto* date = dynamic_cast<const Date*>(value)) return isFiniteDate(*date);
    if (dynamic_cast<const String*>(value) || dynamic_cast<const Number*>(value) || dynamic_cast<const Data*>(value))
        return true;
    if (depth >= kMaximumDepth) return false;
    if (const auto* list = dynamic_cast<const Array*>(value))
        return std::all_of(list->begin(), list->end(),
                           [&](const Ref<Object>& member) { return isValid(member.get(), depth + 1); });
    if (const auto* dictionary = dynamic_cast<const Dictionary*>(value)) {
        return std::all_of(dictionary->entries().begin(), dictionary->entries().end(), [&](const auto& entry) {
            return dynamic_cast<const String*>(entry.first.get()) && isValid(entry.second.get(), depth + 1);
        });
    }
    return false;
}

Result<Ref<Object>> readBinary(std::span<const std::uint8_t> bytes, PropertyListMutability mutability) {
    // Our own reader keeps every UTF-16 unit of a text, U+0000 and unpaired
    // surrogates too, as our strings do.
    if (auto screened = plistscreen::screenBinary(bytes, plistscreen::TextUnits::Any); !screened)
        return screened.failure();
    return binaryplist::read(bytes, mutability);
}

Result<Ref<Object>> readXML(std::span<const std::uint8_t> bytes, PropertyListMutability mutability) {
    const auto tree = readPlistTree(bytes);
    if (!tree) return tree.failure();
    TreeReader reader(mutability);
    auto value = reader.read(tree->root.get(), 0);
    if (!value) return fail(reader.problem());
    return value;
}

Result<Data::Bytes> writeXML(const Ref<Object>& plist) {
    TreeWriter writer;
    const PlistNode root = writer.write(plist);
    if (!root) return fail(writer.problem());
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &bytes, &length);
    if (!bytes) return fail("libplist could not write it");
    Data::Bytes document(bytes, bytes + length);
    std::free(bytes);
    return document;
}

}  // namespace

Ref<Object> PropertyListSerialization::propertyListWithData(const Ref<Data>& data, PropertyListMutability options,
                                                            PropertyListFormat* format, Ref<Error>* error) {
    if (!data || data->length() == 0) {
        report(error, NSPropertyListReadCorruptError, "Cannot parse a NULL or zero-length data");
        return nullptr;
    }
    const bool binary = plistscreen::encodingOf(data->span()) == plistscreen::Encoding::Binary;
    auto value = binary ? readBinary(data->span(), options) : readXML(data->span(), options);
    if (!value) {
        report(error, NSPropertyListReadCorruptError, value.reason());
        return nullptr;
    }
    if (format) *format = binary ? PropertyListFormat::Binary : PropertyListFormat::XML;
    return std::move(value).value();
}

Ref<Data> PropertyListSerialization::dataWithPropertyList(const Ref<Object>& plist, PropertyListFormat format,
                                                          Ref<Error>* error) {
    auto document = format == PropertyListFormat::Binary ? binaryplist::write(plist) : writeXML(plist);
    if (!document) {
        report(error, NSPropertyListWriteInvalidError,
               "Property list invalid for format: " + std::to_string(static_cast<int>(format)) + " (" +
                   document.reason() + ")");
        return nullptr;
    }
    return Data::withBytes(std::move(document).value());
}

bool PropertyListSerialization::propertyListIsValid(const Ref<Object>& plist) {
    return plist && isValid(plist.get(), 0);
}

Ref<Object> PropertyListSerialization::propertyListDeepCopy(const Ref<Object>& plist, PropertyListMutability options) {
    return deepCopy(plist, options, 0);
}

}  // namespace ns
