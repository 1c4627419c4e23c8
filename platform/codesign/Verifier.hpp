// Verifying signed code on disk, a bundle or a single Mach-O file, every
// slice: the signature's structure, the CMS signature and its chain, the
// special slots, every code page, the sealed resources, and finally the
// designated requirement. The first failure found decides the verdict.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "platform/codesign/ResourceCheck.hpp"
#include "platform/codesign/TrustPolicy.hpp"

namespace ns::codesign {

enum class Verdict {
    Valid,
    NoSuchFile,
    BundleFormatUnrecognized,
    NotSigned,
    StrictValidationFailed,  // the Mach-O structure itself is malformed
    InvalidSignature,
    InvalidInfoPlist,
    ResourcesMissingFromSignature,  // the signature seals resources the bundle does not have
    ResourcesInvalid,
    CertificateNotTrusted,
    CertificateExpired,
    CertificateNotYetValid,
    RequirementNotSatisfied,
};

struct VerificationOptions {
    TrustPolicy policy = TrustPolicy::apple();
    std::time_t now = std::time(nullptr);
    unsigned nestingLimit = 8;  // how deep nested code is followed
};

struct VerificationResult {
    Verdict verdict = Verdict::Valid;
    std::string architecture;  // the slice at fault, for universal files
    std::vector<ResourceIssue> resourceIssues;
    std::string resourceFolder;  // what the issues' paths are relative to
    std::string reason;          // a developer's explanation of the verdict
};

VerificationResult verifyCode(const std::string& path, const VerificationOptions& options = {});

}  // namespace ns::codesign
