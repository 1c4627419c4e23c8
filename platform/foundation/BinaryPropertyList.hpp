// The binary property-list encoding ("bplist00"): a writer whose time and
// memory grow linearly with the value, and a reader for documents that have
// passed the binary screen (PropertyListScreen.hpp). Both keep every UTF-16
// code unit of a text, U+0000 and unpaired surrogates included, and integers
// up to 2^64 - 1.
//
// A document is the header "bplist00", the objects, a table of their
// offsets and a 32-byte trailer (offset width, reference width, object
// count, top object, table offset). Objects start with a marker byte: the
// kind in the high four bits, a length or size in the low four (15 means a
// length follows as an integer object). Integers and reals are big-endian;
// texts are ASCII or big-endian UTF-16; lists and dictionaries refer to their
// members by index (a dictionary lists all its keys, then all its values).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/base/Result.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Object.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace ns::binaryplist {

// The high four bits of an object's marker.
enum class Kind : std::uint8_t {
    Simple = 0x0,  // 0x08 false, 0x09 true
    Integer = 0x1,
    Real = 0x2,
    Date = 0x3,
    Data = 0x4,
    ASCIIString = 0x5,
    UTF16String = 0x6,
    Array = 0xA,
    Dictionary = 0xD,
};

constexpr Kind kindOf(std::uint8_t marker) { return static_cast<Kind>(marker >> 4); }
constexpr std::uint8_t markerOf(Kind kind, std::uint64_t low) {
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(kind) << 4 | low);
}

inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kTrailerSize = 32;

// The document of value. Texts, numbers, dates and data that are equal are
// written once and shared; dictionary keys are written in an order fixed by
// their code units alone, so equal values give equal documents. A failure names what cannot be
// written: a value that is no property-list value, a date that is not
// finite, nesting deeper than the screen's limit.
Result<Data::Bytes> write(const Ref<Object>& value);

// The value of a document that passed plistscreen::screenBinary, with the
// mutability asked for. Fails only for a one-byte text that is not UTF-8.
Result<Ref<Object>> read(std::span<const std::uint8_t> screened, PropertyListMutability mutability);

}  // namespace ns::binaryplist
