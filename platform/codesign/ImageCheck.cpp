// Checking one signed image.
#include "platform/codesign/ImageCheck.hpp"

#include <algorithm>

#include "platform/codesign/CmsSignature.hpp"
#include "platform/codesign/Entitlements.hpp"
#include "platform/codesign/PageHasher.hpp"

namespace ns::codesign {

namespace {

constexpr std::uint64_t kMaximumEmbeddedInfoPlist = 1u << 20;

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

class ImageChecker {
public:
    ImageChecker(const BinaryFile* file, const SignedImage& image, const SealedSurroundings& surroundings,
                 const VerificationOptions& options)
        : file_(file), image_(image), surroundings_(surroundings), options_(options) {}

    ImageCheck run() {
        if (!directoriesAreSound() || !signatureHolds() || !structureIsStrict()) {
            return std::move(check_);
        }
        const CodeDirectory& strongest = image_.strongestDirectory();
        std::optional<Bytes> embeddedPlist;
        if (!surroundings_.isBundle && file_ != nullptr) {
            embeddedPlist = embeddedInfoPlist(*file_, image_);
        }
        if (!specialSlotsAgree(strongest, embeddedPlist) || !pagesMatch(strongest)) {
            return std::move(check_);
        }
        ImageFacts& facts = check_.facts;
        facts.identifier = strongest.identifier;
        facts.platform = strongest.platform;
        for (const auto& directory : image_.directories) {
            facts.codeDirectoryHashes.push_back(directory.hash());
        }
        facts.entitlements = signedEntitlements(image_);
        if (embeddedPlist) {
            facts.infoPlist = parsePlist(*embeddedPlist);
        }
        return std::move(check_);
    }

private:
    bool refuse(Verdict verdict, std::string reason) {
        check_.verdict = verdict;
        check_.reason = std::move(reason);
        return false;
    }

    // Every byte of the code up to the signature is hashed: a Mach-O image's
    // code limit is where its signature starts, a detached signature's the
    // end of its file.
    std::uint64_t expectedCodeLimit() const {
        return image_.machO ? image_.machO->codeSignature->dataOffset : image_.slice.size;
    }

    bool directoriesAreSound() {
        if (image_.blobs.find(slot::kCodeDirectory) == nullptr) {
            return refuse(Verdict::InvalidSignature, "no primary code directory");
        }
        for (const auto& directory : image_.directories) {
            if (directory.hasScatter) {
                return refuse(Verdict::InvalidSignature, "scatter vectors are not supported");
            }
            if (directory.codeSlotCount != directory.expectedCodeSlotCount()) {
                return refuse(Verdict::InvalidSignature, "the page count does not match the code limit");
            }
            if (directory.codeLimit != expectedCodeLimit()) {
                return refuse(Verdict::InvalidSignature, "the code limit is not where the signed code ends");
            }
        }
        return true;
    }

    // The CMS signature over the primary code directory, and the binding of
    // every code directory to it. Ad-hoc code has an empty signature blob, or none.
    bool signatureHolds() {
        const auto wrapper = image_.blob(slot::kSignature);
        const auto payload = wrapper ? readBlob(*wrapper, blob::kWrapper) : Result<ByteView>(ByteView{});
        if (!payload) {
            return refuse(Verdict::InvalidSignature, "the signature blob is malformed: " + payload.reason());
        }
        const ByteView cms = wrapper ? payload->subspan(blob::kHeaderSize) : ByteView{};
        if (cms.empty()) {
            if (!image_.directories.front().isAdhoc()) {
                return refuse(Verdict::InvalidSignature, "no CMS signature, and the code is not marked ad hoc");
            }
            return true;
        }
        auto judgement =
            verifyCmsSignature(cms, image_.blobs.find(slot::kCodeDirectory)->bytes, options_.policy, options_.now);
        if (!judgement.valid()) {
            return refuse(verdictFor(judgement.problem), judgement.reason);
        }
        for (const auto& directory : image_.directories) {
            const bool bound = judgement.signature.codeDirectoryHashes.empty()
                                   ? &directory == &image_.directories.front()
                                   : judgement.signature.vouchesFor(directory.hashType, directory.hash());
            if (!bound) {
                return refuse(Verdict::InvalidSignature, "a code directory is not covered by the signature");
            }
        }
        check_.facts.chain = std::move(judgement.signature.chain);
        return true;
    }

    // Under --strict a Mach-O image ends with its signature, which ends its
    // __LINKEDIT segment: nothing unsigned may follow either.
    bool structureIsStrict() {
        if (!options_.strict || !image_.machO) {
            return true;
        }
        const CodeSignatureCommand& signature = *image_.machO->codeSignature;
        const std::uint64_t signatureEnd = std::uint64_t{signature.dataOffset} + signature.dataSize;
        const Segment* linkedit = image_.machO->segment("__LINKEDIT");
        if (signatureEnd != image_.slice.size || linkedit == nullptr ||
            linkedit->fileOffset + linkedit->fileSize != signatureEnd) {
            return refuse(Verdict::StrictValidationFailed, "data follows the signature");
        }
        return true;
    }

    bool specialSlotsAgree(const CodeDirectory& directory, const std::optional<Bytes>& embeddedPlist) {
        const auto infoPlist = surroundings_.isBundle
                                   ? viewOfOptional(surroundings_.infoPlist)
                                   : (embeddedPlist ? std::optional<ByteView>(*embeddedPlist) : std::nullopt);
        if (!slotAgrees(directory, slot::kInfoPlist, infoPlist)) {
            return refuse(Verdict::InvalidInfoPlist, "the Info.plist does not match its slot");
        }
        const ByteView resourceSlot = directory.specialSlot(slot::kResourceDirectory);
        if (!surroundings_.codeResources && !resourceSlot.empty() && !isEmptySlot(resourceSlot)) {
            return refuse(Verdict::ResourcesMissingFromSignature, "the signature seals resources that are not there");
        }
        if (!slotAgrees(directory, slot::kResourceDirectory, viewOfOptional(surroundings_.codeResources))) {
            return refuse(Verdict::ResourcesInvalid, "the resource seal does not match its slot");
        }
        const std::pair<std::uint32_t, const char*> blobSlots[] = {
            {slot::kRequirements, "requirements"},
            {slot::kEntitlements, "entitlements"},
            {slot::kDerEntitlements, "DER entitlements"},
        };
        for (const auto& [index, name] : blobSlots) {
            if (!slotAgrees(directory, index, image_.blob(index))) {
                return refuse(Verdict::InvalidSignature, std::string("the ") + name + " blob does not match its slot");
            }
        }
        return true;
    }

    bool pagesMatch(const CodeDirectory& directory) {
        if (directory.codeLimit == 0) {
            return true;
        }
        if (file_ == nullptr) {
            return refuse(Verdict::InvalidSignature, "the signature seals code that is not there");
        }
        const PageLayout layout{image_.slice.offset, directory.codeLimit, directory.pageSize(), directory.hashType};
        const auto digests = hashPages(*file_, layout);
        if (!digests) {
            return refuse(Verdict::InvalidSignature, "the code cannot be read: " + digests.reason());
        }
        const ByteView expected = directory.codeSlots();
        if (!std::equal(digests->begin(), digests->end(), expected.begin(), expected.end())) {
            return refuse(Verdict::InvalidSignature, "a code page does not match its hash");
        }
        return true;
    }

    const BinaryFile* file_;
    const SignedImage& image_;
    const SealedSurroundings& surroundings_;
    const VerificationOptions& options_;
    ImageCheck check_;
};

}  // namespace

Plist signedEntitlements(const SignedImage& image) {
    if (const auto xmlBlob = image.blob(slot::kEntitlements)) {
        const auto text = entitlementsPayload(*xmlBlob, blob::kEntitlements);
        return text ? parsePlist(*text) : nullptr;
    }
    if (const auto derBlob = image.blob(slot::kDerEntitlements)) {
        const auto der = entitlementsPayload(*derBlob, blob::kDerEntitlements);
        auto entitlements = der ? entitlementsFromDer(*der) : Result<Plist>(der.failure());
        return entitlements ? std::move(*entitlements) : nullptr;
    }
    return nullptr;
}

std::optional<Bytes> embeddedInfoPlist(const BinaryFile& file, const SignedImage& image) {
    const Section* section = image.machO ? image.machO->section("__TEXT", "__info_plist") : nullptr;
    if (section == nullptr || section->size > kMaximumEmbeddedInfoPlist ||
        !fitsWithin(section->fileOffset, section->size, image.slice.size)) {
        return std::nullopt;
    }
    auto bytes = file.read(image.slice.offset + section->fileOffset, section->size);
    return bytes ? std::optional(std::move(*bytes)) : std::nullopt;
}

ImageCheck checkImage(const BinaryFile* file, const SignedImage& image, const SealedSurroundings& surroundings,
                      const VerificationOptions& options) {
    return ImageChecker(file, image, surroundings, options).run();
}

}  // namespace ns::codesign
