// Single 32-bit numbers read from an open file, 4 bytes each in the
// machine's byte order, as they were written from memory.
#pragma once

#include <cstdint>

#include "platform/foundation/Object.hpp"

namespace ns {
class FileHandle;
}  // namespace ns

namespace basalt {

// The next 4 bytes, the handle's position moving past them. Bytes missing at
// the end of the file count as zero, so an empty read gives 0, as does an
// absent handle. A closed handle raises as reading it does.
float readFloat(const ns::Ref<ns::FileHandle>& handle);
std::int32_t readInt(const ns::Ref<ns::FileHandle>& handle);

}  // namespace basalt
