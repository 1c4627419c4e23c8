// Reading or implying an image's designated requirement.
#include "platform/codesign/DesignatedRequirement.hpp"

#include "platform/codesign/Certificate.hpp"
#include "platform/codesign/CmsSignature.hpp"

namespace ns::codesign {

namespace {

RequirementExpression eitherOf(std::vector<RequirementExpression> choices) {
    RequirementExpression combined = std::move(choices.front());
    for (std::size_t index = 1; index < choices.size(); ++index) {
        RequirementExpression either;
        either.op = RequirementOp::Or;
        either.operands.push_back(std::move(combined));
        either.operands.push_back(std::move(choices[index]));
        combined = std::move(either);
    }
    return combined;
}

RequirementExpression byCodeDirectoryHashes(const SignedImage& image) {
    std::vector<RequirementExpression> hashes;
    for (const auto& directory : image.directories) {
        RequirementExpression hash;
        hash.op = RequirementOp::CodeDirectoryHash;
        hash.data = directory.truncatedHash();
        hashes.push_back(std::move(hash));
    }
    return eitherOf(std::move(hashes));
}

// The leaf certificate of the image's CMS signature, read without judging
// its chain: the implied requirement only names it.
std::optional<Certificate> signingCertificate(const SignedImage& image) {
    const auto wrapper = image.blob(slot::kSignature);
    const auto payload = wrapper ? readBlob(*wrapper, blob::kWrapper) : Result<ByteView>(fail("unsigned"));
    if (!payload || payload->size() <= blob::kHeaderSize) {
        return std::nullopt;
    }
    auto certificates = describeCmsSignature(payload->subspan(blob::kHeaderSize), TrustPolicy::apple()).certificates;
    return certificates.empty() ? std::nullopt : std::optional(std::move(certificates.front()));
}

RequirementExpression byIdentifierAndLeaf(const SignedImage& image, const Certificate& leaf) {
    RequirementExpression identifier;
    identifier.op = RequirementOp::Identifier;
    identifier.key = image.directories.front().identifier;
    RequirementExpression certificate;
    certificate.op = RequirementOp::AnchorHash;
    certificate.certificateSlot = 0;
    certificate.data = leaf.sha1Fingerprint();
    RequirementExpression both;
    both.op = RequirementOp::And;
    both.operands.push_back(std::move(identifier));
    both.operands.push_back(std::move(certificate));
    return both;
}

}  // namespace

Result<DesignatedRequirement> designatedRequirementOf(const SignedImage& image) {
    if (const auto requirements = image.blob(slot::kRequirements)) {
        auto entries = readRequirementSet(*requirements);
        if (!entries) {
            return entries.failure();
        }
        if (const auto designated = requirementOfType(*entries, requirement::kTypeDesignated)) {
            auto decoded = decodeRequirement(*designated);
            if (!decoded) {
                return decoded.failure();
            }
            return DesignatedRequirement{std::move(decoded->expression), false};
        }
    }
    if (const auto leaf = signingCertificate(image)) {
        return DesignatedRequirement{byIdentifierAndLeaf(image, *leaf), true};
    }
    return DesignatedRequirement{byCodeDirectoryHashes(image), true};
}

}  // namespace ns::codesign
