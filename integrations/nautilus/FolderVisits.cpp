// A visit's listing is read whole on its first use, so no folder is held
// open between questions (it would keep a volume from being unmounted).
#include "integrations/nautilus/FolderVisits.hpp"

#include <dirent.h>

#include <algorithm>
#include <utility>

#include "platform/findersync/BundleRule.hpp"

namespace pelloray::nautilus {

namespace {

std::string_view folderOf(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? folder + name : folder + '/' + name;
}

}  // namespace

void FolderVisits::asked(std::string_view bundlePath, Clock::time_point now) {
    endIdleVisits(now);
    const auto folder = folderOf(bundlePath);
    if (folder.empty() || maximumVisits_ == 0) return;
    auto found =
        std::find_if(visits_.begin(), visits_.end(), [&](const Visit& visit) { return visit.folder == folder; });
    Visit visit = found != visits_.end() ? std::move(*found) : Visit{std::string(folder), now, false, {}};
    if (found != visits_.end()) visits_.erase(found);
    visit.lastAsked = now;
    if (visits_.size() >= maximumVisits_) visits_.pop_back();
    visits_.insert(visits_.begin(), std::move(visit));
}

std::optional<std::string> FolderVisits::nextBundle(Clock::time_point now) {
    endIdleVisits(now);
    for (auto& visit : visits_) {
        if (!visit.listed) {
            visit.names = bundlesIn(visit.folder);
            visit.listed = true;
        }
        if (visit.names.empty()) continue;
        std::string path = joined(visit.folder, visit.names.front());
        visit.names.pop_front();
        return path;
    }
    return std::nullopt;
}

void FolderVisits::endIdleVisits(Clock::time_point now) {
    std::erase_if(visits_, [&](const Visit& visit) { return now - visit.lastAsked > idleLimit_; });
}

// A folder that cannot be read has no bundles to ask ahead about: the
// browser's own questions are still answered one by one.
std::deque<std::string> FolderVisits::bundlesIn(const std::string& folder) {
    std::deque<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return names;
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.' && fi::isBundleEntry(listing, *entry)) names.emplace_back(entry->d_name);
    ::closedir(listing);
    return names;
}

}  // namespace pelloray::nautilus
