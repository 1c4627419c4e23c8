// The key under which a bundle's verdict is remembered: its path, the SHA-1
// of its Info.plist and the size of its main executable, so the key changes
// whenever the bundle moves, its Info.plist changes in any byte, or its
// main executable changes size.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Object.hpp"

namespace ns {
class URL;
}

namespace pelloray {

// Every real Info.plist is far smaller; a larger one names no executable.
inline constexpr std::size_t kMaximumInfoPlistBytes = std::size_t{16} << 20;

// One version of a bundle, as its Info.plist names it.
struct BundleVersion {
    ns::Ref<ns::String> key;  // absent when it cannot be formed
    std::string executable;   // the main executable's name in UTF-8, with the key
};

// The key is absent when the Info.plist is missing, not a regular file,
// larger than kMaximumInfoPlistBytes, not a property-list dictionary, or
// names no usable executable. Reading answers the key from one pass over
// the Info.plist's bytes, without building its values.
BundleVersion bundleVersionOf(const ns::Ref<ns::URL>& app);
// The same for the bundle at path, the path of its URL.
BundleVersion bundleVersionAt(const ns::Ref<ns::String>& path);

// The bundle path a text would be the verdict key of: the text less a
// SHA-1 digest in lowercase hex and a size in decimal, when what is left
// ends in ".app" (which makes the split unique). Absent for any other text.
std::optional<std::u16string_view> bundlePathOfVerdictKey(std::u16string_view key);

}  // namespace pelloray
