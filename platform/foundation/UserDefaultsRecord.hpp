// One write to the preference store as the journal keeps it: the store that
// made it, the key, and the new value or the key's removal. The form is
// compact and little-endian, and reads back with nothing but bounds checks:
//
//   writer   8 bytes, the writing store's random identity
//   key      4-byte count of UTF-16 code units, then the units (2 bytes each)
//   value    a tag byte and what the tag needs:
//              0 removed, 1 false, 2 true,
//              3 signed and 4 unsigned integer (8 bytes), 5 real and
//              6 date (the 8 bytes of a double, seconds since 2001),
//              7 data (4-byte length, bytes), 8 text (as the key),
//              9 list (4-byte count, values),
//              10 dictionary (4-byte count, then text key and value pairs)
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/Result.hpp"
#include "platform/foundation/Object.hpp"

namespace ns::defaultsrecord {

struct Record {
    std::uint64_t writer = 0;
    Ref<String> key;
    Ref<Object> value;  // absent for a removal
};

// The payload for one write; value is an unchangeable property-list value,
// or absent for a removal.
std::string encode(std::uint64_t writer, std::u16string_view key, const Object* value);

// The write a payload holds; a failure when it is cut short, nested too
// deeply or holds an unknown tag.
Result<Record> decode(std::span<const std::uint8_t> payload);

// The writer of a payload, without reading the rest; 0 when it is too short
// to name one.
std::uint64_t writerOf(std::span<const std::uint8_t> payload);

}  // namespace ns::defaultsrecord
