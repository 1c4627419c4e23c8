// Asking the extension for the badge of every item, on a pool of worker
// threads as the file browser does, with a progress line for long runs.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/finder/FolderListing.hpp"

namespace fi {
class FinderSync;
}

namespace pelloray::finder {

struct BadgedItem {
    std::filesystem::path path;
    std::string badge;  // empty for none
};

// progress(done, total) is called from the workers, at most a few times a
// second in total.
std::vector<BadgedItem> requestBadges(fi::FinderSync& extension, const std::vector<ListedItem>& items, unsigned workers,
                                      const std::function<void(std::size_t, std::size_t)>& progress);

}  // namespace pelloray::finder
