// A sandbox for badge requests: a home folder with its own preference store,
// a folder of application bundles, and a fake code-signing tool that prints
// what each test chooses, the way the real tool does, and counts its runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "extension/FinderSync.hpp"
#include "support/TemporaryFolder.hpp"

namespace ns {
class URL;
}

// Stands for the bundle's path in the fake tool's output: the tool prints
// the path it was given there, as the real tool echoes it.
inline constexpr const char* kBundlePath = "@BUNDLE@";

struct ToolOutput {
    std::string verifyStdout{};
    std::string verifyStderr{};
    std::string entitlementsStdout{};
    std::string entitlementsStderr{};
    std::uint64_t verifyFloodBytes = 0;  // zero bytes printed after the verify output
    bool verifyKilled = false;           // the run ends by SIGKILL once it has printed
    bool entitlementsKilled = false;
};

// What the real tool prints on standard error for a bundle whose signature
// verifies.
std::string verifiedOutput();
// What it prints on standard error before the entitlements.
std::string executableLine(const std::string& executable = "App");
// An entitlements property list holding the sandbox entry as given (an
// element such as "<true/>"), or none when sandboxEntry is empty.
std::string entitlementsPlist(const std::string& sandboxEntry);

class BadgeFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A bundle at name (a path below the bundles' folder) with an Info.plist
    // naming executable, and an executable of executableSize bytes.
    std::filesystem::path makeBundle(const std::string& name, const std::string& executable = "App",
                                     std::size_t executableSize = 5);
    void setToolOutput(const ToolOutput& output);
    // A fake tool whose output each test sets with setToolOutput.
    const std::filesystem::path& toolPath() const { return toolPath_; }
    ns::Ref<pelloray::FinderSync> makeExtension() const;
    ns::Ref<pelloray::FinderSync> makeExtension(const std::filesystem::path& tool) const;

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
