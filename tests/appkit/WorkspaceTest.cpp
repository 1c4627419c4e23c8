// Opening URLs: the recording opener tests install, and the real path
// through xdg-open, played here by a script on the PATH that writes down the
// argument it was given and its own process id.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/appkit/Workspace.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "support/ScopedVariable.hpp"
#include "support/TemporaryFolder.hpp"

using namespace ns;
namespace fs = std::filesystem;

using testing_support::ScopedVariable;

namespace {

Ref<URL> address(const std::string& text) { return URL::URLWithString(String::withUTF8(text)); }

// Waits, for a bounded time, until condition holds; answers whether it did.
template <class Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(WorkspaceOpener, AnInstalledOpenerRecordsInsteadOfTheDesktop) {
    const auto workspace = Workspace::sharedWorkspace();
    std::vector<Ref<URL>> opened;
    workspace->setURLOpener([&opened](const Ref<URL>& url) {
        opened.push_back(url);
        return false;
    });
    const auto url = address("https://example.com/page");
    EXPECT_FALSE(workspace->openURL(url)) << "the opener's answer is the answer";
    EXPECT_FALSE(workspace->openURL(nullptr));
    workspace->setURLOpener(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], url);
}

// A folder holding a stand-in xdg-open, made the only folder on the PATH.
class DesktopOpener : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "empty");
        std::ofstream(root_ / "bin/xdg-open")
            << "#!/bin/sh\n"
            << "printf '%s\\n%s\\n' \"$$\" \"$1\" > '" << (root_ / "record.part").string() << "'\n"
            << "/bin/mv '" << (root_ / "record.part").string() << "' '" << record().string() << "'\n";
        fs::permissions(root_ / "bin/xdg-open", fs::perms::owner_all);
    }

    fs::path record() const { return root_ / "record"; }

    const testing_support::TemporaryFolder root_{"opener-"};
};

TEST_F(DesktopOpener, HandsTheURLOverAsOneArgumentWithoutAShell) {
    const ScopedVariable path("PATH", (root_ / "bin").string());
    const auto text = "https://example.com/a?b=$(touch%20" + (root_ / "pwned").string() + ");c=$HOME&d='e'#f";
    const auto url = address(text);
    ASSERT_TRUE(url);
    ASSERT_TRUE(Workspace::sharedWorkspace()->openURL(url));

    ASSERT_TRUE(eventually([this] { return fs::exists(record()); })) << "the opener never ran";
    std::ifstream in(record());
    std::string pid, argument;
    std::getline(in, pid);
    std::getline(in, argument);
    EXPECT_EQ(argument, text);
    EXPECT_FALSE(fs::exists(root_ / "pwned"));
    EXPECT_TRUE(eventually([&pid] { return !fs::exists("/proc/" + pid); }))
        << "the opener's process " << pid << " was never collected";
}

TEST_F(DesktopOpener, FailsWithoutAnOpenerOrAScheme) {
    {
        const ScopedVariable path("PATH", (root_ / "empty").string());
        EXPECT_FALSE(Workspace::sharedWorkspace()->openURL(address("https://example.com/")));
    }
    {
        // A relative PATH entry would run whatever lies in the current folder.
        const auto previous = fs::current_path();
        fs::current_path(root_.path());
        const ScopedVariable path("PATH", "bin");
        EXPECT_FALSE(Workspace::sharedWorkspace()->openURL(address("https://example.com/")));
        fs::current_path(previous);
    }
    const ScopedVariable path("PATH", (root_ / "bin").string());
    EXPECT_FALSE(Workspace::sharedWorkspace()->openURL(address("--help")));
    EXPECT_FALSE(fs::exists(record()));
}

}  // namespace
