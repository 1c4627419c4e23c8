// File names as the file system stores them (any bytes but NUL) and as our
// UTF-16 text, without loss either way. Well-formed UTF-8 reads as itself;
// every byte that is not part of well-formed UTF-8 reads as the lone
// surrogate U+DC00 plus the byte (U+DC80 to U+DCFF), the escape other
// runtimes use for such names, so the text of any name gives back exactly
// the bytes it was read from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ns::unicode {

std::u16string decodeFileSystemBytes(std::string_view bytes);
// The bytes the text stands for: UTF-8, with each lone U+DC80 to U+DCFF
// back as its byte. Absent when no name can hold the text: a U+0000, or an
// unpaired surrogate outside that range.
std::optional<std::string> encodeFileSystemBytes(std::u16string_view units);

}  // namespace ns::unicode
