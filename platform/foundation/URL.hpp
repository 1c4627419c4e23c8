// URLs: file URLs made from paths, and general URLs parsed from text by the
// generic syntax of RFC 3986 (scheme, authority, path, query, fragment).
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Object.hpp"

namespace ns {

class Array;

class URL final : public Object {
public:
    struct Components {
        std::u16string scheme;  // lower case, without ":"
        std::optional<std::u16string> user;
        std::optional<std::u16string> password;
        std::optional<std::u16string> host;
        std::optional<int> port;
        std::u16string path;  // percent-encoded, as in the text
        std::optional<std::u16string> query;
        std::optional<std::u16string> fragment;
    };

    // A file URL for path: a relative path is taken from the current
    // directory; an existing folder gets a trailing "/". The path is
    // percent-encoded as the platform does, ";" included ("/a;b" gives
    // "file:///a%3Bb").
    static Ref<URL> fileURLWithPath(const Ref<String>& path);  // raises for absent
    static Ref<URL> fileURLWithPath(const Ref<String>& path, bool isDirectory);
    // Absent when text is not a URL by the generic syntax.
    static Ref<URL> URLWithString(const Ref<String>& text);

    bool isFileURL() const noexcept { return components_.scheme == u"file"; }
    Ref<String> absoluteString() const;
    Ref<String> scheme() const;
    Ref<String> host() const;  // absent when the URL has none; an IP literal without brackets
    Ref<String> user() const;
    Ref<String> password() const;
    std::optional<int> port() const { return components_.port; }
    Ref<String> query() const;  // percent-encoded; absent when none
    Ref<String> fragment() const;
    // The percent-decoded path without a trailing "/" (but "/" itself);
    // absent for a URL that is not hierarchical ("mailto:a@b", "data:,a23":
    // a scheme followed by neither "//" nor "/").
    Ref<String> path() const;
    Ref<String> lastPathComponent() const;
    Ref<String> pathExtension() const;
    Ref<Array> pathComponents() const;
    bool hasDirectoryPath() const noexcept;
    Ref<URL> URLByAppendingPathComponent(std::u16string_view component) const;
    Ref<URL> URLByDeletingLastPathComponent() const;
    const Components& components() const noexcept { return components_; }

    std::string_view className() const override;
    Ref<String> description() const override;  // the absolute string
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;

    URL(Passkey<URL>, Components components, std::u16string absolute)
        : components_(std::move(components)), absolute_(std::move(absolute)) {}

private:
    bool isHierarchical() const noexcept;
    static Ref<URL> fileURLWithAbsolutePath(std::u16string_view path, bool isDirectory);
    static Ref<String> absolutePath(const Ref<String>& path);

    Components components_;
    std::u16string absolute_;
};

}  // namespace ns
