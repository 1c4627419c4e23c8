// Case mappings through ICU with the root locale. Capitalizing maps word by
// word: ICU's own title casing breaks words by its rules for sentences, but
// a word here is simply what lies between white space.
#include "platform/foundation/CaseMapping.hpp"

#include <memory>
#include <utility>

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "platform/foundation/UnicodePieces.hpp"

namespace ns::unicode {

namespace {

// Full mappings turn one unit into at most three.
constexpr std::size_t kMaxGrowth = 3;

struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

bool isWhiteSpaceAt(std::u16string_view text, std::size_t index) {
    // No white space lies outside the basic plane, so a surrogate is never one.
    return u_isUWhiteSpace(text[index]);
}

}  // namespace

std::u16string uppercase(std::u16string_view text) {
    return mapInPieces(text, kMaxGrowth,
                       [](char16_t* out, std::int32_t capacity, const char16_t* in, std::int32_t length,
                          UErrorCode* status) { return u_strToUpper(out, capacity, in, length, "", status); });
}

std::u16string lowercase(std::u16string_view text) {
    return mapInPieces(text, kMaxGrowth,
                       [](char16_t* out, std::int32_t capacity, const char16_t* in, std::int32_t length,
                          UErrorCode* status) { return u_strToLower(out, capacity, in, length, "", status); });
}

std::u16string capitalize(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // The whole of each word is one segment to ICU, its first letter or digit
    // the one put in title case.
    const std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", U_TITLECASE_WHOLE_STRING, &status));
    if (U_FAILURE(status)) return std::u16string(text);
    std::u16string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && isWhiteSpaceAt(text, end)) ++end;
        out.append(text.substr(at, end - at));
        at = end;
        while (end < text.size() && !isWhiteSpaceAt(text, end)) ++end;
        // A word longer than a piece is mapped piece by piece; only its first
        // piece starts with the word's first letter.
        bool firstPiece = true;
        appendInPieces(out, text.substr(at, end - at), kMaxGrowth,
                       [&](char16_t* destination, std::int32_t capacity, const char16_t* source, std::int32_t length,
                           UErrorCode* pieceStatus) {
                           if (!std::exchange(firstPiece, false))
                               return u_strToLower(destination, capacity, source, length, "", pieceStatus);
                           return ucasemap_toTitle(map.get(), destination, capacity, source, length, pieceStatus);
                       });
        at = end;
    }
    return out;
}

}  // namespace ns::unicode
