// Making the signature of one image: the code directories (one per hash
// type, the first primary), the requirements and entitlements blobs, and the
// CMS signature (empty for ad-hoc code). A thin Mach-O image held in memory
// gets them as a super blob at the end of __LINKEDIT; other code gets them
// as components to keep apart from it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/codesign/BinaryFile.hpp"
#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/CmsSigner.hpp"
#include "platform/codesign/DetachedSignature.hpp"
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

// The signed image; fails when the image cannot carry a signature.
Result<Bytes> signImage(Bytes image, const ImageSigningInputs& inputs);

// The components of a signature over the whole of file, or over no code at
// all for a bundle without it (file null).
Result<SignatureComponents> signDetached(const BinaryFile* file, const ImageSigningInputs& inputs);

}  // namespace ns::codesign
