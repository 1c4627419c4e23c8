// Binary property lists built by hand, for documents no writer makes:
// shared, cyclic, deep or damaged object graphs, duplicate keys, texts of
// any bytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// A document of the given objects (each a marker and its payload; members
// refer to objects by index in four-byte references), the top object given
// by index.
Bytes binaryDocument(const std::vector<Bytes>& objects, std::uint64_t top = 0);

// An array object of the objects at the given indices.
Bytes arrayObject(const std::vector<std::uint32_t>& members);
// A dictionary object of keys and values given by index, entry by entry.
Bytes dictionaryObject(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries);
// A text object marked as ASCII holding the bytes as they are, and one in
// UTF-16 holding the code units as they are.
Bytes asciiStringObject(std::string_view bytes);
Bytes utf16StringObject(std::u16string_view units);

}  // namespace testing_support
