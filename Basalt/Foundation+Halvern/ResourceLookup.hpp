// Resources of the application bundle by name: files in its resources
// folder, and images by name.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Image;
class URL;
}  // namespace ns

namespace basalt {

// The path of the resource called name (its extension, if any, part of the
// name) in the resources folder of the library's bundle. Absent when there is
// none, before the library has started, and for an absent name.
ns::Ref<ns::String> resourcePath(const ns::Ref<ns::String>& name);
// The same resource as a file URL.
ns::Ref<ns::URL> resourceURL(const ns::Ref<ns::String>& name);

// The image registered under name, or else the main bundle's image resource
// of that name. When there is neither, logs "Error: there is no named image
// with name: <name>" at level 3 and answers absent. An absent name answers
// absent without a log line.
ns::Ref<ns::Image> namedImage(const ns::Ref<ns::String>& name);

}  // namespace basalt
