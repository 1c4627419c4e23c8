// Hexadecimal text to bytes.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Data;
}  // namespace ns

namespace basalt {

// One byte for each pair of characters of the text's UTF-8 form, up to its
// first U+0000; a final unpaired character is left out. Each pair is read as
// the C library's strtol reads base 16 (leading white space and a sign
// allowed, reading stops at the first non-digit, no digit is 0) and its low
// 8 bits kept: "0aFF" is 0a ff, "abc" is ab, "zz" is 00, "-1" is ff. Absent
// when the text has no UTF-8 form (it holds an unpaired surrogate) or is
// absent.
ns::Ref<ns::Data> dataFromHexString(const ns::Ref<ns::String>& text);

}  // namespace basalt
