// What a file browser shows of a folder: every entry in it and, below it, in
// every sub-folder that is not itself a bundle (a name ending in ".app").
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ListingOptions {
    bool includeHidden = false;  // entries whose name begins with "."
};

struct Listing {
    std::vector<std::filesystem::path> items;  // sorted by path
    std::vector<std::string> problems;         // folders that could not be read
};

// Symbolic links are listed but never followed into, so a link back up the
// tree cannot make the listing endless.
Listing listFolder(const std::filesystem::path& folder, const ListingOptions& options);
