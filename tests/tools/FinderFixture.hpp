// A sandbox for runs of finder: a home folder with its own preference
// store, a folder of bundles signed by the code-signing stand-in, and the
// finder program run with its output and errors kept apart.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TemporaryFolder.hpp"

// A sandboxed entitlements property list.
inline constexpr const char* kSandboxed =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>com.apple.security.app-sandbox</key><true/></dict></plist>\n";

struct Outcome {
    int status;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs program with the arguments, its standard input /dev/null.
Outcome run(const std::string& program, const std::vector<std::string>& arguments);

class FinderFixture : public ::testing::Test {
protected:
    void SetUp() override;

    // A bundle with a small universal executable and one sealed resource,
    // signed ad hoc (with the entitlements when given) unless unsigned. Its
    // Info.plist holds the entries given, which may be nested deep.
    std::filesystem::path makeBundle(const std::string& name, const char* entitlements, bool sign = true,
                                     const std::string& executableName = "", const std::string& moreEntries = "");
    Outcome finder(const std::vector<std::string>& arguments) const { return run(FINDER_PROGRAM, arguments); }
    // The bundle's verdict record in the extension's store (0 for none).
    std::int64_t recordOf(const std::filesystem::path& bundle) const;
    void setRecord(const std::filesystem::path& bundle, std::int64_t record) const;

    testing_support::TemporaryFolder home_;
    testing_support::TemporaryFolder apps_;
    testing_support::TemporaryFolder tool_;
};
