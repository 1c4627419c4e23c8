// What finder says when the extension could not save its preference store:
// the bundles whose verdicts were lost, so that their owner knows they will
// be examined again, on one line whatever their names hold.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Object.hpp"

namespace pelloray::finder {

// At most this many bundles are named; the rest are counted.
inline constexpr std::size_t kMaximumBundlesNamed = 10;

// The line (without "finder: " and the line feed) for the keys the store
// could not save: the bundles of the verdict keys among them, in the
// keys' order, and a count of the other keys.
std::string describeUnsavedPreferences(const std::vector<ns::Ref<ns::String>>& unsavedKeys);

}  // namespace pelloray::finder
