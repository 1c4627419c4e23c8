// Directory sizes from one walk of the tree that reads each entry's size as
// it is listed, with no list of paths built in between.
#include "Basalt/Foundation+Halvern/FileTreeSizes.hpp"

#include "Basalt/Basalt/Library.hpp"
#include "Basalt/Foundation+Halvern/FileAttributes.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/FileTreeWalk.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace basalt {

std::uint64_t directorySize(const ns::Ref<ns::String>& path) {
    if (!path || !fileManager) return 0;
    const auto folder = ns::fileSystemRepresentation(path);
    if (!folder) return 0;
    std::uint64_t total = 0;
    const int failure = ns::filetree::walk(*folder, ns::filetree::Sizes::Read,
                                           [&total](const ns::filetree::Entry& entry) { total += entry.size; });
    return failure == 0 ? total : 0;
}

std::uint64_t directorySize(const ns::Ref<ns::URL>& url) {
    return url && url->isFileURL() ? directorySize(url->path()) : 0;
}

std::uint64_t fileOrDirectorySize(const ns::Ref<ns::URL>& url) {
    return fileIsDirectory(url) ? directorySize(url) : fileSize(url);
}

}  // namespace basalt
