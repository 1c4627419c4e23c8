// Telling bundles from single files.
#include "platform/codesign/CodeLocation.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

namespace ns::codesign {

namespace {

// The bundle whose main executable the file at path is, if any: the folder
// two levels up for Contents/MacOS/<name>, else the folder holding it (a
// framework's version folder, a shallow bundle).
std::optional<BundleLayout> enclosingBundle(const std::string& path, const struct stat& file) {
    const std::filesystem::path executable(path);
    const auto folder = executable.parent_path();
    const bool inMacOS = folder.filename() == "MacOS" && folder.parent_path().filename() == "Contents";
    const auto root = inMacOS ? folder.parent_path().parent_path() : folder;
    auto bundle = locateBundle(root.empty() ? "." : root.string());
    struct stat status {};
    if (!bundle || !bundle->hasCode() || ::stat(bundle->executablePath.c_str(), &status) != 0 ||
        status.st_dev != file.st_dev || status.st_ino != file.st_ino) {
        return std::nullopt;
    }
    return std::move(*bundle);
}

}  // namespace

CodeLocation locateCode(const std::string& path) {
    CodeLocation location;
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0) {
        location.problem = LocationProblem::NoSuchFile;
        location.reason = "nothing at the path";
        return location;
    }
    if (!S_ISDIR(status.st_mode)) {
        location.executablePath = path;
        if (auto bundle = enclosingBundle(path, status)) {
            location.bundle = std::move(*bundle);
        }
        return location;
    }
    auto bundle = locateBundle(path);
    if (!bundle) {
        location.problem = LocationProblem::BundleFormatUnrecognized;
        location.reason = bundle.reason();
        return location;
    }
    location.executablePath = bundle->executablePath;
    location.bundle = std::move(*bundle);
    return location;
}

std::string absolutePath(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace ns::codesign
