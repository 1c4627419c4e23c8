// Application bundles laid out by a test: Contents/Info.plist with text
// entries and, when a test must run from inside the bundle, this test
// program copied in as its executable, so that the child finds its main
// bundle the way the product does.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/TemporaryFolder.hpp"
#include "support/XMLText.hpp"

namespace test_bundle {

using InfoEntries = std::vector<std::pair<std::string, std::string>>;

// Writes bundle/Contents/Info.plist with the entries, all texts.
inline void writeInfo(const std::filesystem::path& bundle, const InfoEntries& entries) {
    std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : entries)
        plist += "\t<key>" + testing_support::xmlEscaped(key) + "</key>\n\t<string>" +
                 testing_support::xmlEscaped(value) + "</string>\n";
    testing_support::writeFile(bundle / "Contents/Info.plist", plist + "</dict>\n</plist>\n");
}

// Copies the running test program to bundle/Contents/MacOS/name and answers
// the copy's path.
inline std::filesystem::path copyRunningProgram(const std::filesystem::path& bundle, const std::string& name) {
    const auto executable = bundle / "Contents/MacOS" / name;
    std::filesystem::create_directories(executable.parent_path());
    std::filesystem::copy_file(std::filesystem::canonical("/proc/self/exe"), executable);
    std::filesystem::permissions(executable, std::filesystem::perms::owner_all);
    return executable;
}

}  // namespace test_bundle
