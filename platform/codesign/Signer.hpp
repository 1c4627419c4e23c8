// Signing a bundle or a Mach-O file, every slice: ad hoc by default, or with
// an identity (tests). A bundle gets its resource seal first
// (_CodeSignature/CodeResources), then its main executable is signed with
// the Info.plist and the seal in its special slots. Files are replaced
// atomically, so a failed signing leaves the code as it was.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/codesign/CmsSigner.hpp"
#include "platform/codesign/Digest.hpp"
#include "platform/codesign/Requirement.hpp"

namespace ns::codesign {

struct SigningOptions {
    std::optional<std::string> identifier;        // default: the bundle identifier, or the file name
    std::optional<std::string> entitlementsPath;  // a property list of entitlements
    bool force = false;                           // replace an existing signature
    std::vector<HashType> hashTypes{HashType::Sha256};
    std::uint32_t flags = 0;                    // code directory flags, e.g. the hardened runtime
    const SigningIdentity* identity = nullptr;  // null: ad hoc
    std::optional<RequirementExpression> designatedRequirement;
};

struct SigningOutcome {
    bool succeeded = false;
    std::string message;  // what went wrong, in the tool's words, without the path
    bool replacedSignature = false;
    std::string description;  // what was signed: "Mach-O thin (x86_64)", "bundle with Mach-O universal (...)"
    std::string identifier;
};

SigningOutcome signCode(const std::string& path, const SigningOptions& options = {});

}  // namespace ns::codesign
