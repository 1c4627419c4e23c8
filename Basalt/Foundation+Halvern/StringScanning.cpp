// The literal search of the string extensions.
#include "Basalt/Foundation+Halvern/StringScanning.hpp"

namespace basalt::scanning {

std::size_t find(std::u16string_view haystack, std::u16string_view needle, std::size_t from) noexcept {
    return haystack.find(needle, from);
}

}  // namespace basalt::scanning
