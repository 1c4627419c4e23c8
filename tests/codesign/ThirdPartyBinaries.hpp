// Real third-party signed binaries, fetched from the npm registry with
// `npm pack` into a cache in the build folder at test time (never committed).
// Fetching happens once for all test processes, under a file lock.
#pragma once

#include <optional>
#include <string>

namespace fixtures {

struct NpmBinary {
    std::string package;     // with version, e.g. "@sentry/cli-darwin@3.8.2"
    std::string pathInside;  // e.g. "package/bin/sentry-cli"
};

// The binary's path in the cache; nothing (with the reason in whyNot) when
// npm is missing or the registry cannot be reached.
std::optional<std::string> fetchNpmBinary(const NpmBinary& binary, std::string& whyNot);

}  // namespace fixtures
