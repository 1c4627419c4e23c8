// Entitlement blobs and the DER entitlements encoding.
#include "platform/codesign/Entitlements.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/codesign/Der.hpp"
#include "platform/codesign/SuperBlob.hpp"

namespace ns::codesign {

namespace {

constexpr int kMaximumDerDepth = 64;

bool appendValue(Bytes& out, plist_t node, int depth);

bool appendDictionary(Bytes& out, plist_t node, int depth) {
    std::map<std::string, plist_t> sorted;
    forEachEntry(node, [&](const std::string& key, plist_t value) { sorted[key] = value; });
    Bytes pairs;
    for (const auto& [key, value] : sorted) {
        Bytes pair;
        appendDerElement(pair, der::kUtf8String, viewOf(key));
        if (!appendValue(pair, value, depth + 1)) {
            return false;
        }
        appendDerElement(pairs, der::kSequence, pair);
    }
    appendDerElement(out, der::kDictionary, pairs);
    return true;
}

bool appendValue(Bytes& out, plist_t node, int depth) {
    if (node == nullptr || depth > kMaximumDerDepth) {
        return false;
    }
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            const std::uint8_t content = *boolValue(node) ? 0xff : 0x00;
            appendDerElement(out, der::kBoolean, ByteView(&content, 1));
            return true;
        }
        case PLIST_UINT: {
            std::uint64_t value = 0;
            plist_get_uint_val(node, &value);
            appendDerElement(out, der::kInteger, derInteger(static_cast<std::int64_t>(value)));
            return true;
        }
        case PLIST_STRING: appendDerElement(out, der::kUtf8String, viewOf(*stringValue(node))); return true;
        case PLIST_ARRAY: {
            Bytes items;
            for (std::uint32_t index = 0; index < plist_array_get_size(node); ++index) {
                if (!appendValue(items, plist_array_get_item(node, index), depth + 1)) {
                    return false;
                }
            }
            appendDerElement(out, der::kSequence, items);
            return true;
        }
        case PLIST_DICT: return appendDictionary(out, node, depth);
        default: return false;
    }
}

Result<std::int64_t> integerFrom(ByteView content) {
    if (content.empty() || content.size() > 8) {
        return fail("a DER integer of no or more than eight bytes");
    }
    std::uint64_t value = (content[0] & 0x80) ? ~std::uint64_t{0} : 0;
    for (const auto byte : content) {
        value = (value << 8) | byte;
    }
    return static_cast<std::int64_t>(value);
}

Plist valueFrom(const DerElement& element, int depth);

Plist dictionaryFrom(ByteView content, int depth) {
    Plist dictionary(plist_new_dict());
    DerReader pairs(content);
    while (!pairs.atEnd()) {
        const auto pair = pairs.next();
        if (!pair || pair->tag != der::kSequence) {
            return nullptr;
        }
        DerReader parts(pair->content);
        const auto key = parts.next();
        const auto value = parts.next();
        if (!key || key->tag != der::kUtf8String || !value || !parts.atEnd()) {
            return nullptr;
        }
        Plist converted = valueFrom(*value, depth + 1);
        if (!converted) {
            return nullptr;
        }
        plist_dict_set_item(dictionary.get(), std::string(textOf(key->content)).c_str(), converted.release());
    }
    return dictionary;
}

Plist arrayFrom(ByteView content, int depth) {
    Plist array(plist_new_array());
    DerReader items(content);
    while (!items.atEnd()) {
        const auto item = items.next();
        Plist converted = item ? valueFrom(*item, depth + 1) : nullptr;
        if (!converted) {
            return nullptr;
        }
        plist_array_append_item(array.get(), converted.release());
    }
    return array;
}

Plist valueFrom(const DerElement& element, int depth) {
    if (depth > kMaximumDerDepth) {
        return nullptr;
    }
    switch (element.tag) {
        case der::kBoolean:
            return element.content.size() == 1 ? Plist(plist_new_bool(element.content[0] != 0)) : nullptr;
        case der::kInteger: {
            const auto value = integerFrom(element.content);
            return value ? Plist(plist_new_uint(static_cast<std::uint64_t>(*value))) : nullptr;
        }
        case der::kUtf8String: return Plist(plist_new_string(std::string(textOf(element.content)).c_str()));
        case der::kSequence: return arrayFrom(element.content, depth);
        case der::kDictionary: return dictionaryFrom(element.content, depth);
        default: return nullptr;
    }
}

}  // namespace

Result<ByteView> entitlementsPayload(ByteView blobBytes, std::uint32_t expectedMagic) {
    const auto whole = readBlob(blobBytes, expectedMagic);
    if (!whole) {
        return whole.failure();
    }
    return whole->subspan(blob::kHeaderSize);
}

Bytes makeEntitlementsBlob(std::string_view xml) { return makeBlob(blob::kEntitlements, viewOf(xml)); }

Bytes makeDerEntitlementsBlob(ByteView der) { return makeBlob(blob::kDerEntitlements, der); }

Result<Bytes> derFromEntitlements(plist_t entitlements) {
    if (!isDictionary(entitlements)) {
        return fail("the entitlements are not a dictionary");
    }
    Bytes body;
    appendDerElement(body, der::kInteger, derInteger(der::kEntitlementsVersion));
    if (!appendDictionary(body, entitlements, 0)) {
        return fail("the entitlements hold a value that has no DER form (data, a date or a real number)");
    }
    Bytes out;
    appendDerElement(out, der::kEntitlementsEnvelope, body);
    return out;
}

Result<Plist> entitlementsFromDer(ByteView der) {
    const auto envelope = readSingleElement(der);
    if (!envelope || envelope->tag != der::kEntitlementsEnvelope) {
        return fail("the DER entitlements have no envelope");
    }
    DerReader parts(envelope->content);
    const auto version = parts.next();
    const auto dictionary = parts.next();
    if (!version || version->tag != der::kInteger ||
        integerFrom(version->content).valueOr(0) != der::kEntitlementsVersion || !dictionary ||
        dictionary->tag != der::kDictionary || !parts.atEnd()) {
        return fail("the DER entitlements are not one versioned dictionary");
    }
    Plist converted = dictionaryFrom(dictionary->content, 0);
    if (!converted) {
        return fail("the DER entitlements hold a malformed or unknown value");
    }
    return converted;
}

}  // namespace ns::codesign
