// Which root certificates anchor trust, and the chain check against them:
// a chain from the signer's certificate up to an anchor, built from the
// certificates the signature carries, every certificate valid at the time
// the signature is judged at.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/Certificate.hpp"

namespace ns::codesign {

// Why a signature or its chain was refused.
enum class TrustProblem { None, SignatureInvalid, NotTrusted, Expired, NotYetValid };

struct TrustPolicy {
    // SHA-256 fingerprints of the roots whose chains count as Apple's
    // ("anchor apple generic"). Signatures carry their whole chain, root
    // included, so the roots are recognised rather than shipped.
    std::vector<Bytes> anchorFingerprints;

    static TrustPolicy apple();
    bool isAnchor(const Certificate& certificate) const;
};

// Whether a chain leads from a leaf to an anchor: the chain [leaf, ...,
// anchor] when one does, the problem and its reason when none does or a
// certificate of it is not valid at the time judged.
struct ChainJudgement {
    TrustProblem problem = TrustProblem::None;
    std::string reason;
    std::vector<Certificate> chain;

    bool trusted() const { return problem == TrustProblem::None; }
};

ChainJudgement judgeChain(const Certificate& leaf, const std::vector<Certificate>& pool, const TrustPolicy& policy,
                          std::time_t time);

}  // namespace ns::codesign
