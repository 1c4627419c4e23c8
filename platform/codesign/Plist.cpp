// Screened libplist parsing and typed reads of plist nodes.
#include "platform/codesign/Plist.hpp"

#include <cstdlib>

namespace ns::codesign {

Plist parsePlist(ByteView bytes, std::size_t maximumBytes) {
    if (bytes.size() > maximumBytes) {
        return nullptr;
    }
    auto tree = readPlistTree(bytes);
    return tree ? std::move(tree->root) : nullptr;
}

std::string plistToXml(plist_t node) {
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    std::string text = xml ? std::string(xml, length) : std::string();
    std::free(xml);
    return text;
}

plist_t dictionaryItem(plist_t dictionary, const std::string& key) {
    return isDictionary(dictionary) ? plist_dict_get_item(dictionary, key.c_str()) : nullptr;
}

bool isDictionary(plist_t node) { return node != nullptr && plist_get_node_type(node) == PLIST_DICT; }

std::optional<std::string> stringValue(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) {
        return std::nullopt;
    }
    // The pointer form keeps NUL bytes inside the string; the copying form
    // asserts there are none, and outside input can hold them.
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return text ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

std::optional<bool> boolValue(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_BOOLEAN) {
        return std::nullopt;
    }
    std::uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
}

std::optional<Bytes> dataValue(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_DATA) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(plist_get_data_ptr(node, &length));
    return bytes ? Bytes(bytes, bytes + length) : Bytes();
}

void forEachEntry(plist_t dictionary, const std::function<void(const std::string&, plist_t)>& visit) {
    if (!isDictionary(dictionary)) {
        return;
    }
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    while (true) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dictionary, iterator, &key, &value);
        if (key == nullptr) {
            break;
        }
        const std::string name = key;
        std::free(key);
        visit(name, value);
    }
    std::free(iterator);
}

}  // namespace ns::codesign
