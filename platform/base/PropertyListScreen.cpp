// Choosing the screen for a document's encoding, and answering the
// top-level text question through it.
#include "platform/base/PropertyListScreen.hpp"

#include "platform/base/PropertyListWalk.hpp"

namespace ns::plistscreen {

namespace {

constexpr std::string_view kBinaryMagic = "bplist";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view textOf(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Result<void> screenWithQuery(std::span<const std::uint8_t> bytes, TextUnits texts, detail::TopLevelQuery* query) {
    if (bytes.empty()) return fail("Cannot parse a NULL or zero-length data");
    if (encodingOf(bytes) == Encoding::Binary) return detail::screenBinary(bytes, texts, query);
    return detail::screenXML(xmlText(bytes), query);
}

}  // namespace

Encoding encodingOf(std::span<const std::uint8_t> bytes) {
    return textOf(bytes).starts_with(kBinaryMagic) ? Encoding::Binary : Encoding::XML;
}

std::string_view xmlText(std::span<const std::uint8_t> bytes) {
    const auto text = textOf(bytes);
    return text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}

Result<void> screenXML(std::string_view text) { return detail::screenXML(text, nullptr); }

Result<void> screenBinary(std::span<const std::uint8_t> bytes, TextUnits texts) {
    return detail::screenBinary(bytes, texts, nullptr);
}

Result<Encoding> screen(std::span<const std::uint8_t> bytes) {
    if (auto screened = screenWithQuery(bytes, TextUnits::WellFormed, nullptr); !screened) return screened.failure();
    return encodingOf(bytes);
}

Result<std::string> topLevelText(std::span<const std::uint8_t> bytes, std::string_view key) {
    // The platform layer reads binary texts of any units (its own reader),
    // so the answer does too.
    detail::TopLevelQuery query(key);
    if (auto screened = screenWithQuery(bytes, TextUnits::Any, &query); !screened) return screened.failure();
    return std::move(query).answer();
}

namespace detail {

Result<std::string> TopLevelQuery::answer() && {
    if (!topIsDictionary) return fail("The top level is not a dictionary");
    switch (found) {
        case Found::Nothing: return fail("No entry " + std::string(key));
        case Found::OtherValue: return fail("The entry " + std::string(key) + " is not a text");
        case Found::Text: break;
    }
    return std::move(text);
}

void appendUTF8(std::string& out, char32_t scalar) {
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

}  // namespace detail

}  // namespace ns::plistscreen
