// The user's preferred languages with three-letter codes.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Array;
}  // namespace ns

namespace basalt {

// The platform's preferred languages in their order, each that is exactly a
// two-letter ISO 639-1 code given as its three-letter ISO 639-2 code, the
// bibliographic one where there are two, and every other as it is: "de",
// "en-US", "fr" give "ger", "en-US", "fre". As many entries as the
// platform's list.
ns::Ref<ns::Array> preferredLanguages3Letter();

}  // namespace basalt
