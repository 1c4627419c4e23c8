// Locating a bundle's Info.plist, executable and signature folder.
#include "platform/codesign/BundleLayout.hpp"

#include <sys/stat.h>

#include "platform/codesign/BinaryFile.hpp"

namespace ns::codesign {

namespace {

struct Shape {
    std::string contentFolder;
    std::string infoPlistRelative;
    std::string executableFolderRelative;
};

// Applications first, then frameworks, then the shallow layout.
std::optional<Shape> shapeOf(const std::string& root) {
    const Shape shapes[] = {
        {joinPath(root, "Contents"), "Info.plist", "MacOS"},
        {joinPath(root, "Versions/Current"), "Resources/Info.plist", ""},
        {root, "Info.plist", ""},
    };
    for (const auto& shape : shapes) {
        struct stat status {};
        if (::stat(joinPath(shape.contentFolder, shape.infoPlistRelative).c_str(), &status) == 0 &&
            S_ISREG(status.st_mode)) {
            return shape;
        }
    }
    return std::nullopt;
}

bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::string joinPath(const std::string& base, const std::string& relative) {
    if (relative.empty()) {
        return base;
    }
    if (base.empty()) {
        return relative;
    }
    return base.back() == '/' ? base + relative : base + "/" + relative;
}

bool isDirectory(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<BundleLayout> locateBundle(const std::string& path) {
    const auto shape = shapeOf(path);
    if (!shape) {
        return std::nullopt;
    }
    BundleLayout layout;
    layout.root = path;
    layout.contentFolder = shape->contentFolder;
    layout.infoPlistPath = joinPath(shape->contentFolder, shape->infoPlistRelative);
    auto bytes = readWholeFile(layout.infoPlistPath, bundle::kMaximumInfoPlistBytes);
    if (!bytes) {
        return std::nullopt;
    }
    layout.infoPlistBytes = std::move(*bytes);
    layout.infoPlist = parsePlist(layout.infoPlistBytes);
    const auto executable = stringValue(dictionaryItem(layout.infoPlist.get(), "CFBundleExecutable"));
    if (!executable || !isPlainFileName(*executable)) {
        return std::nullopt;
    }
    layout.executableRelativePath = joinPath(shape->executableFolderRelative, *executable);
    layout.executablePath = joinPath(shape->contentFolder, layout.executableRelativePath);
    layout.signatureFolder = joinPath(shape->contentFolder, "_CodeSignature");
    layout.codeResourcesPath = joinPath(layout.signatureFolder, "CodeResources");
    return layout;
}

}  // namespace ns::codesign
