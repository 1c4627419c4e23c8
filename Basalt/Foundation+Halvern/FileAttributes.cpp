// Existence, kind and size of an item through the platform's file manager:
// the library's shared one for paths, the platform's default one for the
// resource values of URLs.
#include "Basalt/Foundation+Halvern/FileAttributes.hpp"

#include "Basalt/Basalt/Library.hpp"
#include "Basalt/Basalt/SourceGroups.hpp"
#include "platform/foundation/Assert.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace basalt {

namespace {

// The item's own attributes by a URL's path: absent for other URLs and for
// items that cannot be examined.
ns::Ref<ns::Dictionary> itemAttributes(const ns::Ref<ns::URL>& url) {
    if (!url || !url->isFileURL()) return nullptr;
    return ns::FileManager::defaultManager()->attributesOfItemAtPath(url->path());
}

bool isFolder(const ns::Dictionary& attributes) {
    const auto type = attributes.objectForKeyAs<ns::String>(ns::NSFileType);
    return type && type->view() == ns::NSFileTypeDirectory;
}

}  // namespace

bool fileExists(const ns::Ref<ns::String>& path) {
    if (!path) return false;
    NS_ASSERT_TEXT(fileManager, "fileManager", "fileExists", kFoundationGroup);
    return fileManager->fileExistsAtPath(path);
}

std::uint64_t fileSize(const ns::Ref<ns::String>& path) {
    return path && fileManager ? fileManager->sizeOfItemAtPath(path) : 0;
}

bool fileExists(const ns::Ref<ns::URL>& url) {
    return url && url->isFileURL() && ns::FileManager::defaultManager()->fileExistsAtPath(url->path());
}

bool fileIsDirectory(const ns::Ref<ns::URL>& url) {
    const auto attributes = itemAttributes(url);
    return attributes && isFolder(*attributes);
}

std::uint64_t fileSize(const ns::Ref<ns::URL>& url) {
    const auto attributes = itemAttributes(url);
    if (!attributes || isFolder(*attributes)) return 0;
    const auto size = attributes->objectForKeyAs<ns::Number>(ns::NSFileSize);
    return size ? size->unsignedIntegerValue() : 0;
}

}  // namespace basalt
