// Making room for a signature in a thin Mach-O image held in memory, and
// taking it out again: the LC_CODE_SIGNATURE command (added after the
// existing commands when there is none), the old signature dropped, and
// __LINKEDIT grown to cover the new one or shrunk back to what precedes it.
#pragma once

#include <cstdint>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/MachO.hpp"

namespace ns::codesign {

// Where the signature of a freshly signed image will start: where the old
// one starts, or the end of the image rounded up to 16 bytes.
std::uint64_t signatureOffsetFor(const MachOImage& image);

// Rewrites the load commands for a signature of signatureSize bytes at
// signatureOffset and cuts (or pads) the image to end there. On failure the
// image is unchanged.
Result<void> prepareForSignature(Bytes& image, const MachOImage& parsed, std::uint64_t signatureOffset,
                                 std::uint32_t signatureSize);

// Drops the signature and its load command; the image ends where the
// signature began. On failure the image is unchanged.
Result<void> removeSignature(Bytes& image, const MachOImage& parsed);

}  // namespace ns::codesign
