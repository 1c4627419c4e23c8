// The verdicts a verification ends with, and the platform tool's words for
// each, which scripts and the extension read.
#pragma once

#include <string_view>

namespace ns::codesign {

enum class Verdict {
    Valid,
    NoSuchFile,
    BundleFormatUnrecognized,
    NotSigned,
    StrictValidationFailed,  // the Mach-O structure is malformed, or (strict) data follows the signature
    InvalidSignature,
    InvalidInfoPlist,
    ResourcesMissingFromSignature,  // the signature seals resources the bundle does not have
    ResourcesInvalid,
    CertificateNotTrusted,
    CertificateExpired,
    CertificateNotYetValid,
    RequirementNotSatisfied,
    NoSuchArchitecture,
    NestingTooDeep,
    // Only under --strict:
    UnsealedContentsInBundleRoot,
    UnsealedContentsInFrameworkRoot,
    InvalidSymbolicLink,
    ObsoleteResourceEnvelope,
};

// "valid on disk", "code object is not signed at all", ...
std::string_view verdictMessage(Verdict verdict);

}  // namespace ns::codesign
