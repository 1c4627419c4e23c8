// The codesign command line: parsing the three forms (--verify, -d, --sign),
// running them, and writing what they report in the original tool's shape:
// verdicts and notes on standard error, entitlements on standard output.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ns::codesign {

enum class CommandMode { None, Verify, Display, Sign, Help };

struct CommandLine {
    CommandMode mode = CommandMode::None;
    int verbosity = 0;
    std::optional<std::string> entitlements;  // -d: where to print them; --sign: the file to sign with
    std::optional<std::string> identity;      // --sign: only "-" (ad hoc)
    std::optional<std::string> identifier;
    bool force = false;
    bool hardenedRuntime = false;
    std::vector<std::string> paths;
    std::string error;  // set when the arguments are not usable
};

namespace exit_status {
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;
inline constexpr int kUsage = 2;
inline constexpr int kRequirementFailed = 3;
}  // namespace exit_status

// Parses the arguments after the program name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// Runs the tool; answers its exit status.
int runCodesign(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace ns::codesign
