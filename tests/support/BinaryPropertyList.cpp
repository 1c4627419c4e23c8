// Building binary property lists object by object.
#include "support/BinaryPropertyList.hpp"

namespace testing_support {

namespace {

void appendBigEndian(Bytes& out, std::uint64_t value, int width) {
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A marker with its count: in the low four bits, or in an integer after it.
Bytes markerWithCount(std::uint8_t kind, std::size_t count) {
    if (count < 15) return {static_cast<std::uint8_t>(kind << 4 | count)};
    Bytes object{static_cast<std::uint8_t>(kind << 4 | 0xF), 0x12};
    appendBigEndian(object, count, 4);
    return object;
}

}  // namespace

Bytes binaryDocument(const std::vector<Bytes>& objects, std::uint64_t top) {
    Bytes document{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint64_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(document.size());
        document.insert(document.end(), object.begin(), object.end());
    }
    const std::uint64_t table = document.size();
    for (const auto offset : offsets) appendBigEndian(document, offset, 4);
    Bytes trailer(6, 0);
    trailer.push_back(4);  // offset size
    trailer.push_back(4);  // reference size
    appendBigEndian(trailer, objects.size(), 8);
    appendBigEndian(trailer, top, 8);
    appendBigEndian(trailer, table, 8);
    document.insert(document.end(), trailer.begin(), trailer.end());
    return document;
}

Bytes arrayObject(const std::vector<std::uint32_t>& members) {
    Bytes object = markerWithCount(0xA, members.size());
    for (const auto member : members) appendBigEndian(object, member, 4);
    return object;
}

Bytes dictionaryObject(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries) {
    Bytes object = markerWithCount(0xD, entries.size());
    for (const auto& entry : entries) appendBigEndian(object, entry.first, 4);
    for (const auto& entry : entries) appendBigEndian(object, entry.second, 4);
    return object;
}

Bytes asciiStringObject(std::string_view bytes) {
    Bytes object = markerWithCount(0x5, bytes.size());
    object.insert(object.end(), bytes.begin(), bytes.end());
    return object;
}

Bytes utf16StringObject(std::u16string_view units) {
    Bytes object = markerWithCount(0x6, units.size());
    for (const char16_t unit : units) appendBigEndian(object, unit, 2);
    return object;
}

}  // namespace testing_support
