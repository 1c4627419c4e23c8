// PellorayExt as its own process: what its principal object registers
// reaches the host before the first request is answered.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/findersync/ExtensionHost.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "support/TemporaryFolder.hpp"

using ns::operator""_s;

namespace {

TEST(ExtensionProcess, MonitorsApplicationsAndRegistersTheThreeBadgesInOrder) {
    const testing_support::TemporaryFolder home;
    setenv("HOME", home.path().c_str(), 1);
    std::string badge = "?";
    fi::ExtensionHost::Events events;
    events.answered = [&](std::uint64_t, const ns::Ref<ns::URL>&, const ns::Ref<ns::String>& answer) {
        badge = answer ? ns::utf8(answer) : "-";
    };
    auto host = fi::ExtensionHost::start(EXTENSION_BUNDLE, std::move(events));
    ASSERT_TRUE(host.ok()) << host.reason();

    ASSERT_EQ((*host)->monitoredFolders().size(), 1u);
    EXPECT_EQ(ns::utf8((*host)->monitoredFolders()[0]->path()), "/Applications");
    const auto& badges = (*host)->badges();
    ASSERT_EQ(badges.size(), 3u);
    const char* names[] = {"green", "yellow", "red"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ns::utf8(badges[i].identifier), names[i]);
        EXPECT_EQ(ns::utf8(badges[i].label), names[i]);
        ASSERT_TRUE(badges[i].image) << names[i];
        const std::string image = ns::fileSystemRepresentation(badges[i].image->path()).value_or("");
        EXPECT_EQ(std::filesystem::path(image).filename(), std::string(names[i]) + ".svg");
        EXPECT_TRUE(std::filesystem::is_regular_file(image)) << image;
    }

    (*host)->requestBadge(ns::URL::fileURLWithPath(u"/Applications/Readme.txt"_s, false));
    (*host)->close();
    while (!(*host)->finished()) ASSERT_TRUE((*host)->serve().ok());
    EXPECT_EQ(badge, "-") << "an item that is no bundle gets no badge";
}

}  // namespace
