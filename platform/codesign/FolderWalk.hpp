// A bounded, sorted walk of a bundle's content folder that never follows
// symbolic links: resources are sealed as the links they are, and a link
// loop or a huge tree cannot keep the walk going without end.
#pragma once

#include <functional>
#include <string>

#include "platform/base/Result.hpp"

namespace ns::codesign {

enum class EntryKind { File, SymbolicLink, Folder, Other };

struct FolderEntry {
    std::string relativePath;  // from the walk's root, '/'-separated
    std::string path;
    EntryKind kind = EntryKind::Other;
};

struct WalkLimits {
    std::size_t maximumEntries = 1u << 20;
    std::size_t maximumDepth = 64;
};

// Calls visit for every entry below root in name order; a folder is entered
// only when visit answers true for it. Fails when a folder cannot be read or
// the walk goes past the limits.
Result<void> walkFolder(const std::string& root, const std::function<bool(const FolderEntry&)>& visit,
                        const WalkLimits& limits = {});

}  // namespace ns::codesign
