// The signature of one image as read from disk: a slice of a Mach-O file
// with its load commands and embedded signature, or code whose signature is
// kept apart from it (a file that is not Mach-O, a bundle without code).
// Either way the signature is one super blob with its code directories.
// Reading sorts an image into the answers a verifier gives before any
// hashing: malformed, not signed, or a signature that does not parse.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/codesign/BinaryFile.hpp"
#include "platform/codesign/CodeDirectory.hpp"
#include "platform/codesign/DetachedSignature.hpp"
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
    Slice slice;  // where the signed code lies in its file; the whole file (or nothing) when detached
    std::optional<MachOImage> machO;  // the slice's load commands; none for a detached signature
    Bytes signatureArea;              // owned; the views below point into it
    SuperBlob blobs;
    std::vector<CodeDirectory> directories;  // the primary first

    const CodeDirectory& strongestDirectory() const;
    std::optional<ByteView> blob(std::uint32_t slotType) const;
    // The architecture's name for a Mach-O slice; empty for a detached signature.
    std::string architecture() const;
};

enum class ImageProblem { None, Malformed, NotSigned, InvalidSignature };

struct ImageReading {
    ImageProblem problem = ImageProblem::None;
    std::string reason;                        // why, when problem is not None
    std::unique_ptr<SignedImage> signedImage;  // set when problem is None
};

ImageReading readSignedImage(const BinaryFile& file, const Slice& slice);
// The signature kept apart from the code that lies at code (nothing for a
// bundle without code).
ImageReading readDetachedSignature(const DetachedSignature& store, const Slice& code);

// The load commands of a slice, for readers that need no signature.
Result<MachOImage> readMachOImage(const BinaryFile& file, const Slice& slice);

// A file's slice table; fails for a universal header that lies.
Result<SliceTable> readSlices(const BinaryFile& file);

}  // namespace ns::codesign
