// Which items a host asks the extension about as bundles: folders whose
// name ends in ".app" and is more than that suffix. Every host follows
// this one rule, so a bundle badged in one browser is badged in all.
#pragma once

#include <string_view>

namespace fi {

// Whether a folder of this name is a bundle; for anything else, one
// suffix test.
inline bool isBundleName(std::string_view name) { return name.size() > 4 && name.ends_with(".app"); }

inline bool isBundle(std::string_view name, bool isFolder) { return isFolder && isBundleName(name); }

}  // namespace fi
