// Where the parts of a bundle live on disk, in each shape the platform
// signs: an application or plug-in (X.app/Contents/{Info.plist, MacOS/<exe>}),
// a framework (X.framework/Versions/Current/{Resources/Info.plist, <exe>}), a
// framework's version folder named directly (X.framework/Versions/A, as the
// platform names nested frameworks in its reports), and the shallow shape
// with everything at the top. Resources are sealed relative to the content
// folder ("Contents" for applications). A bundle whose Info.plist names no
// executable, or one that is not there, is a bundle without code: its
// signature is kept in its _CodeSignature folder.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/Plist.hpp"

namespace ns::codesign {

enum class BundleShape { Application, Framework, FrameworkVersion, Shallow };

struct BundleLayout {
    BundleShape shape = BundleShape::Application;
    std::string root;           // the bundle's path as given
    std::string contentFolder;  // what sealed resource paths are relative to
    std::string infoPlistPath;
    std::string executablePath;          // empty for a bundle without code
    std::string executableRelativePath;  // inside contentFolder; empty without code
    std::string codeResourcesPath;
    std::string signatureFolder;  // _CodeSignature
    Bytes infoPlistBytes;
    Plist infoPlist;

    bool hasCode() const { return !executablePath.empty(); }
    // "app bundle" for applications, "bundle" for every other kind.
    bool isApplication() const;
    // The content folder's path relative to the root ("Contents", "Versions/A", or empty).
    std::string contentFolderInRoot() const;
};

namespace bundle {
inline constexpr std::uint64_t kMaximumInfoPlistBytes = 4u << 20;
}  // namespace bundle

// The layout of the bundle at path; fails when the folder has no readable
// Info.plist in any of the shapes, or its CFBundleExecutable is not a plain name.
Result<BundleLayout> locateBundle(const std::string& path);

// path joined with a relative part, with exactly one slash between.
std::string joinPath(const std::string& base, const std::string& relative);
bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);

}  // namespace ns::codesign
