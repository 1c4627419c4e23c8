// Texts turned into URLs, and URLs grown by a path component.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Data;
class URL;
}  // namespace ns

namespace basalt {

// The text read as a URL (RFC 3986); absent when it is not one, or absent.
ns::Ref<ns::URL> URL(const ns::Ref<ns::String>& text);
// A file URL for the path (a relative path taken from the working folder;
// an existing folder's URL ends in "/"). Absent for an absent path.
ns::Ref<ns::URL> fileURL(const ns::Ref<ns::String>& path);
// The whole resource the text names as a URL, read as download of a URL
// reads it; absent when the text is no URL or the reading fails.
ns::Ref<ns::Data> download(const ns::Ref<ns::String>& text);

// The URL with component appended as one more path component. Absent for an
// absent URL or component.
ns::Ref<ns::URL> add(const ns::Ref<ns::URL>& url, const ns::Ref<ns::String>& component);

}  // namespace basalt
