// The CMS signature of a code directory: the detached signature over the
// primary code directory, the hashes of every code directory it vouches
// for, its signing time and secure timestamp, and the signer's chain.
//
// The time certificates are judged at: a secure timestamp that checks out
// itself (its own signature, its imprint of our signature, its authority's
// chain valid at the stamped time) gives the time. Failing that, the
// signed signing-time attribute; failing that, now. So code signed while its
// certificate was valid and stamped then stays valid after the certificate
// expires, while an unstamped claim of an old signing time is only as good
// as the signer's word.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/Certificate.hpp"
#include "platform/codesign/Digest.hpp"
#include "platform/codesign/TrustPolicy.hpp"

namespace ns::codesign {

struct CodeDirectoryHash {
    HashType type = HashType::None;  // None: a 20-byte truncated hash of any type
    Bytes digest;
};

struct CmsSignature {
    std::vector<Certificate> chain;  // leaf first, anchor last
    std::optional<std::time_t> signingTime;
    std::optional<std::time_t> timestamp;  // only when the timestamp checked out
    std::time_t judgedAt = 0;
    // The code directory hashes the signer vouched for, from the signed
    // attributes; empty when the signature names none (one code directory).
    std::vector<CodeDirectoryHash> codeDirectoryHashes;

    // Whether the hashes the signature names cover a code directory with this hash.
    bool vouchesFor(HashType type, ByteView fullHash) const;
};

// The judgement of a CMS signature: the signature with its trusted chain, or
// the problem found and its reason.
struct CmsJudgement {
    TrustProblem problem = TrustProblem::None;
    std::string reason;
    CmsSignature signature;  // meaningful when problem is None

    bool valid() const { return problem == TrustProblem::None; }
};

// What a CMS signature says about itself, read without judging it: the
// signer's certificate and those above it, each issued by the next, as the
// signature carries them; the signing time; and the time of a secure
// timestamp that checks out.
struct CmsDescription {
    std::vector<Certificate> certificates;  // leaf first; empty when the signature does not decode
    std::optional<std::time_t> signingTime;
    std::optional<std::time_t> timestamp;
};

CmsDescription describeCmsSignature(ByteView cms, const TrustPolicy& policy);

// Checks the signature over signedContent (the primary code directory) and
// the signer's chain.
CmsJudgement verifyCmsSignature(ByteView cms, ByteView signedContent, const TrustPolicy& policy, std::time_t now);

}  // namespace ns::codesign
