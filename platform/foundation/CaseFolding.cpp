// Case folding through ICU, a bounded piece at a time.
#include "platform/foundation/CaseFolding.hpp"

#include <unicode/ustring.h>

#include "platform/foundation/UnicodePieces.hpp"

namespace ns::unicode {

std::u16string foldCase(std::u16string_view text) {
    // Full folding turns one unit into at most three.
    return mapInPieces(
        text, 3, [](char16_t* out, std::int32_t capacity, const char16_t* in, std::int32_t length, UErrorCode* status) {
            return u_strFoldCase(out, capacity, in, length, U_FOLD_CASE_DEFAULT, status);
        });
}

}  // namespace ns::unicode
