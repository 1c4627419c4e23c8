// Hashing the code pages of an image: one digest per page up to the code
// limit (the last page may be short), in page order. This is the bulk of a
// verifier's and a signer's work, so large images are split across every
// processor this process may use, in chunks of pages, each thread reading
// through its own fixed buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/base/Result.hpp"
#include "platform/codesign/BinaryFile.hpp"
#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/Digest.hpp"

namespace ns::codesign {

struct PageLayout {
    std::uint64_t imageOffset = 0;  // where the image starts in the file or buffer
    std::uint64_t codeLimit = 0;    // bytes of the image that are hashed
    std::uint64_t pageSize = 4096;  // a page size of codeLimit makes the whole code one page
    HashType hashType = HashType::Sha256;

    std::uint64_t pageCount() const;
};

// Fills the span with the bytes at an offset of the image. Called from
// several threads at once.
using PageSource = std::function<Result<void>(std::uint64_t offset, std::span<std::uint8_t> into)>;

// The page digests laid end to end; fails when the source cannot be read.
Result<Bytes> hashPages(const PageSource& source, const PageLayout& layout);
Result<Bytes> hashPages(const BinaryFile& file, const PageLayout& layout);
Result<Bytes> hashPages(ByteView image, const PageLayout& layout);

// The processors this process may run on (fewer than the machine has under
// taskset or a container's CPU set).
unsigned usableProcessors();

}  // namespace ns::codesign
