// Runs an ICU text transformation over a text of any length, a bounded piece
// at a time, so that every piece fits ICU's 32-bit lengths. Internal to the
// Unicode services of the platform layer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace ns::unicode {

inline constexpr std::size_t kPieceLength = std::size_t{1} << 20;

// Where the piece that starts text ends: the whole text when it is short,
// else just after the last white space within kPieceLength units (so that a
// mapping that looks at neighbouring letters, such as the final sigma of
// lower-casing, sees all of a word), else at a code point boundary.
inline std::size_t pieceLength(std::u16string_view text) {
    if (text.size() <= kPieceLength) return text.size();
    for (std::size_t end = kPieceLength; end > kPieceLength / 2; --end)
        if (u_isUWhiteSpace(text[end - 1])) return end;
    return U16_IS_LEAD(text[kPieceLength - 1]) ? kPieceLength - 1 : kPieceLength;
}

// Appends the mapping of text to out. map(destination, capacity, source,
// length, status) is an ICU call of the u_strToUpper kind that writes at
// most growth units for every unit it reads and answers the length it
// wrote. Should ICU fail on a piece, which it does not with room for the
// largest growth, the piece is kept as it is.
template <class Map>
void appendInPieces(std::u16string& out, std::u16string_view text, std::size_t growth, Map&& map) {
    while (!text.empty()) {
        const std::size_t length = pieceLength(text);
        const std::u16string_view piece = text.substr(0, length);
        const std::size_t at = out.size();
        out.resize(at + piece.size() * growth);
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t written = map(out.data() + at, static_cast<std::int32_t>(piece.size() * growth),
                                         piece.data(), static_cast<std::int32_t>(piece.size()), &status);
        if (U_FAILURE(status)) {
            out.resize(at);
            out.append(piece);
        } else {
            out.resize(at + static_cast<std::size_t>(written));
        }
        text.remove_prefix(length);
    }
}

template <class Map>
std::u16string mapInPieces(std::u16string_view text, std::size_t growth, Map&& map) {
    std::u16string out;
    out.reserve(text.size());
    appendInPieces(out, text, growth, map);
    return out;
}

}  // namespace ns::unicode
