// The folders visited, by the bundles asked about in them: each folder's
// bundles handed out once, the folder asked about last first, and visits
// ended when idle or when too many are under way.
#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "integrations/nautilus/FolderVisits.hpp"
#include "support/TemporaryFolder.hpp"

namespace {

using namespace std::chrono_literals;
using pelloray::nautilus::FolderVisits;
namespace fs = std::filesystem;

class FolderVisitsTest : public ::testing::Test {
protected:
    std::string folderOf(const std::string& name, std::initializer_list<const char*> bundles) {
        const auto folder = top_ / name;
        for (const char* bundle : bundles) fs::create_directories(folder / bundle / "Contents");
        return folder.string();
    }
    // Every path handed out at the time given, in order.
    std::vector<std::string> handedOut(FolderVisits& visits, FolderVisits::Clock::duration later = 0s) {
        std::vector<std::string> paths;
        while (auto path = visits.nextBundle(start_ + later)) paths.push_back(std::move(*path));
        return paths;
    }

    testing_support::TemporaryFolder top_;
    const FolderVisits::Clock::time_point start_ = FolderVisits::Clock::now();
};

TEST_F(FolderVisitsTest, HandsOutEachBundleOfTheFolderOnce) {
    const auto folder = folderOf("apps", {"A.app", "B.app", ".Hidden.app", "Plain"});
    testing_support::writeFile(fs::path(folder) / "File.app", "");
    fs::create_directory_symlink(fs::path(folder) / "A.app", fs::path(folder) / "Link.app");
    FolderVisits visits(4, 5s);
    visits.asked(folder + "/A.app", start_);
    const auto paths = handedOut(visits);
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()),
              (std::set<std::string>{folder + "/A.app", folder + "/B.app"}));
    EXPECT_EQ(paths.size(), 2U);
    // Asked again in the same visit: nothing is listed twice.
    visits.asked(folder + "/B.app", start_ + 1s);
    EXPECT_TRUE(handedOut(visits, 1s).empty());
}

TEST_F(FolderVisitsTest, TheFolderAskedAboutLastComesFirst) {
    const auto first = folderOf("first", {"A.app"});
    const auto second = folderOf("second", {"B.app"});
    FolderVisits visits(4, 5s);
    visits.asked(first + "/A.app", start_);
    visits.asked(second + "/B.app", start_);
    EXPECT_EQ(handedOut(visits), (std::vector<std::string>{second + "/B.app", first + "/A.app"}));
}

TEST_F(FolderVisitsTest, AVisitEndsWhenIdleOrCrowdedOut) {
    const auto idle = folderOf("idle", {"A.app"});
    const auto oldest = folderOf("oldest", {"A.app"});
    const auto newer = folderOf("newer", {"A.app"});
    const auto newest = folderOf("newest", {"A.app"});
    FolderVisits visits(2, 5s);
    visits.asked(idle + "/A.app", start_);
    EXPECT_TRUE(handedOut(visits, 5s + 1ms).empty());

    visits.asked(oldest + "/A.app", start_ + 6s);
    visits.asked(newer + "/A.app", start_ + 6s);
    visits.asked(newest + "/A.app", start_ + 6s);
    EXPECT_EQ(handedOut(visits, 6s), (std::vector<std::string>{newest + "/A.app", newer + "/A.app"}));
}

TEST_F(FolderVisitsTest, AFolderThatCannotBeReadHasNoBundlesToHandOut) {
    FolderVisits visits(4, 5s);
    visits.asked((top_ / "missing/A.app").string(), start_);
    visits.asked("Relative.app", start_);
    EXPECT_TRUE(handedOut(visits).empty());
}

}  // namespace
