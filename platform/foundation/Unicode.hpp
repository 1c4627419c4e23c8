// UTF-8 and UTF-16 conversion, strict and lossy.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ns::unicode {

// Absent when the bytes are not well-formed UTF-8 (overlong forms,
// surrogates and truncated sequences included).
std::optional<std::u16string> decodeUTF8(std::string_view utf8);
// Replaces each ill-formed sequence with U+FFFD.
std::u16string decodeUTF8Lossy(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string encodeUTF8(std::u16string_view units);
// True when every surrogate is paired.
bool isWellFormed(std::u16string_view units) noexcept;

}  // namespace ns::unicode
