// A sandbox for badge requests: a home folder with its own preference store,
// a folder of application bundles, and a fake code-signing tool whose output
// each test chooses and whose runs it counts.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "extension/FinderSync.hpp"
#include "support/TemporaryFolder.hpp"

namespace ns {
class URL;
}

struct ToolOutput {
    std::string verifyStdout;
    std::string verifyStderr;
    std::string entitlementsStdout;
    std::string entitlementsStderr;
};

// What the real tool prints for a bundle whose signature verifies.
std::string verifiedOutput(const std::string& path);
// An entitlements property list holding the sandbox entry as given (an
// element such as "<true/>"), or none when sandboxEntry is empty.
std::string entitlementsPlist(const std::string& sandboxEntry);

class BadgeFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A bundle Name.app with an Info.plist naming executable, and an
    // executable of executableSize bytes.
    std::filesystem::path makeBundle(const std::string& name, const std::string& executable = "App",
                                     std::size_t executableSize = 5);
    void setToolOutput(const ToolOutput& output);
    // A fake tool whose output each test sets with setToolOutput.
    const std::filesystem::path& toolPath() const { return toolPath_; }
    ns::Ref<FinderSync> makeExtension() const;
    ns::Ref<FinderSync> makeExtension(const std::filesystem::path& tool) const;

    static ns::Ref<ns::URL> urlOf(const std::filesystem::path& path);
    // The badge the controller was last given for path, "" for none.
    static std::string badgeOf(const std::filesystem::path& path);
    // The verdict record under the bundle's key (0 when the key cannot be
    // formed).
    std::int64_t recordOf(const std::filesystem::path& bundle) const;
    int toolRuns() const;
    // The arguments of the last run, one per entry, and its working folder.
    std::vector<std::string> lastArguments() const;
    std::string lastWorkingFolder() const;
    std::size_t storedEntries() const;

    testing_support::TemporaryFolder home_;
    testing_support::TemporaryFolder apps_;
    testing_support::TemporaryFolder tool_;
    std::filesystem::path toolPath_;
};
