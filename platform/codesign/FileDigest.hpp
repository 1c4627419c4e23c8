// Streaming digests of whole files, for sealed resources: a file of any size
// is hashed through one fixed buffer.
#pragma once

#include <optional>
#include <string>

#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/Digest.hpp"

namespace ns::codesign {

// The digest of the regular file at path; nothing when it cannot be read.
std::optional<Bytes> digestFile(const std::string& path, HashType type);

struct ResourceDigests {
    Bytes sha1;
    Bytes sha256;
};
// Both digests a seal records for a file, in one read.
std::optional<ResourceDigests> resourceDigests(const std::string& path);

}  // namespace ns::codesign
