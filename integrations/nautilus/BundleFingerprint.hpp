// How a bundle stands on disk, by the parts its verdict is keyed by: the
// status of Contents/Info.plist, of Contents/MacOS and of every entry in it
// (the main executable is one of them). Read from the files' status alone,
// never their bytes, so it is cheap enough for the browser's main thread.
// Two fingerprints of a bundle differ whenever one of those files was
// written, replaced, added or removed in between; an answer given for one
// fingerprint is not shown for another.
#pragma once

#include <cstdint>
#include <string>

namespace pelloray::nautilus {

using BundleFingerprint = std::uint64_t;

// Missing parts count as such: a bundle that has none has a fingerprint
// too, which changes when they appear.
BundleFingerprint fingerprintOf(const std::string& bundlePath);

}  // namespace pelloray::nautilus
