// Streaming digests of whole files, for sealed resources: a file of any size
// is hashed through one fixed buffer.
#pragma once

#include <string>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/Digest.hpp"

namespace ns::codesign {

// The digest of the regular file at path.
Result<Bytes> digestFile(const std::string& path, HashType type);

struct ResourceDigests {
    Bytes sha1;
    Bytes sha256;
};
// Both digests a seal records for a file, in one read.
Result<ResourceDigests> resourceDigests(const std::string& path);

}  // namespace ns::codesign
