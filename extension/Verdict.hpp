// The verdict record of one version of a bundle: how far its examination
// got. The preference store keeps it as an integer under the bundle's
// verdict key; a key never written reads as 0, and integers other than
// these are foreign values the extension leaves alone.
#pragma once

#include <cstdint>

namespace pelloray {

enum class Verdict : std::int64_t {
    NotExamined = 0,  // the bundle is examined at its next request
    Examining = 1,    // examination started; the signature is not (yet) shown to verify: "red"
    Signed = 2,       // the signature verifies; the sandbox is not (yet) shown: "yellow"
    Sandboxed = 3,    // the signature verifies and the sandbox entitlement is true: "green"
};

// The integer a record holds for verdict.
constexpr std::int64_t record(Verdict verdict) { return static_cast<std::int64_t>(verdict); }

}  // namespace pelloray
