// Walking a folder the way the file browser shows it.
#include "tools/finder/FolderListing.hpp"

#include <algorithm>
#include <system_error>

namespace {

bool isBundleName(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return name.size() > 4 && name.ends_with(".app");
}

bool isHidden(const std::filesystem::path& path) { return path.filename().string().starts_with('.'); }

void collect(const std::filesystem::path& folder, const ListingOptions& options, Listing& listing) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        listing.problems.push_back(folder.string() + ": " + error.message());
        return;
    }
    for (const auto& entry : entries) {
        if (!options.includeHidden && isHidden(entry.path())) continue;
        listing.items.push_back(entry.path());
        std::error_code kindError;
        const bool isRealFolder = entry.is_directory(kindError) && !entry.is_symlink(kindError);
        if (isRealFolder && !isBundleName(entry.path())) collect(entry.path(), options, listing);
    }
}

}  // namespace

Listing listFolder(const std::filesystem::path& folder, const ListingOptions& options) {
    Listing listing;
    collect(folder, options, listing);
    std::sort(listing.items.begin(), listing.items.end());
    return listing;
}
