// The resource seal of a bundle, _CodeSignature/CodeResources: which files,
// symbolic links and nested code the signature covers, with their digests,
// and the rules that decide what belongs to the seal. Newer seals have
// "files2"/"rules2" (SHA-256 "hash2" digests, links, nested code); older
// ones only "files"/"rules" with SHA-1 digests.
#pragma once

#include <map>
#include <string>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/ResourceRules.hpp"

namespace ns::codesign {

struct SealedResource {
    enum class Kind { File, SymbolicLink, NestedCode };
    Kind kind = Kind::File;
    Bytes sha1;
    Bytes sha256;
    std::string linkTarget;
    Bytes codeDirectoryHash;  // nested code: its 20-byte code directory hash
    std::string requirement;  // nested code: its designated requirement, as text
    bool optional = false;
};

using SealedResources = std::map<std::string, SealedResource>;

struct ResourceSeal {
    SealedResources resources;
    ResourceRules rules;
    bool legacy = false;  // only "files" and "rules"
};

namespace seal {
inline constexpr std::uint64_t kMaximumBytes = 64u << 20;
}  // namespace seal

// The seal in a CodeResources file, preferring "files2"; fails when it is
// not a property list of that shape.
Result<ResourceSeal> readResourceSeal(ByteView codeResources);

// A CodeResources property list with both generations of the seal.
std::string writeResourceSeal(const SealedResources& legacyFiles, const ResourceRules& legacyRules,
                              const SealedResources& files, const ResourceRules& rules);

}  // namespace ns::codesign
