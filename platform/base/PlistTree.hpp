// libplist trees: the one owner type for their nodes, and reading a tree
// from outside bytes once they pass their screen.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/base/PropertyListScreen.hpp"
#include "platform/base/Result.hpp"

namespace ns {

struct PlistNodeDeleter {
    void operator()(void* node) const;
};
// A node and everything below it, freed together.
using PlistNode = std::unique_ptr<void, PlistNodeDeleter>;

struct PlistTree {
    PlistNode root;
    plistscreen::Encoding encoding;
};

// The tree of an XML (optionally after a UTF-8 byte-order mark) or binary
// property list, or why the bytes do not hold one.
Result<PlistTree> readPlistTree(std::span<const std::uint8_t> bytes);

}  // namespace ns
