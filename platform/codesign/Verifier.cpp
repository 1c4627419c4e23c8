// Verifying a bundle or a Mach-O file, slice by slice, then its resources
// and its designated requirement.
#include "platform/codesign/Verifier.hpp"

#include <algorithm>

#include "platform/codesign/CodeLocation.hpp"
#include "platform/codesign/ImageCheck.hpp"
#include "platform/codesign/NestedCode.hpp"
#include "platform/codesign/RequirementEvaluator.hpp"

namespace ns::codesign {

namespace {

// What the designated requirement of a checked slice is judged on. The
// slice's signature itself is let go once checked, so that a universal file
// costs the memory of one signature at a time.
struct CheckedImage {
    std::string architecture;  // for universal files
    std::optional<Bytes> requirements;
    ImageFacts facts;
};

VerificationResult verdict(Verdict kind, std::string reason, std::string architecture = {}) {
    VerificationResult result;
    result.verdict = kind;
    result.reason = std::move(reason);
    result.architecture = std::move(architecture);
    return result;
}

Verdict verdictFor(ImageProblem problem) {
    switch (problem) {
        case ImageProblem::Malformed: return Verdict::StrictValidationFailed;
        case ImageProblem::NotSigned: return Verdict::NotSigned;
        case ImageProblem::InvalidSignature:
        case ImageProblem::None: break;
    }
    return Verdict::InvalidSignature;
}

bool designatedRequirementHolds(const CheckedImage& checked, plist_t bundleInfoPlist, std::string& reason) {
    const auto& requirements = checked.requirements;
    if (!requirements) {
        return true;  // the implicit requirement: this very code, as signed
    }
    const auto designated = findRequirement(*requirements, requirement::kTypeDesignated);
    if (!designated) {
        reason = "the requirement set is malformed";
        return false;
    }
    if (!*designated) {
        return true;
    }
    const auto decoded = decodeRequirement(**designated);
    if (!decoded) {
        reason = "the designated requirement is malformed";
        return false;
    }
    RequirementContext context;
    context.identifier = checked.facts.identifier;
    context.codeDirectoryHashes = checked.facts.codeDirectoryHashes;
    context.chain = checked.facts.chain ? &*checked.facts.chain : nullptr;
    context.infoPlist = bundleInfoPlist != nullptr ? bundleInfoPlist : checked.facts.infoPlist.get();
    context.entitlements = checked.facts.entitlements.get();
    context.platform = checked.facts.platform;
    if (!satisfies(decoded->expression, context)) {
        reason = "not satisfied: " + requirementText(decoded->expression);
        return false;
    }
    return true;
}

class CodeVerifier {
public:
    CodeVerifier(const std::string& path, const VerificationOptions& options) : path_(path), options_(options) {}

    VerificationResult run() {
        location_ = locateCode(path_);
        if (location_.problem == LocationProblem::NoSuchFile) {
            return verdict(Verdict::NoSuchFile, "nothing at the path");
        }
        if (location_.problem == LocationProblem::BundleFormatUnrecognized) {
            return verdict(Verdict::BundleFormatUnrecognized, "no Info.plist naming an executable");
        }
        auto file = BinaryFile::open(location_.executablePath);
        if (!file) {
            return verdict(location_.bundle ? Verdict::BundleFormatUnrecognized : Verdict::NotSigned,
                           "the executable is not a readable file");
        }
        loadBundleSeal();
        if (auto failure = checkImages(*file)) {
            return std::move(*failure);
        }
        if (auto failure = checkBundleResources()) {
            return std::move(*failure);
        }
        for (const auto& checked : images_) {
            std::string reason;
            if (!designatedRequirementHolds(checked, bundleInfoPlist(), reason)) {
                return verdict(Verdict::RequirementNotSatisfied, reason, checked.architecture);
            }
        }
        return verdict(Verdict::Valid, "");
    }

private:
    void loadBundleSeal() {
        if (location_.bundle) {
            codeResources_ = readWholeFile(location_.bundle->codeResourcesPath, seal::kMaximumBytes);
        }
    }

    plist_t bundleInfoPlist() const { return location_.bundle ? location_.bundle->infoPlist.get() : nullptr; }

    std::optional<VerificationResult> checkImages(const BinaryFile& file) {
        const auto slices = readSlices(file);
        if (!slices) {
            return verdict(Verdict::StrictValidationFailed, "the universal header is malformed");
        }
        if (slices->kind == BinaryKind::NotMachO) {
            return verdict(Verdict::NotSigned, "not a Mach-O file");
        }
        const bool universal = slices->kind == BinaryKind::Universal;
        SealedSurroundings surroundings;
        surroundings.isBundle = location_.bundle.has_value();
        surroundings.infoPlist = location_.bundle ? &location_.bundle->infoPlistBytes : nullptr;
        surroundings.codeResources = codeResources_ ? &*codeResources_ : nullptr;
        for (const auto& slice : slices->slices) {
            auto reading = readSignedImage(file, slice);
            const std::string architecture = universal ? architectureName(slice.cpuType, slice.cpuSubtype) : "";
            if (reading.problem != ImageProblem::None) {
                return verdict(verdictFor(reading.problem), "the slice's signature cannot be read", architecture);
            }
            auto check = checkImage(file, *reading.signedImage, surroundings, options_);
            if (check.verdict != Verdict::Valid) {
                auto failure = verdict(check.verdict, check.reason, architecture);
                if (check.verdict == Verdict::ResourcesInvalid) {
                    failure.resourceFolder = location_.bundle->contentFolder;
                    failure.resourceIssues.push_back({ResourceIssue::Kind::Modified, "_CodeSignature/CodeResources"});
                }
                return failure;
            }
            const auto requirements = reading.signedImage->blob(slot::kRequirements);
            images_.push_back(
                {architecture,
                 requirements ? std::optional(Bytes(requirements->begin(), requirements->end())) : std::nullopt,
                 std::move(check.facts)});
        }
        return std::nullopt;
    }

    std::optional<VerificationResult> checkBundleResources() {
        if (!location_.bundle || !codeResources_) {
            return std::nullopt;  // the resource slot check already saw to a seal that should be there
        }
        const auto& bundle = *location_.bundle;
        const auto seal = readResourceSeal(*codeResources_);
        if (!seal) {
            return verdict(Verdict::ResourcesInvalid, "the resource seal is not readable");
        }
        const std::set<std::string> excluded = {bundle.executableRelativePath, "_CodeSignature", "CodeResources"};
        const auto issues = checkResources(*seal, bundle.contentFolder, excluded,
                                           [&](const std::string& nestedPath, const SealedResource& sealed) {
                                               return nestedCodeMatches(nestedPath, sealed);
                                           });
        if (!issues) {
            return verdict(Verdict::ResourcesInvalid, "the bundle's folders cannot be read in full");
        }
        if (!issues->empty()) {
            auto failure = verdict(Verdict::ResourcesInvalid, "sealed resources differ");
            failure.resourceIssues = *issues;
            failure.resourceFolder = bundle.contentFolder;
            return failure;
        }
        return std::nullopt;
    }

    // Nested code must be the very code sealed (one of its code directory
    // hashes is the recorded one) and must itself verify. The requirement text
    // the seal records beside the hash adds nothing the hash does not pin.
    bool nestedCodeMatches(const std::string& nestedPath, const SealedResource& sealed) const {
        const auto hashes = nestedCodeDirectoryHashes(nestedPath);
        if (std::find(hashes.begin(), hashes.end(), sealed.codeDirectoryHash) == hashes.end() ||
            options_.nestingLimit == 0) {
            return false;
        }
        VerificationOptions nestedOptions = options_;
        nestedOptions.nestingLimit = options_.nestingLimit - 1;
        return verifyCode(nestedPath, nestedOptions).verdict == Verdict::Valid;
    }

    const std::string& path_;
    const VerificationOptions& options_;
    CodeLocation location_;
    std::optional<Bytes> codeResources_;
    std::vector<CheckedImage> images_;
};

}  // namespace

VerificationResult verifyCode(const std::string& path, const VerificationOptions& options) {
    return CodeVerifier(path, options).run();
}

}  // namespace ns::codesign
