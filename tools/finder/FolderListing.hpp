// What a file browser shows of a folder: every entry in it and, below it, in
// every sub-folder that is not itself a bundle (a name ending in ".app").
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pelloray::finder {

struct ListingOptions {
    bool includeHidden = false;  // entries whose name begins with "."
};

struct ListedItem {
    std::filesystem::path path;
    bool isFolder = false;  // a folder itself, not a link to one
};

struct Listing {
    std::vector<ListedItem> items;      // sorted by the bytes of their paths
    std::vector<std::string> problems;  // folders that could not be read
};

// Symbolic links are listed but never followed into, so a link back up the
// tree cannot make the listing endless. Each entry's type comes from the
// folder's own listing, without examining the entry again.
Listing listFolder(const std::filesystem::path& folder, const ListingOptions& options);

}  // namespace pelloray::finder
