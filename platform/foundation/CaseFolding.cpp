// Case folding through ICU, a bounded piece at a time so that texts of any
// length fit ICU's 32-bit lengths.
#include "platform/foundation/CaseFolding.hpp"

#include <algorithm>
#include <cstdint>

#include <unicode/stringoptions.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace ns::unicode {

namespace {

constexpr std::size_t kPieceLength = std::size_t{1} << 20;
// Full folding turns one unit into at most three.
constexpr std::size_t kMaxGrowth = 3;

void appendFolded(std::u16string& out, std::u16string_view piece) {
    const std::size_t at = out.size();
    out.resize(at + piece.size() * kMaxGrowth);
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length =
        u_strFoldCase(out.data() + at, static_cast<std::int32_t>(piece.size() * kMaxGrowth), piece.data(),
                      static_cast<std::int32_t>(piece.size()), U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) {  // not expected with room for the largest growth; keep the piece as it is
        out.resize(at);
        out.append(piece);
        return;
    }
    out.resize(at + static_cast<std::size_t>(length));
}

}  // namespace

std::u16string foldCase(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t length = std::min(text.size(), kPieceLength);
        // Keep a surrogate pair in one piece.
        if (length < text.size() && U16_IS_LEAD(text[length - 1])) --length;
        appendFolded(out, text.substr(0, length));
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace ns::unicode
