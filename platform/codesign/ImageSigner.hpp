// Signing one thin Mach-O image in memory: the code directories (one per
// hash type, the first primary), the requirements and entitlements blobs,
// the CMS signature (empty for ad-hoc code), laid out as a super blob at
// the end of __LINKEDIT.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/CmsSigner.hpp"
#include "platform/codesign/Digest.hpp"

namespace ns::codesign {

struct ImageSigningInputs {
    std::string identifier;
    std::vector<HashType> hashTypes{HashType::Sha256};
    std::uint32_t flags = 0;  // beyond the ad-hoc flag, which follows from the identity
    std::optional<Bytes> infoPlist;
    std::optional<Bytes> codeResources;
    Bytes requirements;  // a requirement set blob
    std::optional<Bytes> entitlementsBlob;
    std::optional<Bytes> derEntitlementsBlob;
    const SigningIdentity* identity = nullptr;  // null: ad hoc
};

// The signed image; nothing, with the reason in problem, when the image
// cannot carry a signature.
std::optional<Bytes> signImage(Bytes image, const ImageSigningInputs& inputs, std::string& problem);

}  // namespace ns::codesign
