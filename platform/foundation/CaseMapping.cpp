// Lower-case mapping through ICU.
#include "platform/foundation/CaseMapping.hpp"

#include <climits>

#include <unicode/ustring.h>

namespace ns::unicode {

std::u16string lowercase(std::u16string_view text) {
    if (text.empty() || text.size() > INT32_MAX / 4) return std::u16string(text);
    const auto length = static_cast<int32_t>(text.size());
    // Lower-case forms are at most three times as long.
    std::u16string result(text.size() * 3, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written =
        u_strToLower(result.data(), static_cast<int32_t>(result.size()), text.data(), length, "", &status);
    if (U_FAILURE(status)) return std::u16string(text);
    result.resize(static_cast<std::size_t>(written));
    return result;
}

}  // namespace ns::unicode
