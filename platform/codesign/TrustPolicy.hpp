// Which root certificates anchor trust, and the chain check against them:
// a chain from the signer's certificate up to an anchor, built from the
// certificates the signature carries, every certificate valid at the time
// the signature is judged at.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/Certificate.hpp"

namespace ns::codesign {

// Why a signature or its chain was refused.
enum class TrustProblem { None, SignatureInvalid, NotTrusted, Expired, NotYetValid };

struct TrustFailure {
    TrustProblem kind = TrustProblem::None;
    std::string reason;
};

struct TrustPolicy {
    // SHA-256 fingerprints of the roots whose chains count as Apple's
    // ("anchor apple generic"). Signatures carry their whole chain, root
    // included, so the roots are recognised rather than shipped.
    std::vector<Bytes> anchorFingerprints;

    static TrustPolicy apple();
    bool isAnchor(const Certificate& certificate) const;
};

// The chain [leaf, ..., anchor]; nothing, with the reason in failure, when no
// chain to an anchor exists or a certificate of it is not valid at time.
std::optional<std::vector<Certificate>> trustedChain(const Certificate& leaf, const std::vector<Certificate>& pool,
                                                     const TrustPolicy& policy, std::time_t time,
                                                     TrustFailure& failure);

}  // namespace ns::codesign
