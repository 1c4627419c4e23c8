// Reading a slice's signature from a file.
#include "platform/codesign/SignedImage.hpp"

#include <algorithm>

namespace ns::codesign {

const CodeDirectory& SignedImage::strongestDirectory() const {
    return *std::max_element(directories.begin(), directories.end(), [](const auto& a, const auto& b) {
        return digestStrength(a.hashType) < digestStrength(b.hashType);
    });
}

std::optional<ByteView> SignedImage::blob(std::uint32_t slotType) const {
    const BlobEntry* entry = blobs.find(slotType);
    return entry ? std::optional(entry->bytes) : std::nullopt;
}

std::optional<SliceTable> readSlices(const BinaryFile& file) {
    const auto start = file.read(0, std::min<std::uint64_t>(file.size(), fat::kMaximumTableSize));
    return start ? readSliceTable(*start, file.size()) : std::nullopt;
}

std::optional<MachOImage> readMachOImage(const BinaryFile& file, const Slice& slice) {
    const auto header = file.read(slice.offset, std::min<std::uint64_t>(slice.size, 32));
    const auto extent = header ? machOCommandsExtent(*header) : std::nullopt;
    const auto commands = extent && *extent <= slice.size ? file.read(slice.offset, *extent) : std::nullopt;
    auto image = commands ? parseMachOImage(*commands, slice.size) : std::nullopt;
    // A universal header is not sealed by any signature: it must at least
    // describe the slice it points at.
    constexpr std::uint32_t kSubtypeWithoutCapabilities = 0x00ffffff;
    if (image && (image->cpuType != slice.cpuType || (image->cpuSubtype & kSubtypeWithoutCapabilities) !=
                                                         (slice.cpuSubtype & kSubtypeWithoutCapabilities))) {
        return std::nullopt;
    }
    return image;
}

ImageReading readSignedImage(const BinaryFile& file, const Slice& slice) {
    ImageReading reading;
    auto image = readMachOImage(file, slice);
    if (!image) {
        reading.problem = ImageProblem::Malformed;
        return reading;
    }
    if (!image->codeSignature) {
        reading.problem = ImageProblem::NotSigned;
        return reading;
    }
    auto signedImage = std::make_unique<SignedImage>();
    signedImage->slice = slice;
    const CodeSignatureCommand where = *image->codeSignature;
    signedImage->image = std::move(*image);
    auto area = where.dataSize <= image::kMaximumSignatureSize
                    ? file.read(slice.offset + where.dataOffset, where.dataSize)
                    : std::nullopt;
    auto blobs = area ? parseSuperBlob(*area) : std::nullopt;
    if (!blobs) {
        reading.problem = ImageProblem::InvalidSignature;
        return reading;
    }
    // The super blob's views point into the area's heap buffer, which moving
    // the vector keeps in place.
    signedImage->signatureArea = std::move(*area);
    signedImage->blobs = std::move(*blobs);
    for (const BlobEntry* entry : signedImage->blobs.codeDirectories()) {
        auto directory = parseCodeDirectory(entry->bytes);
        if (!directory) {
            reading.problem = ImageProblem::InvalidSignature;
            return reading;
        }
        signedImage->directories.push_back(std::move(*directory));
    }
    if (signedImage->directories.empty()) {
        reading.problem = ImageProblem::NotSigned;
        return reading;
    }
    reading.signedImage = std::move(signedImage);
    return reading;
}

}  // namespace ns::codesign
