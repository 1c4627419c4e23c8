// What the two screens share beyond their public face: the question a walk
// may answer on its way, and the check of texts that reading into values
// makes.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/base/Result.hpp"
#include "platform/base/UTF8Validation.hpp"

namespace ns::plistscreen::detail {

// The text under key in the top-level dictionary, filled in by a walk. A
// walk asked this question also refuses texts that are not UTF-8.
struct TopLevelQuery {
    enum class Found { Nothing, Text, OtherValue };

    explicit TopLevelQuery(std::string_view wanted) : key(wanted) {}

    // The answer once the walk has passed the whole document.
    Result<std::string> answer() &&;

    std::string_view key;
    bool topIsDictionary = false;
    Found found = Found::Nothing;  // for the last entry under key
    std::string text;
};

// Well-formed UTF-8 as the Unicode standard defines it (UTF8Validation.hpp).
using unicode::isWellFormedUTF8;

// Appends the UTF-8 form of a Unicode scalar value.
void appendUTF8(std::string& out, char32_t scalar);

// The screens; with a query, they answer it too.
Result<void> screenXML(std::string_view text, TopLevelQuery* query);
Result<void> screenBinary(std::span<const std::uint8_t> bytes, TextUnits texts, TopLevelQuery* query);

}  // namespace ns::plistscreen::detail
