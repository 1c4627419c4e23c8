// The platform tool's words for each verdict.
#include "platform/codesign/Verdict.hpp"

namespace ns::codesign {

std::string_view verdictMessage(Verdict verdict) {
    switch (verdict) {
        case Verdict::Valid: return "valid on disk";
        case Verdict::NoSuchFile: return "No such file or directory";
        case Verdict::BundleFormatUnrecognized: return "bundle format unrecognized, invalid, or unsuitable";
        case Verdict::NotSigned: return "code object is not signed at all";
        case Verdict::StrictValidationFailed: return "main executable failed strict validation";
        case Verdict::InvalidSignature: return "invalid signature (code or signature have been modified)";
        case Verdict::InvalidInfoPlist: return "invalid Info.plist (plist or signature have been modified)";
        case Verdict::ResourcesMissingFromSignature:
            return "code has no resources but signature indicates they must be present";
        case Verdict::ResourcesInvalid: return "a sealed resource is missing or invalid";
        case Verdict::CertificateNotTrusted: return "CSSMERR_TP_NOT_TRUSTED";
        case Verdict::CertificateExpired: return "CSSMERR_TP_CERT_EXPIRED";
        case Verdict::CertificateNotYetValid: return "CSSMERR_TP_CERT_NOT_VALID_YET";
        case Verdict::RequirementNotSatisfied: return "does not satisfy its designated Requirement";
        case Verdict::NoSuchArchitecture: return "the code has no slice of the architecture asked for";
        case Verdict::NestingTooDeep: return "nested code is nested too deeply to be verified";
        case Verdict::UnsealedContentsInBundleRoot: return "unsealed contents present in the bundle root";
        case Verdict::UnsealedContentsInFrameworkRoot:
            return "unsealed contents present in the root directory of an embedded framework";
        case Verdict::InvalidSymbolicLink: return "invalid destination for symbolic link in bundle";
        case Verdict::ObsoleteResourceEnvelope: return "resource envelope is obsolete (version 1 signature)";
    }
    return "unknown error";
}

}  // namespace ns::codesign
