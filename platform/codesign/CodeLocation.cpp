// Telling bundles from single files.
#include "platform/codesign/CodeLocation.hpp"

#include <sys/stat.h>

#include <filesystem>

namespace ns::codesign {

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
