// Verifying code, image by image, then its resources and nested code, then
// the requirements it must satisfy.
#include "platform/codesign/Verifier.hpp"

#include <dirent.h>

#include <algorithm>
#include <memory>

#include "platform/codesign/DesignatedRequirement.hpp"
#include "platform/codesign/ImageCheck.hpp"
#include "platform/codesign/NestedCode.hpp"
#include "platform/codesign/RequirementEvaluator.hpp"

namespace ns::codesign {

namespace {

// What the requirements of a checked image are judged on. The image's
// signature itself is let go once checked, so that a universal file costs
// the memory of one signature at a time.
struct CheckedImage {
    std::string architecture;  // for universal files
    Result<DesignatedRequirement> designated;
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

// The names in a folder, without "." and "..".
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* directory = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(directory)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(directory);
    }
    return names;
}

class CodeVerifier {
public:
    CodeVerifier(const std::string& path, const VerificationOptions& options) : path_(path), options_(options) {}

    VerificationResult run() {
        location_ = locateCode(path_);
        if (location_.problem == LocationProblem::NoSuchFile) {
            return verdict(Verdict::NoSuchFile, location_.reason);
        }
        if (location_.problem == LocationProblem::BundleFormatUnrecognized) {
            return verdict(Verdict::BundleFormatUnrecognized, location_.reason);
        }
        std::optional<BinaryFile> file;
        if (!location_.executablePath.empty()) {
            auto opened = BinaryFile::open(location_.executablePath);
            if (!opened) {
                return verdict(location_.bundle ? Verdict::BundleFormatUnrecognized : Verdict::NotSigned,
                               opened.reason());
            }
            file = std::move(*opened);
        }
        auto images = CodeImages::of(location_, std::move(file));
        if (!images) {
            return verdict(Verdict::StrictValidationFailed, images.reason());
        }
        if (location_.bundle) {
            if (auto read = readWholeFile(location_.bundle->codeResourcesPath, seal::kMaximumBytes)) {
                codeResources_ = std::move(*read);
            }
        }
        VerificationResult result = checkImages(*images);
        if (result.verdict == Verdict::Valid) {
            result = checkBundleResources();
        }
        if (result.verdict == Verdict::Valid) {
            result = checkBundleRoot();
        }
        if (result.verdict == Verdict::Valid) {
            result = checkRequirements();
        }
        if (result.verdict == Verdict::Valid) {
            result.explicitRequirementsSatisfied = explicitRequirementsHold();
        }
        return result;
    }

private:
    plist_t bundleInfoPlist() const { return location_.bundle ? location_.bundle->infoPlist.get() : nullptr; }

    // The images to check: every one, or the slice of the architecture asked for.
    std::vector<std::size_t> selectedImages(const CodeImages& images) const {
        std::vector<std::size_t> selected;
        const bool machO = images.format() == CodeFormat::MachOThin || images.format() == CodeFormat::MachOUniversal;
        for (std::size_t index = 0; index < images.count(); ++index) {
            if (!machO || !options_.architecture || options_.architecture->matches(images.slice(index))) {
                selected.push_back(index);
                if (machO && options_.architecture) {
                    break;
                }
            }
        }
        return selected;
    }

    VerificationResult checkImages(const CodeImages& images) {
        const auto selected = selectedImages(images);
        if (selected.empty()) {
            return verdict(Verdict::NoSuchArchitecture, "no slice of the architecture asked for");
        }
        const bool universal = images.format() == CodeFormat::MachOUniversal;
        SealedSurroundings surroundings;
        surroundings.isBundle = location_.bundle.has_value();
        surroundings.infoPlist = location_.bundle ? &location_.bundle->infoPlistBytes : nullptr;
        surroundings.codeResources = codeResources_ ? &*codeResources_ : nullptr;
        for (const std::size_t index : selected) {
            auto reading = images.read(index);
            const std::string architecture = universal ? images.architecture(index) : "";
            if (reading.problem != ImageProblem::None) {
                return verdict(verdictFor(reading.problem), reading.reason, architecture);
            }
            auto check = checkImage(images.file(), *reading.signedImage, surroundings, options_);
            if (check.verdict != Verdict::Valid) {
                auto failure = verdict(check.verdict, check.reason, architecture);
                if (check.verdict == Verdict::ResourcesInvalid) {
                    failure.resourceFolder = location_.bundle->contentFolder;
                    failure.resourceIssues.push_back({ResourceIssue::Kind::Modified, "_CodeSignature/CodeResources"});
                }
                return failure;
            }
            checked_.push_back({architecture, designatedRequirementOf(*reading.signedImage), std::move(check.facts)});
        }
        return {};
    }

    VerificationResult checkBundleResources() {
        if (!location_.bundle || !codeResources_) {
            return {};  // the resource slot check already saw to a seal that should be there
        }
        const auto& bundle = *location_.bundle;
        auto seal = readResourceSeal(*codeResources_);
        if (!seal) {
            return verdict(Verdict::ResourcesInvalid, "the resource seal is not readable: " + seal.reason());
        }
        if (options_.strict && seal->legacy) {
            return verdict(Verdict::ObsoleteResourceEnvelope, "the seal has only the version 1 files and rules");
        }
        ResourceScope scope;
        scope.contentFolder = bundle.contentFolder;
        scope.contentFolderInBundle = bundle.contentFolderInRoot();
        scope.excluded = {bundle.executableRelativePath, "_CodeSignature", "CodeResources"};
        const auto findings = checkResources(
            *seal, scope,
            [&](const std::string& nested, const SealedResource& sealed) { return nestedCodeMatches(nested, sealed); });
        if (!findings) {
            return verdict(Verdict::ResourcesInvalid,
                           "the bundle's folders cannot be read in full: " + findings.reason());
        }
        if (!findings->issues.empty()) {
            if (nestedFailure_ && (options_.deep || nestedFailure_->verdict == Verdict::NestingTooDeep)) {
                return std::move(*nestedFailure_);
            }
            auto failure = verdict(Verdict::ResourcesInvalid, "sealed resources differ");
            failure.resourceIssues = findings->issues;
            failure.resourceFolder = bundle.contentFolder;
            return failure;
        }
        if (options_.strict && !findings->linksLeavingBundle.empty()) {
            return verdict(Verdict::InvalidSymbolicLink,
                           "the link " + joinPath(bundle.contentFolder, findings->linksLeavingBundle.front()) +
                               " points out of the bundle");
        }
        return {};
    }

    // Nested code must be the very code sealed (one of its code directory
    // hashes is the recorded one) and must itself verify. The requirement text
    // the seal records beside the hash adds nothing the hash does not pin.
    bool nestedCodeMatches(const std::string& nestedPath, const SealedResource& sealed) {
        const auto hashes = nestedCodeDirectoryHashes(nestedPath);
        if (std::find(hashes.begin(), hashes.end(), sealed.codeDirectoryHash) == hashes.end()) {
            return false;
        }
        const std::string name = nestedCodeName(nestedPath);
        if (options_.nestingLimit == 0) {
            noteNestedFailure(verdict(Verdict::NestingTooDeep, "code nested more than " +
                                                                   std::to_string(verification::kMaximumNesting) +
                                                                   " levels deep is not verified"),
                              name);
            return false;
        }
        if (options_.onNestedCode) {
            options_.onNestedCode(NestedStage::Prepared, name);
        }
        VerificationOptions nestedOptions;
        nestedOptions.policy = options_.policy;
        nestedOptions.now = options_.now;
        nestedOptions.nestingLimit = options_.nestingLimit - 1;
        nestedOptions.deep = options_.deep;
        nestedOptions.strict = options_.strict;
        nestedOptions.onNestedCode = options_.onNestedCode;
        auto nested = verifyCode(nestedPath, nestedOptions);
        if (nested.verdict != Verdict::Valid) {
            noteNestedFailure(std::move(nested), name);
            return false;
        }
        if (options_.onNestedCode) {
            options_.onNestedCode(NestedStage::Validated, name);
        }
        return true;
    }

    // Keeps the first failure of nested code, naming the innermost code at fault.
    void noteNestedFailure(VerificationResult failure, const std::string& name) {
        if (nestedFailure_) {
            return;
        }
        if (failure.subcomponent.empty()) {
            failure.subcomponent = name;
        }
        nestedFailure_ = std::move(failure);
    }

    // Under --strict nothing but the content folder may sit in an
    // application's root, and a framework's root holds only Versions and
    // links into its current version.
    VerificationResult checkBundleRoot() {
        if (!options_.strict || !location_.bundle) {
            return {};
        }
        const auto& bundle = *location_.bundle;
        for (const auto& name : namesIn(bundle.root)) {
            const std::string path = joinPath(bundle.root, name);
            if (bundle.shape == BundleShape::Application && name != "Contents") {
                return verdict(Verdict::UnsealedContentsInBundleRoot, path + " lies outside Contents");
            }
            if (bundle.shape == BundleShape::Framework && name != "Versions") {
                const auto target = linkTarget(path);
                if (!target || target->rfind("Versions/Current/", 0) != 0) {
                    return verdict(Verdict::UnsealedContentsInFrameworkRoot,
                                   path + " is not a link into Versions/Current");
                }
            }
        }
        return {};
    }

    VerificationResult checkRequirements() {
        for (const auto& checked : checked_) {
            if (!checked.designated) {
                return verdict(Verdict::RequirementNotSatisfied, checked.designated.reason(), checked.architecture);
            }
            if (!satisfies(checked.designated->expression, contextOf(checked))) {
                return verdict(Verdict::RequirementNotSatisfied,
                               "not satisfied: " + requirementText(checked.designated->expression),
                               checked.architecture);
            }
        }
        return {};
    }

    bool explicitRequirementsHold() const {
        return std::all_of(checked_.begin(), checked_.end(), [&](const CheckedImage& checked) {
            const RequirementContext context = contextOf(checked);
            return std::all_of(options_.explicitRequirements.begin(), options_.explicitRequirements.end(),
                               [&](const RequirementExpression& wanted) { return satisfies(wanted, context); });
        });
    }

    RequirementContext contextOf(const CheckedImage& checked) const {
        RequirementContext context;
        context.identifier = checked.facts.identifier;
        context.codeDirectoryHashes = checked.facts.codeDirectoryHashes;
        context.chain = checked.facts.chain ? &*checked.facts.chain : nullptr;
        context.infoPlist = bundleInfoPlist() != nullptr ? bundleInfoPlist() : checked.facts.infoPlist.get();
        context.entitlements = checked.facts.entitlements.get();
        context.platform = checked.facts.platform;
        return context;
    }

    const std::string& path_;
    const VerificationOptions& options_;
    CodeLocation location_;
    std::optional<Bytes> codeResources_;
    std::vector<CheckedImage> checked_;
    std::optional<VerificationResult> nestedFailure_;
};

}  // namespace

VerificationResult verifyCode(const std::string& path, const VerificationOptions& options) {
    return CodeVerifier(path, options).run();
}

std::string nestedCodeName(const std::string& path) {
    const auto layout = locateBundle(path);
    return layout && layout->shape == BundleShape::Framework ? layout->contentFolder : path;
}

}  // namespace ns::codesign
