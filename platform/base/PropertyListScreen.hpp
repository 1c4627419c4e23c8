// Screens for property-list bytes that come from outside. libplist 2.2
// decodes both encodings, but its parsers recurse without a depth limit,
// expand shared binary objects into copies without a size limit, and read
// much malformed XML leniently (a key without a value, "12abc" as 12, an
// unreadable date as 1970). A screen walks the bytes without recursion and
// passes only documents that are well formed and of bounded depth and size,
// so libplist never sees the shapes it could not survive or would misread.
//
// The same walk answers one question without building anything: the text
// that the top-level dictionary holds under a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/Result.hpp"

namespace ns::plistscreen {

// The deepest nesting of lists and dictionaries accepted, on reading and on
// writing. Real property lists stay far below it; at this depth reading and
// writing (libplist's recursion and ours) fit in a thread stack of 256 KB.
inline constexpr std::size_t kMaximumDepth = 512;

enum class Encoding { XML, Binary };

// Binary when the bytes begin with "bplist", else XML.
Encoding encodingOf(std::span<const std::uint8_t> bytes);

// The text of an XML document, without a leading UTF-8 byte-order mark.
std::string_view xmlText(std::span<const std::uint8_t> bytes);

// Success when the text is a well-formed XML property list within limits;
// otherwise what is wrong with it, for an error's debug description.
Result<void> screenXML(std::string_view text);

// What texts a binary list may hold. libplist reads a text only up to a
// U+0000 and cannot hold an unpaired surrogate or an empty UTF-16 text, so
// documents for it must be well formed; a reader that keeps every UTF-16
// unit takes any.
enum class TextUnits { WellFormed, Any };

// The same for a binary property list ("bplist00").
Result<void> screenBinary(std::span<const std::uint8_t> bytes, TextUnits texts = TextUnits::WellFormed);

// The screen for the bytes' encoding; the encoding when they pass.
Result<Encoding> screen(std::span<const std::uint8_t> bytes);

// The text under key in the document's top-level dictionary, in UTF-8. The
// one pass screens the whole document and also refuses every text (key or
// value, anywhere) that the platform layer's reading refuses: in XML and in
// binary texts marked ASCII, bytes that are not well-formed UTF-8 (binary
// texts marked UTF-16 may hold any units, and an unpaired surrogate in the
// answer reads as U+FFFD, as our strings give it in UTF-8). So it answers
// exactly when reading the document into values would succeed and hold that
// text there (of duplicate keys, the last counts). Fails, saying why, when the
// document is refused, its top is no dictionary, or the key is missing or
// holds something other than a text.
Result<std::string> topLevelText(std::span<const std::uint8_t> bytes, std::string_view key);

}  // namespace ns::plistscreen
