// Listings of a folder, flat or at every depth, as names, relative paths,
// absolute paths or URLs.
//
// Entries come in the order the system lists them, unsorted; "." and ".."
// never come, hidden entries do. The recursive listings put a folder's own
// entry before its contents, list links inside the tree without descending
// into them, follow a receiver that is itself a link to a folder, and list
// trees of any depth whole. A name that is not UTF-8 comes with each of its
// undecodable bytes as a lone surrogate (U+DC80 to U+DCFF), so the entry
// still names the item in every path operation.
//
// Every listing is absent when the receiver cannot be listed (missing, not a
// folder, no permission), for an absent receiver, and for a URL that is not a
// file URL. They ask the library's shared file manager, so before the library
// has started they are absent too.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Array;
class URL;
}  // namespace ns

namespace basalt {

// The names directly inside the folder.
ns::Ref<ns::Array> dirContents(const ns::Ref<ns::String>& path);
// Every entry below the folder as a path relative to it, such as sub/file.txt.
ns::Ref<ns::Array> dirContentsRecursive(const ns::Ref<ns::String>& path);
// dirContents and dirContentsRecursive, each entry joined to the receiver as
// a path component (one "/" between them, none doubled).
ns::Ref<ns::Array> dirContentsAbsolute(const ns::Ref<ns::String>& path);
ns::Ref<ns::Array> dirContentsRecursiveAbsolute(const ns::Ref<ns::String>& path);

// The flat and the recursive listing of a file URL's path, each entry
// appended to the receiver as a path component.
ns::Ref<ns::Array> dirContents(const ns::Ref<ns::URL>& url);
ns::Ref<ns::Array> dirContentsRecursive(const ns::Ref<ns::URL>& url);

}  // namespace basalt
