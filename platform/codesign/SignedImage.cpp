// Reading an image's signature from a file or from where it is kept apart.
#include "platform/codesign/SignedImage.hpp"

#include <algorithm>

namespace ns::codesign {

namespace {

ImageReading problem(ImageProblem kind, std::string reason) {
    ImageReading reading;
    reading.problem = kind;
    reading.reason = std::move(reason);
    return reading;
}

// Parses the super blob in signedImage's signature area and its code directories.
ImageReading parsedSignature(std::unique_ptr<SignedImage> signedImage) {
    auto blobs = parseSuperBlob(signedImage->signatureArea);
    if (!blobs) {
        return problem(ImageProblem::InvalidSignature, blobs.reason());
    }
    signedImage->blobs = std::move(*blobs);
    for (const BlobEntry* entry : signedImage->blobs.codeDirectories()) {
        auto directory = parseCodeDirectory(entry->bytes);
        if (!directory) {
            return problem(ImageProblem::InvalidSignature, directory.reason());
        }
        signedImage->directories.push_back(std::move(*directory));
    }
    if (signedImage->directories.empty()) {
        return problem(ImageProblem::NotSigned, "the signature has no code directory");
    }
    ImageReading reading;
    reading.signedImage = std::move(signedImage);
    return reading;
}

}  // namespace

const CodeDirectory& SignedImage::strongestDirectory() const {
    return *std::max_element(directories.begin(), directories.end(), [](const auto& a, const auto& b) {
        return digestStrength(a.hashType) < digestStrength(b.hashType);
    });
}

std::optional<ByteView> SignedImage::blob(std::uint32_t slotType) const {
    const BlobEntry* entry = blobs.find(slotType);
    return entry ? std::optional(entry->bytes) : std::nullopt;
}

std::string SignedImage::architecture() const {
    return machO ? architectureName(machO->cpuType, machO->cpuSubtype) : std::string();
}

Result<SliceTable> readSlices(const BinaryFile& file) {
    const auto start = file.read(0, std::min<std::uint64_t>(file.size(), fat::kMaximumTableSize));
    if (!start) {
        return start.failure();
    }
    return readSliceTable(*start, file.size());
}

Result<MachOImage> readMachOImage(const BinaryFile& file, const Slice& slice) {
    const auto header = file.read(slice.offset, std::min<std::uint64_t>(slice.size, 32));
    if (!header) {
        return header.failure();
    }
    const auto extent = machOCommandsExtent(*header);
    if (!extent) {
        return extent.failure();
    }
    if (*extent > slice.size) {
        return fail("the load commands reach past the slice");
    }
    const auto commands = file.read(slice.offset, *extent);
    if (!commands) {
        return commands.failure();
    }
    auto image = parseMachOImage(*commands, slice.size);
    // A universal header is not sealed by any signature: it must at least
    // describe the slice it points at.
    constexpr std::uint32_t kSubtypeWithoutCapabilities = 0x00ffffff;
    if (image && (image->cpuType != slice.cpuType || (image->cpuSubtype & kSubtypeWithoutCapabilities) !=
                                                         (slice.cpuSubtype & kSubtypeWithoutCapabilities))) {
        return fail("the universal header names another architecture than its slice holds");
    }
    return image;
}

ImageReading readSignedImage(const BinaryFile& file, const Slice& slice) {
    auto image = readMachOImage(file, slice);
    if (!image) {
        return problem(ImageProblem::Malformed, image.reason());
    }
    if (!image->codeSignature) {
        return problem(ImageProblem::NotSigned, "the image has no code signature command");
    }
    auto signedImage = std::make_unique<SignedImage>();
    signedImage->slice = slice;
    const CodeSignatureCommand where = *image->codeSignature;
    signedImage->machO = std::move(*image);
    if (where.dataSize > image::kMaximumSignatureSize) {
        return problem(ImageProblem::InvalidSignature, "the signature is too large to be real");
    }
    auto area = file.read(slice.offset + where.dataOffset, where.dataSize);
    if (!area) {
        return problem(ImageProblem::InvalidSignature, area.reason());
    }
    // The super blob's views point into the area's heap buffer, which moving
    // the vector keeps in place.
    signedImage->signatureArea = std::move(*area);
    return parsedSignature(std::move(signedImage));
}

ImageReading readDetachedSignature(const DetachedSignature& store, const Slice& code) {
    auto components = store.read();
    if (!components) {
        return problem(ImageProblem::InvalidSignature, components.reason());
    }
    if (components->empty()) {
        return problem(ImageProblem::NotSigned, "no signature is kept for the code");
    }
    auto signedImage = std::make_unique<SignedImage>();
    signedImage->slice = code;
    signedImage->signatureArea = buildSuperBlob(*components);
    return parsedSignature(std::move(signedImage));
}

}  // namespace ns::codesign
