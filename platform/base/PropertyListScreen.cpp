// Choosing the screen for a document's encoding, and answering the
// top-level text question through it.
#include "platform/base/PropertyListScreen.hpp"

#include <cstring>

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

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The length of the run of ASCII bytes at the start of text, looked at
// eight bytes at a time.
std::size_t asciiPrefix(std::string_view text) {
    std::size_t i = 0;
    for (std::uint64_t word = 0; text.size() - i >= sizeof word; i += sizeof word) {
        std::memcpy(&word, text.data() + i, sizeof word);
        if ((word & kHighBits) != 0) break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i;
}

}  // namespace

bool isWellFormedUTF8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        i += asciiPrefix(text.substr(i));
        if (i == size) break;
        // The second byte's range depends on the lead byte; the rest are
        // always 0x80 to 0xBF.
        const unsigned char lead = bytes[i];
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return false;
        i += length;
    }
    return true;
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
