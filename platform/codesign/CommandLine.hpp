// The codesign command line: its forms (--verify, -d, --sign,
// --remove-signature) and their options, parsed as the platform's tool takes
// them: classic single-letter options, grouped or not ("-dvvv", "-r-",
// "-R=anchor apple"), and long ones as --name value or --name=value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Result.hpp"

namespace ns::codesign {

enum class CommandMode { None, Verify, Display, Sign, RemoveSignature, Help };

struct CommandLine {
    CommandMode mode = CommandMode::None;
    int verbosity = 0;
    bool deep = false;
    bool strict = false;
    bool force = false;
    bool allArchitectures = false;
    bool xml = false;                           // -d --entitlements: as XML whatever the destination's form
    std::optional<std::string> architecture;    // -a
    std::vector<std::string> testRequirements;  // -R: "=text" or a file
    std::optional<std::string> requirements;    // -r: -d's destination, or --sign's requirement set
    std::optional<std::string> entitlements;    // -d: where to print them; --sign: the file to sign with
    std::optional<std::string> identity;        // --sign: only "-" (ad hoc)
    std::optional<std::string> identifier;
    std::optional<std::string> timestamp;  // --timestamp[=...]: accepted; ad-hoc code has none
    std::uint32_t signingFlags = 0;        // -o
    std::vector<std::string> paths;
};

// Parses the arguments after the program name; fails with the usage error.
Result<CommandLine> parseCommandLine(const std::vector<std::string>& arguments);

// The flag bits of -o's comma-separated names (runtime, library, kill, ...).
Result<std::uint32_t> signingFlagsNamed(const std::string& names);

}  // namespace ns::codesign
