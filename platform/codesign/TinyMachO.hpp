// Writing small, well-formed Mach-O executables for x86_64 and arm64 (and
// universal files of them): a __TEXT segment whose code returns 0, dyld and
// libSystem load commands, an entry point and an empty __LINKEDIT, with room
// after the load commands for a signature command. Tests, benchmarks and the
// demo build their fixtures with it instead of shipping binaries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/MachO.hpp"

namespace ns::codesign {

struct TinyMachOOptions {
    std::uint32_t cpuType = macho::kCpuX86_64;
    std::uint64_t codeSize = 0;            // at least the few bytes the code needs; the rest is padding
    std::optional<std::string> infoPlist;  // embedded as __TEXT,__info_plist
};

Bytes buildTinyMachO(const TinyMachOOptions& options);

// A universal file of the slices, each aligned to 16 KiB; wide selects the
// 64-bit fat header.
Bytes buildUniversalBinary(const std::vector<Bytes>& slices, bool wide = false);

// "x86_64" or "arm64" to a CPU type.
std::optional<std::uint32_t> cpuTypeNamed(const std::string& name);

}  // namespace ns::codesign
