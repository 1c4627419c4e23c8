// Signing code in every shape the verifier reads, every slice: ad hoc by
// default, or with an identity (tests). A bundle gets its resource seal
// first (_CodeSignature/CodeResources), then its main executable is signed
// with the Info.plist and the seal in its special slots; a bundle without
// code keeps its signature in _CodeSignature, a file that is not Mach-O in
// its extended attributes. With deep, nested code is signed first, from the
// inside out. Files are replaced atomically, so a failed signing leaves the
// code as it was.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/codesign/CmsSigner.hpp"
#include "platform/codesign/Digest.hpp"
#include "platform/codesign/Requirement.hpp"

namespace ns::codesign {

struct SigningOptions {
    std::optional<std::string> identifier;        // default: the bundle identifier, or the file name
    std::optional<std::string> entitlementsPath;  // a property list of entitlements
    bool force = false;                           // replace an existing signature
    bool deep = false;                            // sign nested code too, with the same options
    std::vector<HashType> hashTypes{HashType::Sha256};
    std::uint32_t flags = 0;                    // code directory flags, e.g. the hardened runtime
    const SigningIdentity* identity = nullptr;  // null: ad hoc
    // Internal requirements by type (3: designated); none by default.
    std::vector<std::pair<std::uint32_t, RequirementExpression>> requirements;
};

struct SigningReport {
    bool replacedSignature = false;
    std::string description;  // what was signed: "Mach-O thin (x86_64)", "app bundle with Mach-O universal (...)"
    std::string identifier;
};

// Fails with what went wrong in the tool's words, without the path; a
// failure in nested code ends with "In subcomponent: <path>".
Result<SigningReport> signCode(const std::string& path, const SigningOptions& options = {});

// Takes the signature out of the code at path: from every slice of a Mach-O
// file, the extended attributes of another file, and a bundle's seal.
Result<void> removeCodeSignature(const std::string& path);

}  // namespace ns::codesign
