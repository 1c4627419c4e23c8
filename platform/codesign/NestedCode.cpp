// Identifying nested signed code.
#include "platform/codesign/NestedCode.hpp"

#include <filesystem>

#include "platform/codesign/CodeImages.hpp"
#include "platform/codesign/DesignatedRequirement.hpp"

namespace ns::codesign {

namespace {

// Every signed image of the code at path; empty when any image is unsigned
// or the code cannot be read.
std::vector<std::unique_ptr<SignedImage>> signedImagesOf(const std::string& path) {
    const CodeLocation location = locateCode(path);
    if (location.problem != LocationProblem::None) {
        return {};
    }
    std::optional<BinaryFile> file;
    if (!location.executablePath.empty()) {
        auto opened = BinaryFile::open(location.executablePath);
        if (!opened) {
            return {};
        }
        file = std::move(*opened);
    }
    const auto images = CodeImages::of(location, std::move(file));
    if (!images) {
        return {};
    }
    std::vector<std::unique_ptr<SignedImage>> signedImages;
    for (std::size_t index = 0; index < images->count(); ++index) {
        auto reading = images->read(index);
        if (reading.problem != ImageProblem::None) {
            return {};
        }
        signedImages.push_back(std::move(reading.signedImage));
    }
    return signedImages;
}

}  // namespace

bool isNestedBundle(const std::string& path) {
    const auto name = std::filesystem::path(path).filename().string();
    const auto dot = name.rfind('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < name.size() && locateBundle(path).ok();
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

Result<SealedResource> describeNestedCode(const std::string& path) {
    const auto images = signedImagesOf(path);
    if (images.empty()) {
        return fail("code object is not signed at all");
    }
    const auto designated = designatedRequirementOf(*images.front());
    if (!designated) {
        return designated.failure();
    }
    SealedResource entry;
    entry.kind = SealedResource::Kind::NestedCode;
    entry.codeDirectoryHash = images.front()->directories.front().truncatedHash();
    entry.requirement = requirementText(designated->expression);
    return entry;
}

}  // namespace ns::codesign
