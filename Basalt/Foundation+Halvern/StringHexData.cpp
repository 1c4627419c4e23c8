// Hexadecimal pairs through strtol, which settles every malformed pair.
#include "Basalt/Foundation+Halvern/StringHexData.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

ns::Ref<ns::Data> dataFromHexString(const ns::Ref<ns::String>& text) {
    if (!text || !text->canBeConvertedToUTF8()) return nullptr;
    const std::string utf8 = text->UTF8String();
    const std::size_t length = std::strlen(utf8.c_str());
    ns::Data::Bytes bytes(length / 2);
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const char pair[3] = {utf8[2 * k], utf8[2 * k + 1], '\0'};
        bytes[k] = static_cast<std::uint8_t>(std::strtol(pair, nullptr, 16));
    }
    return ns::Data::withBytes(std::move(bytes));
}

}  // namespace basalt
