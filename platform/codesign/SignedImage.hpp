// The signature of one slice as read from a file: the image's load commands,
// the signature bytes, the super blob and its code directories. Reading
// sorts a slice into the three answers a verifier gives before any hashing:
// malformed, not signed, or a signature that does not parse.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/codesign/BinaryFile.hpp"
#include "platform/codesign/CodeDirectory.hpp"
#include "platform/codesign/MachO.hpp"
#include "platform/codesign/SuperBlob.hpp"
#include "platform/codesign/UniversalBinary.hpp"

namespace ns::codesign {

namespace image {
// A signature larger than this is not believed: a gigabyte of code needs
// about 8 MiB of page hashes per code directory.
inline constexpr std::uint32_t kMaximumSignatureSize = 64u << 20;
}  // namespace image

struct SignedImage {
    Slice slice;
    MachOImage image;
    Bytes signatureArea;  // owned; the views below point into it
    SuperBlob blobs;
    std::vector<CodeDirectory> directories;  // the primary first

    const CodeDirectory& strongestDirectory() const;
    std::optional<ByteView> blob(std::uint32_t slotType) const;
    std::string architecture() const { return architectureName(image.cpuType, image.cpuSubtype); }
};

enum class ImageProblem { None, Malformed, NotSigned, InvalidSignature };

struct ImageReading {
    ImageProblem problem = ImageProblem::None;
    std::unique_ptr<SignedImage> signedImage;  // set when problem is None
};

ImageReading readSignedImage(const BinaryFile& file, const Slice& slice);

// The load commands of a slice, for readers that need no signature.
std::optional<MachOImage> readMachOImage(const BinaryFile& file, const Slice& slice);

// A file's slice table; nothing for a universal header that lies.
std::optional<SliceTable> readSlices(const BinaryFile& file);

}  // namespace ns::codesign
