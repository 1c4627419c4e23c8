// Fixtures for the code-signing tests, all made by code: temporary folders,
// tiny Mach-O executables and application bundles around them, byte edits
// for tampering, and running the built programs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/MachO.hpp"
#include "support/TemporaryFolder.hpp"

namespace fixtures {

using ns::codesign::Bytes;

using testing_support::TemporaryFolder;

// A result's reason for failing, or nothing when it succeeded: for test messages.
template <class T>
std::string reasonOf(const ns::Result<T>& result) {
    return result ? std::string() : result.reason();
}

using testing_support::readFile;
using testing_support::writeFile;
// An executable file of the bytes at path.
void writeBytes(const std::string& path, const Bytes& bytes);
Bytes readBytes(const std::string& path);
// Adds delta to the byte at offset (offset counted from the end when negative).
void changeByte(const std::string& path, std::int64_t offset, std::uint8_t delta = 1);

std::string entitlementsPlist(bool sandboxed);
std::string infoPlist(const std::string& executable, const std::string& identifier);

// A thin tiny executable at path (x86_64 unless told).
void writeTinyExecutable(const std::string& path, std::uint32_t cpuType = ns::codesign::macho::kCpuX86_64);

struct BundleShape {
    std::string name = "Sample";
    std::string identifier = "com.example.sample";
    bool universal = false;
    bool withLocalization = true;
    bool withLink = true;
};

// X.app with Info.plist, executable, Resources/Readme.txt (and en.lproj, a
// link) under folder; answers the bundle's path.
std::string makeBundle(const TemporaryFolder& folder, const BundleShape& shape = {});

struct ProgramRun {
    int status = -1;
    std::string output;  // standard output
    std::string errors;  // standard error
};
// Runs a program with arguments (no shell) and collects both streams.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments);
// Runs the built codesign program.
ProgramRun runCodesignProgram(const std::vector<std::string>& arguments);
// Runs the tool's command line in this process: what the program would do.
ProgramRun runTool(const std::vector<std::string>& arguments);

// Where ld64.lld is installed, if it is.
std::optional<std::string> machOLinker();

}  // namespace fixtures
