// Checking one signed slice.
#include "platform/codesign/ImageCheck.hpp"

#include "platform/codesign/CmsSignature.hpp"
#include "platform/codesign/Entitlements.hpp"
#include "platform/codesign/PageHasher.hpp"

namespace ns::codesign {

namespace {

constexpr std::uint64_t kMaximumEmbeddedInfoPlist = 1u << 20;

ImageCheck refused(Verdict verdict, std::string reason) {
    ImageCheck check;
    check.verdict = verdict;
    check.reason = std::move(reason);
    return check;
}

Verdict verdictFor(TrustProblem problem) {
    switch (problem) {
        case TrustProblem::Expired: return Verdict::CertificateExpired;
        case TrustProblem::NotYetValid: return Verdict::CertificateNotYetValid;
        case TrustProblem::NotTrusted: return Verdict::CertificateNotTrusted;
        case TrustProblem::SignatureInvalid:
        case TrustProblem::None: break;
    }
    return Verdict::InvalidSignature;
}

// A special slot agrees with what it seals when both are absent, or both are
// present and the digest matches.
bool slotAgrees(const CodeDirectory& directory, std::uint32_t index, std::optional<ByteView> sealed) {
    const ByteView slot = directory.specialSlot(index);
    const bool slotUsed = !slot.empty() && !isEmptySlot(slot);
    if (!sealed || !slotUsed) {
        return !sealed && !slotUsed;
    }
    const Bytes digest = Hasher::digest(directory.hashType, *sealed);
    return std::equal(digest.begin(), digest.end(), slot.begin(), slot.end());
}

std::optional<ByteView> viewOfOptional(const Bytes* bytes) {
    return bytes ? std::optional<ByteView>(*bytes) : std::nullopt;
}

std::optional<std::string> directoryProblem(const SignedImage& image) {
    if (image.blobs.find(slot::kCodeDirectory) == nullptr) {
        return "no primary code directory";
    }
    for (const auto& directory : image.directories) {
        if (directory.hasScatter) {
            return "scatter vectors are not supported";
        }
        if (directory.codeSlotCount != directory.expectedCodeSlotCount()) {
            return "the page count does not match the code limit";
        }
        if (directory.codeLimit > image.image.codeSignature->dataOffset) {
            return "the code limit reaches into the signature";
        }
    }
    return std::nullopt;
}

// The CMS signature over the primary code directory, and the binding of every
// code directory to it. Ad-hoc code has an empty signature blob, or none.
std::optional<ImageCheck> signatureProblem(const SignedImage& image, const VerificationOptions& options,
                                           ImageFacts& facts) {
    const auto wrapper = image.blob(slot::kSignature);
    const auto payload = wrapper ? readBlob(*wrapper, blob::kWrapper) : std::nullopt;
    if (wrapper && !payload) {
        return refused(Verdict::InvalidSignature, "the signature blob is malformed");
    }
    const ByteView cms = payload ? payload->subspan(blob::kHeaderSize) : ByteView{};
    if (cms.empty()) {
        if (!image.directories.front().isAdhoc()) {
            return refused(Verdict::InvalidSignature, "no CMS signature, and the code is not marked ad hoc");
        }
        return std::nullopt;
    }
    TrustFailure failure;
    auto signature =
        verifyCmsSignature(cms, image.blobs.find(slot::kCodeDirectory)->bytes, options.policy, options.now, failure);
    if (!signature) {
        return refused(verdictFor(failure.kind), failure.reason);
    }
    for (const auto& directory : image.directories) {
        const bool bound = signature->codeDirectoryHashes.empty()
                               ? &directory == &image.directories.front()
                               : signature->vouchesFor(directory.hashType, directory.hash());
        if (!bound) {
            return refused(Verdict::InvalidSignature, "a code directory is not covered by the signature");
        }
    }
    facts.chain = std::move(signature->chain);
    return std::nullopt;
}

std::optional<ImageCheck> specialSlotProblem(const SignedImage& image, const CodeDirectory& directory,
                                             const SealedSurroundings& surroundings,
                                             const std::optional<Bytes>& embeddedPlist) {
    const auto infoPlist = surroundings.isBundle
                               ? viewOfOptional(surroundings.infoPlist)
                               : (embeddedPlist ? std::optional<ByteView>(*embeddedPlist) : std::nullopt);
    if (!slotAgrees(directory, slot::kInfoPlist, infoPlist)) {
        return refused(Verdict::InvalidInfoPlist, "the Info.plist does not match its slot");
    }
    const ByteView resourceSlot = directory.specialSlot(slot::kResourceDirectory);
    if (!surroundings.codeResources && !resourceSlot.empty() && !isEmptySlot(resourceSlot)) {
        return refused(Verdict::ResourcesMissingFromSignature, "the signature seals resources that are not there");
    }
    if (!slotAgrees(directory, slot::kResourceDirectory, viewOfOptional(surroundings.codeResources))) {
        return refused(Verdict::ResourcesInvalid, "the resource seal does not match its slot");
    }
    const std::pair<std::uint32_t, const char*> blobSlots[] = {
        {slot::kRequirements, "requirements"},
        {slot::kEntitlements, "entitlements"},
        {slot::kDerEntitlements, "DER entitlements"},
    };
    for (const auto& [index, name] : blobSlots) {
        if (!slotAgrees(directory, index, image.blob(index))) {
            return refused(Verdict::InvalidSignature, std::string("the ") + name + " blob does not match its slot");
        }
    }
    return std::nullopt;
}

bool pagesMatch(const BinaryFile& file, const SignedImage& image, const CodeDirectory& directory) {
    const PageLayout layout{image.slice.offset, directory.codeLimit, directory.pageSize(), directory.hashType};
    const auto digests = hashPages(file, layout);
    const ByteView expected = directory.codeSlots();
    return digests && std::equal(digests->begin(), digests->end(), expected.begin(), expected.end());
}

}  // namespace

Plist signedEntitlements(const SignedImage& image) {
    if (const auto xmlBlob = image.blob(slot::kEntitlements)) {
        const auto text = entitlementsPayload(*xmlBlob, blob::kEntitlements);
        return text ? parsePlist(*text) : nullptr;
    }
    if (const auto derBlob = image.blob(slot::kDerEntitlements)) {
        const auto der = entitlementsPayload(*derBlob, blob::kDerEntitlements);
        return der ? entitlementsFromDer(*der) : nullptr;
    }
    return nullptr;
}

std::optional<Bytes> embeddedInfoPlist(const BinaryFile& file, const SignedImage& image) {
    const Section* section = image.image.section("__TEXT", "__info_plist");
    if (section == nullptr || section->size > kMaximumEmbeddedInfoPlist ||
        !fitsWithin(section->fileOffset, section->size, image.slice.size)) {
        return std::nullopt;
    }
    return file.read(image.slice.offset + section->fileOffset, section->size);
}

ImageCheck checkImage(const BinaryFile& file, const SignedImage& image, const SealedSurroundings& surroundings,
                      const VerificationOptions& options) {
    if (const auto problem = directoryProblem(image)) {
        return refused(Verdict::InvalidSignature, *problem);
    }
    ImageCheck check;
    if (auto problem = signatureProblem(image, options, check.facts)) {
        return std::move(*problem);
    }
    const CodeDirectory& strongest = image.strongestDirectory();
    const auto embeddedPlist = surroundings.isBundle ? std::nullopt : embeddedInfoPlist(file, image);
    if (auto problem = specialSlotProblem(image, strongest, surroundings, embeddedPlist)) {
        return std::move(*problem);
    }
    if (!pagesMatch(file, image, strongest)) {
        return refused(Verdict::InvalidSignature, "a code page does not match its hash");
    }
    check.facts.identifier = strongest.identifier;
    check.facts.platform = strongest.platform;
    for (const auto& directory : image.directories) {
        check.facts.codeDirectoryHashes.push_back(directory.hash());
    }
    check.facts.entitlements = signedEntitlements(image);
    if (embeddedPlist) {
        check.facts.infoPlist = parsePlist(*embeddedPlist);
    }
    return check;
}

}  // namespace ns::codesign
