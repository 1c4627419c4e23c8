// Screens for property-list bytes that come from outside. The readers
// (libplist 2.2 for XML, our own for binary) recurse and trust what they
// read: libplist reads much malformed XML leniently (a key without a value,
// "12abc" as 12, an unreadable date as 1970), and both expand shared objects
// into copies. A screen walks the bytes without recursion and passes only
// documents that are well formed and of bounded depth and size, so no reader
// sees the shapes it could not survive or would misread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ns::plistscreen {

// The deepest nesting of lists and dictionaries accepted, on reading and on
// writing. Real property lists stay far below it; at this depth reading and
// writing (libplist's recursion and ours) fit in a thread stack of 256 KB.
inline constexpr std::size_t kMaximumDepth = 512;

// Nothing when the text is a well-formed XML property list within limits;
// otherwise what is wrong with it, for an error's debug description.
std::optional<std::string> screenXML(std::string_view text);

// The same for a binary property list ("bplist00").
std::optional<std::string> screenBinary(std::span<const std::uint8_t> bytes);

}  // namespace ns::plistscreen
