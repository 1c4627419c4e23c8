// URL parsing by the generic syntax, file URLs and path arithmetic. A file
// URL's path holds the bytes of the file-system path, percent-encoded, so
// that every name, UTF-8 or not, comes back from path() as it went in.
#include "platform/foundation/URL.hpp"

#include <functional>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/FileSystemNames.hpp"
#include "platform/foundation/PercentEncoding.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns {

namespace {

bool isAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string lowercaseASCII(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

// True when every character may stand in a URL, as itself or as a
// well-formed escape.
bool holdsOnlyURLCharacters(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'%') {
            auto hex = [](char16_t h) { return isDigit(h) || (h >= u'a' && h <= u'f') || (h >= u'A' && h <= u'F'); };
            if (i + 2 >= text.size() || !hex(text[i + 1]) || !hex(text[i + 2])) return false;
            i += 2;
            continue;
        }
        if (c >= 0x80 || !(percent::isAllowed(c, percent::Allowed::Query) || c == u'#' || c == u'[' || c == u']'))
            return false;
    }
    return true;
}

std::optional<URL::Components> parse(std::u16string_view text) {
    if (!holdsOnlyURLCharacters(text)) return std::nullopt;
    URL::Components parts;
    std::u16string_view rest = text;

    if (const auto hash = rest.find(u'#'); hash != std::u16string_view::npos) {
        parts.fragment = std::u16string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find(u'?'); question != std::u16string_view::npos) {
        parts.query = std::u16string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (const auto colon = rest.find(u':'); colon != std::u16string_view::npos && colon > 0 && isAlpha(rest[0])) {
        const auto scheme = rest.substr(0, colon);
        bool valid = true;
        for (const char16_t c : scheme)
            valid = valid && (isAlpha(c) || isDigit(c) || c == u'+' || c == u'-' || c == u'.');
        if (valid && scheme.find(u'/') == std::u16string_view::npos) {
            parts.scheme = lowercaseASCII(scheme);
            rest = rest.substr(colon + 1);
        }
    }
    if (rest.starts_with(u"//")) {
        rest = rest.substr(2);
        const auto slash = rest.find(u'/');
        auto authority = rest.substr(0, slash);
        rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash);
        if (const auto at = authority.rfind(u'@'); at != std::u16string_view::npos) {
            const auto userInfo = authority.substr(0, at);
            const auto colon = userInfo.find(u':');
            parts.user = std::u16string(userInfo.substr(0, colon));
            if (colon != std::u16string_view::npos) parts.password = std::u16string(userInfo.substr(colon + 1));
            authority = authority.substr(at + 1);
        }
        const auto bracket = authority.rfind(u']');
        const auto colon = authority.rfind(u':');
        if (colon != std::u16string_view::npos && (bracket == std::u16string_view::npos || colon > bracket)) {
            const auto digits = authority.substr(colon + 1);
            if (!digits.empty()) {
                long port = 0;
                for (const char16_t c : digits) {
                    if (!isDigit(c) || port > 65535) return std::nullopt;
                    port = port * 10 + (c - u'0');
                }
                if (port > 65535) return std::nullopt;
                parts.port = static_cast<int>(port);
            }
            authority = authority.substr(0, colon);
        }
        // An IP literal is bracketed whole, or the text is no URL.
        const bool opens = authority.starts_with(u'['), closes = authority.ends_with(u']');
        if (opens != closes || authority.find_first_of(u"[]", opens ? 1 : 0) < authority.size() - (closes ? 1 : 0))
            return std::nullopt;
        parts.host = std::u16string(authority);
    }
    parts.path = std::u16string(rest);
    return parts;
}

std::u16string compose(const URL::Components& parts) {
    std::u16string out;
    if (!parts.scheme.empty()) out.append(parts.scheme).push_back(u':');
    if (parts.host) {
        out.append(u"//");
        if (parts.user) {
            out.append(*parts.user);
            if (parts.password) out.append(u":").append(*parts.password);
            out.push_back(u'@');
        }
        out.append(*parts.host);
        if (parts.port) out.append(u":").append(unicode::decodeUTF8Lossy(std::to_string(*parts.port)));
    }
    out.append(parts.path);
    if (parts.query) out.append(u"?").append(*parts.query);
    if (parts.fragment) out.append(u"#").append(*parts.fragment);
    return out;
}

Ref<String> optionalText(const std::optional<std::u16string>& text) {
    return text ? String::withUnits(*text) : nullptr;
}

Ref<String> decodedText(const std::optional<std::u16string>& text) {
    if (!text) return nullptr;
    auto decoded = percent::decode(*text);
    return decoded ? String::withUnits(std::move(*decoded)) : nullptr;
}

// Text that no file name can hold (a U+0000, an unpaired surrogate that
// stands for no byte) is encoded as UTF-8 like any other URL text.
std::u16string encodedFilePath(std::u16string_view path) {
    const auto bytes = unicode::encodeFileSystemBytes(path);
    return bytes ? percent::encodeBytes(*bytes, percent::Allowed::FilePath)
                 : percent::encode(path, percent::Allowed::FilePath);
}

bool isExistingDirectory(const Ref<String>& path) {
    bool isDirectory = false;
    return FileManager::defaultManager()->fileExistsAtPath(path, &isDirectory) && isDirectory;
}

}  // namespace

Ref<URL> URL::fileURLWithAbsolutePath(std::u16string_view path, bool isDirectory) {
    Components parts;
    parts.scheme = u"file";
    parts.host = u"";
    parts.path = encodedFilePath(path);
    if (isDirectory && !parts.path.ends_with(u'/')) parts.path.push_back(u'/');
    auto absolute = compose(parts);
    return std::make_shared<URL>(Passkey<URL>(), std::move(parts), std::move(absolute));
}

Ref<String> URL::absolutePath(const Ref<String>& path) {
    if (!path) Exception::raise(NSInvalidArgumentException, "-[NSURL initFileURLWithPath:]: nil string parameter");
    if (path->view().starts_with(u'/')) return path;
    const auto folder = FileManager::defaultManager()->currentDirectoryPath();
    return (folder ? folder : String::withUnits(u"/"))->stringByAppendingPathComponent(path->view());
}

Ref<URL> URL::fileURLWithPath(const Ref<String>& path) {
    const auto absolute = absolutePath(path);
    return fileURLWithAbsolutePath(absolute->view(), path->hasSuffix(u"/") || isExistingDirectory(absolute));
}

Ref<URL> URL::fileURLWithPath(const Ref<String>& path, bool isDirectory) {
    return fileURLWithAbsolutePath(absolutePath(path)->view(), isDirectory);
}

Ref<URL> URL::URLWithString(const Ref<String>& text) {
    if (!text) return nullptr;
    auto parts = parse(text->view());
    if (!parts) return nullptr;
    return std::make_shared<URL>(Passkey<URL>(), std::move(*parts), text->units());
}

Ref<String> URL::absoluteString() const { return String::withUnits(absolute_); }

Ref<String> URL::scheme() const { return components_.scheme.empty() ? nullptr : String::withUnits(components_.scheme); }

Ref<String> URL::host() const {
    if (!components_.host || components_.host->empty()) return nullptr;
    std::u16string_view host = *components_.host;
    if (host.starts_with(u'[')) return String::withUnits(host.substr(1, host.size() - 2));
    return decodedText(components_.host);
}

Ref<String> URL::user() const { return decodedText(components_.user); }

Ref<String> URL::password() const { return decodedText(components_.password); }

Ref<String> URL::query() const { return optionalText(components_.query); }

Ref<String> URL::fragment() const { return optionalText(components_.fragment); }

Ref<String> URL::path() const {
    if (!isHierarchical()) return nullptr;
    std::optional<std::u16string> decoded;
    if (isFileURL()) {
        if (const auto bytes = percent::decodeToBytes(components_.path))
            decoded = unicode::decodeFileSystemBytes(*bytes);
    } else {
        decoded = percent::decode(components_.path);
    }
    if (!decoded) return nullptr;
    while (decoded->size() > 1 && decoded->back() == u'/') decoded->pop_back();
    return String::withUnits(std::move(*decoded));
}

Ref<String> URL::lastPathComponent() const {
    const auto text = path();
    return text ? text->lastPathComponent() : String::empty();
}

Ref<String> URL::pathExtension() const {
    const auto text = path();
    return text ? text->pathExtension() : String::empty();
}

Ref<Array> URL::pathComponents() const {
    const auto text = path();
    return text ? text->pathComponents() : Array::array();
}

bool URL::hasDirectoryPath() const noexcept { return isHierarchical() && components_.path.ends_with(u'/'); }

bool URL::isHierarchical() const noexcept {
    return components_.scheme.empty() || components_.host || components_.path.empty() ||
           components_.path.starts_with(u'/');
}

Ref<URL> URL::URLByAppendingPathComponent(std::u16string_view component) const {
    Components parts = components_;
    if (!parts.path.ends_with(u'/')) parts.path.push_back(u'/');
    parts.path.append(isFileURL() ? encodedFilePath(component) : percent::encode(component, percent::Allowed::Path));
    auto absolute = compose(parts);
    return std::make_shared<URL>(Passkey<URL>(), std::move(parts), std::move(absolute));
}

Ref<URL> URL::URLByDeletingLastPathComponent() const {
    Components parts = components_;
    std::u16string_view path = parts.path;
    while (path.size() > 1 && path.back() == u'/') path.remove_suffix(1);
    const auto slash = path.rfind(u'/');
    parts.path = slash == std::u16string_view::npos ? u"" : std::u16string(path.substr(0, slash + 1));
    auto absolute = compose(parts);
    return std::make_shared<URL>(Passkey<URL>(), std::move(parts), std::move(absolute));
}

std::string_view URL::className() const { return "NSURL"; }

Ref<String> URL::description() const { return absoluteString(); }

bool URL::isEqual(const Object& other) const {
    const auto* url = dynamic_cast<const URL*>(&other);
    return url && url->absolute_ == absolute_;
}

std::size_t URL::hash() const { return std::hash<std::u16string_view>{}(absolute_); }

}  // namespace ns
