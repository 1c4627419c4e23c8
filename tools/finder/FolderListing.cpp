// Walking a folder the way the file browser shows it.
#include "tools/finder/FolderListing.hpp"

#include <algorithm>
#include <system_error>

namespace pelloray::finder {

namespace {

bool isBundleName(const std::string& name) { return name.size() > 4 && name.ends_with(".app"); }

void collect(const std::filesystem::path& folder, const ListingOptions& options, Listing& listing) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        listing.problems.push_back(folder.string() + ": " + error.message());
        return;
    }
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!options.includeHidden && name.starts_with('.')) continue;
        // The type the folder's listing reported for the entry itself (a
        // link is a link); only a file system that reports none makes this
        // look at the entry again.
        std::error_code typeError;
        const bool isFolder = !entry.is_symlink(typeError) && entry.is_directory(typeError);
        listing.items.push_back(ListedItem{entry.path(), isFolder});
        if (isFolder && !isBundleName(name)) collect(entry.path(), options, listing);
    }
}

}  // namespace

Listing listFolder(const std::filesystem::path& folder, const ListingOptions& options) {
    Listing listing;
    collect(folder, options, listing);
    std::sort(listing.items.begin(), listing.items.end(),
              [](const ListedItem& a, const ListedItem& b) { return a.path.native() < b.path.native(); });
    return listing;
}

}  // namespace pelloray::finder
