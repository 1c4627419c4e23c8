// Identifying nested signed code.
#include "platform/codesign/NestedCode.hpp"

#include <filesystem>

#include "platform/codesign/BundleLayout.hpp"
#include "platform/codesign/Requirement.hpp"
#include "platform/codesign/SignedImage.hpp"

namespace ns::codesign {

namespace {

std::vector<std::unique_ptr<SignedImage>> signedImagesOf(const std::string& path) {
    std::vector<std::unique_ptr<SignedImage>> images;
    const auto executable = mainExecutableOf(path);
    const auto file = executable ? BinaryFile::open(*executable) : std::nullopt;
    const auto slices = file ? readSlices(*file) : std::nullopt;
    if (!slices || slices->kind == BinaryKind::NotMachO) {
        return images;
    }
    for (const auto& slice : slices->slices) {
        auto reading = readSignedImage(*file, slice);
        if (reading.problem != ImageProblem::None) {
            return {};
        }
        images.push_back(std::move(reading.signedImage));
    }
    return images;
}

std::string designatedRequirementText(const SignedImage& image) {
    const auto requirements = image.blob(slot::kRequirements);
    const auto designated = requirements ? findRequirement(*requirements, requirement::kTypeDesignated) : std::nullopt;
    const auto decoded = designated && *designated ? decodeRequirement(**designated) : std::nullopt;
    if (decoded) {
        return requirementText(decoded->expression);
    }
    return "cdhash H\"" + hexString(image.directories.front().truncatedHash()) + "\"";
}

}  // namespace

bool isNestedBundle(const std::string& path) {
    const auto name = std::filesystem::path(path).filename().string();
    const auto dot = name.rfind('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < name.size() && locateBundle(path).has_value();
}

std::optional<std::string> mainExecutableOf(const std::string& path) {
    if (!isDirectory(path)) {
        return path;
    }
    const auto layout = locateBundle(path);
    return layout ? std::optional(layout->executablePath) : std::nullopt;
}

std::vector<Bytes> nestedCodeDirectoryHashes(const std::string& path) {
    std::vector<Bytes> hashes;
    for (const auto& image : signedImagesOf(path)) {
        for (const auto& directory : image->directories) {
            hashes.push_back(directory.truncatedHash());
        }
    }
    return hashes;
}

std::optional<SealedResource> describeNestedCode(const std::string& path) {
    const auto images = signedImagesOf(path);
    if (images.empty()) {
        return std::nullopt;
    }
    SealedResource entry;
    entry.kind = SealedResource::Kind::NestedCode;
    entry.codeDirectoryHash = images.front()->directories.front().truncatedHash();
    entry.requirement = designatedRequirementText(*images.front());
    return entry;
}

}  // namespace ns::codesign
