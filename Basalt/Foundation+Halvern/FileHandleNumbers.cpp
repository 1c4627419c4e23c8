// Numbers from the bytes of one read of 4.
#include "Basalt/Foundation+Halvern/FileHandleNumbers.hpp"

#include <array>
#include <bit>
#include <cstring>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/FileHandle.hpp"

namespace basalt {

namespace {

template <class Number>
Number readNumber(const ns::Ref<ns::FileHandle>& handle) {
    static_assert(sizeof(Number) == 4);
    if (!handle) return 0;
    const auto data = handle->readDataOfLength(sizeof(Number));
    std::array<char, sizeof(Number)> buffer{};
    std::memcpy(buffer.data(), data->view().data(), data->length());
    return std::bit_cast<Number>(buffer);
}

}  // namespace

float readFloat(const ns::Ref<ns::FileHandle>& handle) { return readNumber<float>(handle); }

std::int32_t readInt(const ns::Ref<ns::FileHandle>& handle) { return readNumber<std::int32_t>(handle); }

}  // namespace basalt
