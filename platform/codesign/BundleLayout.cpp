// Locating a bundle's Info.plist, executable and signature folder.
#include "platform/codesign/BundleLayout.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <optional>

#include "platform/codesign/BinaryFile.hpp"

namespace ns::codesign {

namespace {

struct Shape {
    BundleShape kind;
    std::string contentFolder;
    std::string infoPlistRelative;
    std::string executableFolderRelative;
};

// A framework's Versions/Current is a link to the version folder; the
// platform reports on the folder it points at (Versions/A), so the content
// folder is named that way when the link is a plain name.
std::string currentVersionFolder(const std::string& root) {
    std::string current = joinPath(root, "Versions/Current");
    char target[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), target, sizeof target - 1);
    if (length <= 0) {
        return current;
    }
    const std::string name(target, static_cast<std::size_t>(length));
    const bool plainName = name != "." && name != ".." && name.find('/') == std::string::npos;
    return plainName ? joinPath(root, "Versions/" + name) : current;
}

// Applications first, then frameworks, the shallow shape, and last a
// framework's version folder (whose Info.plist is in Resources).
std::optional<Shape> shapeOf(const std::string& root) {
    const Shape shapes[] = {
        {BundleShape::Application, joinPath(root, "Contents"), "Info.plist", "MacOS"},
        {BundleShape::Framework, currentVersionFolder(root), "Resources/Info.plist", ""},
        {BundleShape::Shallow, root, "Info.plist", ""},
        {BundleShape::FrameworkVersion, root, "Resources/Info.plist", ""},
    };
    for (const auto& shape : shapes) {
        if (isRegularFile(joinPath(shape.contentFolder, shape.infoPlistRelative))) {
            return shape;
        }
    }
    return std::nullopt;
}

bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

bool BundleLayout::isApplication() const {
    const auto type = stringValue(dictionaryItem(infoPlist.get(), "CFBundlePackageType"));
    if (type) {
        return *type == "APPL";
    }
    return root.size() > 4 && root.compare(root.size() - 4, 4, ".app") == 0;
}

std::string BundleLayout::contentFolderInRoot() const {
    if (contentFolder.size() <= root.size()) {
        return {};
    }
    const std::size_t start = root.back() == '/' ? root.size() : root.size() + 1;
    return contentFolder.substr(start);
}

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

bool isRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

Result<BundleLayout> locateBundle(const std::string& path) {
    const auto shape = shapeOf(path);
    if (!shape) {
        return fail("no Info.plist where a bundle keeps one");
    }
    BundleLayout layout;
    layout.shape = shape->kind;
    layout.root = path;
    layout.contentFolder = shape->contentFolder;
    layout.infoPlistPath = joinPath(shape->contentFolder, shape->infoPlistRelative);
    auto bytes = readWholeFile(layout.infoPlistPath, bundle::kMaximumInfoPlistBytes);
    if (!bytes) {
        return bytes.failure();
    }
    layout.infoPlistBytes = std::move(*bytes);
    layout.infoPlist = parsePlist(layout.infoPlistBytes);
    if (!isDictionary(layout.infoPlist.get())) {
        return fail("the Info.plist is not a property list dictionary");
    }
    layout.signatureFolder = joinPath(shape->contentFolder, "_CodeSignature");
    layout.codeResourcesPath = joinPath(layout.signatureFolder, "CodeResources");
    plist_t executableItem = dictionaryItem(layout.infoPlist.get(), "CFBundleExecutable");
    if (executableItem == nullptr) {
        return layout;  // a bundle without code
    }
    const auto executable = stringValue(executableItem);
    if (!executable || !isPlainFileName(*executable)) {
        return fail("the Info.plist's CFBundleExecutable is not a plain file name");
    }
    const std::string relative = joinPath(shape->executableFolderRelative, *executable);
    const std::string executablePath = joinPath(shape->contentFolder, relative);
    if (::access(executablePath.c_str(), F_OK) == 0) {
        layout.executableRelativePath = relative;
        layout.executablePath = executablePath;
    }
    return layout;
}

}  // namespace ns::codesign
