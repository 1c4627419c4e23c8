// Folder listings from the shared file manager, each mapped to the form
// asked for.
#include "Basalt/Foundation+Halvern/FileListings.hpp"

#include "Basalt/Basalt/Library.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace basalt {

namespace {

template <class Transform>
ns::Ref<ns::Array> mapped(const ns::Ref<ns::Array>& entries, Transform transform) {
    if (!entries) return nullptr;
    ns::Array::Storage results;
    results.reserve(entries->count());
    for (const auto& entry : *entries) results.push_back(transform(static_cast<const ns::String&>(*entry)));
    return ns::Array::withObjects(std::move(results));
}

ns::Ref<ns::Array> joinedToPath(const ns::Ref<ns::String>& path, const ns::Ref<ns::Array>& entries) {
    return mapped(entries,
                  [&path](const ns::String& entry) { return path->stringByAppendingPathComponent(entry.view()); });
}

ns::Ref<ns::Array> appendedToURL(const ns::Ref<ns::URL>& url, const ns::Ref<ns::Array>& entries) {
    return mapped(entries, [&url](const ns::String& entry) { return url->URLByAppendingPathComponent(entry.view()); });
}

ns::Ref<ns::String> fileURLPath(const ns::Ref<ns::URL>& url) { return url && url->isFileURL() ? url->path() : nullptr; }

}  // namespace

ns::Ref<ns::Array> dirContents(const ns::Ref<ns::String>& path) {
    return path && fileManager ? fileManager->contentsOfDirectoryAtPath(path) : nullptr;
}

ns::Ref<ns::Array> dirContentsRecursive(const ns::Ref<ns::String>& path) {
    return path && fileManager ? fileManager->subpathsOfDirectoryAtPath(path) : nullptr;
}

ns::Ref<ns::Array> dirContentsAbsolute(const ns::Ref<ns::String>& path) {
    return joinedToPath(path, dirContents(path));
}

ns::Ref<ns::Array> dirContentsRecursiveAbsolute(const ns::Ref<ns::String>& path) {
    return joinedToPath(path, dirContentsRecursive(path));
}

ns::Ref<ns::Array> dirContents(const ns::Ref<ns::URL>& url) {
    return appendedToURL(url, dirContents(fileURLPath(url)));
}

ns::Ref<ns::Array> dirContentsRecursive(const ns::Ref<ns::URL>& url) {
    return appendedToURL(url, dirContentsRecursive(fileURLPath(url)));
}

}  // namespace basalt
