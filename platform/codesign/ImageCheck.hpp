// The checks of one signed image that need no other image: the code
// directories' consistency, the CMS signature and chain, the special slots
// and the code pages. On success it hands back what the designated
// requirement is evaluated against.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/codesign/BinaryFile.hpp"
#include "platform/codesign/Certificate.hpp"
#include "platform/codesign/Plist.hpp"
#include "platform/codesign/SignedImage.hpp"
#include "platform/codesign/Verifier.hpp"

namespace ns::codesign {

// What lies outside the image that its special slots seal.
struct SealedSurroundings {
    const Bytes* infoPlist = nullptr;      // the bundle's Info.plist, when a bundle
    const Bytes* codeResources = nullptr;  // the bundle's CodeResources, when present
    bool isBundle = false;
};

struct ImageFacts {
    std::string identifier;
    std::vector<Bytes> codeDirectoryHashes;
    std::optional<std::vector<Certificate>> chain;  // none for ad-hoc code
    Plist infoPlist;                                // the embedded one of a bare Mach-O file
    Plist entitlements;
    std::uint8_t platform = 0;
};

struct ImageCheck {
    Verdict verdict = Verdict::Valid;
    std::string reason;
    ImageFacts facts;
};

// file holds the image's code; it is null for a bundle without code.
ImageCheck checkImage(const BinaryFile* file, const SignedImage& image, const SealedSurroundings& surroundings,
                      const VerificationOptions& options);

// The entitlements dictionary a signature carries: the XML blob when there
// is one, else the DER blob; null when there are none or they do not parse.
Plist signedEntitlements(const SignedImage& image);

// The Info.plist embedded in a bare Mach-O file's __TEXT,__info_plist
// section; absent when the image has none.
std::optional<Bytes> embeddedInfoPlist(const BinaryFile& file, const SignedImage& image);

}  // namespace ns::codesign
