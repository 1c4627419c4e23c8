// Code inside a bundle that has a signature of its own (frameworks,
// helpers, plug-ins, or a signed Mach-O file in a nested location): how the
// outer seal names it (its code directory hashes and designated requirement).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/ResourceSeal.hpp"

namespace ns::codesign {

// Whether the folder at path is a bundle of its own inside another: its name
// has a bundle's extension (Kit.framework, Helper.app, ...) and it has a
// bundle's layout. A plain folder such as Resources never is, even when it
// holds an Info.plist.
bool isNestedBundle(const std::string& path);

// The main executable of code at path: the file itself, or a bundle's executable.
std::optional<std::string> mainExecutableOf(const std::string& path);

// The 20-byte hashes of every code directory of every slice; empty when the
// code at path is not signed.
std::vector<Bytes> nestedCodeDirectoryHashes(const std::string& path);

// The seal entry for signed code at path: the primary code directory hash of
// its first slice and its designated requirement (the explicit one, or the
// implicit cdhash requirement of ad-hoc code); nothing for unsigned code.
std::optional<SealedResource> describeNestedCode(const std::string& path);

}  // namespace ns::codesign
