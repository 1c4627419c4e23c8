// Path operations of String: paths from the file system's bytes,
// "/"-separated components, extensions and the standard form of a path.
#include <vector>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/FileSystemNames.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

// Without trailing slashes, but "/" stays "/".
std::u16string_view trimTrailingSlashes(std::u16string_view path) {
    while (path.size() > 1 && path.back() == u'/') path.remove_suffix(1);
    return path;
}

std::u16string collapseSlashes(std::u16string_view path) {
    std::u16string out;
    out.reserve(path.size());
    for (const char16_t c : path) {
        if (c == u'/' && !out.empty() && out.back() == u'/') continue;
        out.push_back(c);
    }
    return std::u16string(trimTrailingSlashes(out));
}

// Where the extension's "." of the last component is, or npos.
std::size_t extensionDot(std::u16string_view path) {
    path = trimTrailingSlashes(path);
    const auto slash = path.rfind(u'/');
    const std::size_t start = slash == std::u16string_view::npos ? 0 : slash + 1;
    const auto dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos || dot <= start || dot + 1 == path.size()) return std::u16string_view::npos;
    return dot;
}

}  // namespace

Ref<String> String::withFileSystemRepresentation(std::string_view bytes) {
    return withUnits(unicode::decodeFileSystemBytes(bytes));
}

bool String::isAbsolutePath() const noexcept { return !units_.empty() && (units_[0] == u'/' || units_[0] == u'~'); }

Ref<String> String::lastPathComponent() const {
    const auto path = trimTrailingSlashes(units_);
    if (path == u"/") return withUnits(u"/");
    const auto slash = path.rfind(u'/');
    return withUnits(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

Ref<String> String::stringByDeletingLastPathComponent() const {
    const auto path = trimTrailingSlashes(units_);
    const auto slash = path.rfind(u'/');
    if (slash == std::u16string_view::npos) return empty();
    if (slash == 0) return withUnits(u"/");
    return withUnits(collapseSlashes(path.substr(0, slash)));
}

Ref<String> String::stringByAppendingPathComponent(std::u16string_view component) const {
    if (units_.empty()) return withUnits(collapseSlashes(component));
    std::u16string joined = units_;
    joined.push_back(u'/');
    joined.append(component);
    return withUnits(collapseSlashes(joined));
}

Ref<String> String::pathExtension() const {
    const auto dot = extensionDot(units_);
    if (dot == std::u16string_view::npos) return empty();
    return withUnits(trimTrailingSlashes(units_).substr(dot + 1));
}

Ref<String> String::stringByDeletingPathExtension() const {
    const auto dot = extensionDot(units_);
    if (dot == std::u16string_view::npos) return withUnits(trimTrailingSlashes(units_));
    return withUnits(units_.substr(0, dot));
}

Ref<String> String::stringByAppendingPathExtension(std::u16string_view extension) const {
    std::u16string path(trimTrailingSlashes(units_));
    path.push_back(u'.');
    path.append(extension);
    return withUnits(std::move(path));
}

Ref<Array> String::pathComponents() const {
    Array::Storage components;
    if (units_.empty()) return Array::withObjects(std::move(components));
    if (units_[0] == u'/') components.push_back(withUnits(u"/"));
    std::size_t start = 0;
    while (start < units_.size()) {
        auto end = units_.find(u'/', start);
        if (end == std::u16string::npos) end = units_.size();
        if (end > start) components.push_back(withUnits(units_.substr(start, end - start)));
        start = end + 1;
    }
    if (units_.size() > 1 && units_.back() == u'/') components.push_back(withUnits(u"/"));
    return Array::withObjects(std::move(components));
}

Ref<String> String::stringByStandardizingPath() const {
    const bool absolute = !units_.empty() && units_[0] == u'/';
    std::vector<std::u16string_view> kept;
    std::u16string_view rest = units_;
    while (!rest.empty()) {
        auto slash = rest.find(u'/');
        const auto part = rest.substr(0, slash);
        rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash + 1);
        if (part.empty() || part == u".") continue;
        // ".." can only be resolved against a known parent, that is in an
        // absolute path.
        if (part == u".." && absolute) {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    std::u16string out = absolute ? u"/" : u"";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out.push_back(u'/');
        out.append(kept[i]);
    }
    return withUnits(std::move(out));
}

}  // namespace ns
