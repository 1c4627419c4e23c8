// Where the parts of a bundle live on disk: the application layout
// (X.app/Contents/{Info.plist,MacOS/<executable>,_CodeSignature}), the
// framework layout (X.framework/Versions/Current/...) and the shallow layout
// with everything at the top. Resources are sealed relative to the content
// folder ("Contents" for applications).
#pragma once

#include <optional>
#include <string>

#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/Plist.hpp"

namespace ns::codesign {

struct BundleLayout {
    std::string root;           // the bundle's path as given
    std::string contentFolder;  // what sealed resource paths are relative to
    std::string infoPlistPath;
    std::string executablePath;
    std::string executableRelativePath;  // inside contentFolder
    std::string codeResourcesPath;
    std::string signatureFolder;  // _CodeSignature
    Bytes infoPlistBytes;
    Plist infoPlist;
};

namespace bundle {
inline constexpr std::uint64_t kMaximumInfoPlistBytes = 4u << 20;
}  // namespace bundle

// The layout of the bundle at path; nothing when the folder has no readable
// Info.plist naming its executable by CFBundleExecutable.
std::optional<BundleLayout> locateBundle(const std::string& path);

// path joined with a relative part, with exactly one slash between.
std::string joinPath(const std::string& base, const std::string& relative);
bool isDirectory(const std::string& path);

}  // namespace ns::codesign
