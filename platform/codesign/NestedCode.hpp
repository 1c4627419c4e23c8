// Code inside a bundle that has a signature of its own (frameworks,
// helpers, plug-ins, or a signed file in a nested location): how the outer
// seal names it (its code directory hashes and designated requirement).
#pragma once

#include <string>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/ResourceSeal.hpp"

namespace ns::codesign {

// Whether the folder at path is a bundle of its own inside another: its name
// has a bundle's extension (Kit.framework, Helper.app, ...) and it has a
// bundle's layout. A plain folder such as Resources never is, even when it
// holds an Info.plist.
bool isNestedBundle(const std::string& path);

// The 20-byte hashes of every code directory of every image; empty when the
// code at path is not signed.
std::vector<Bytes> nestedCodeDirectoryHashes(const std::string& path);

// The seal entry for signed code at path: the primary code directory hash of
// its first image and its designated requirement (the explicit one, or the
// implicit cdhash requirement of ad-hoc code); fails for unsigned code.
Result<SealedResource> describeNestedCode(const std::string& path);

}  // namespace ns::codesign
