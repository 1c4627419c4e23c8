// Base64 text of byte data: the standard alphabet, "=" padding, no line
// breaks, as the platform's base64EncodedStringWithOptions: writes it with
// options 0.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

class Data;

Ref<String> base64EncodedString(const Data& data);

}  // namespace ns
