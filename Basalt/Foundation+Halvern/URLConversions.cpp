// URLs from texts and paths through the platform's URL value.
#include "Basalt/Foundation+Halvern/URLConversions.hpp"

#include "Basalt/Foundation+Halvern/Download.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace basalt {

ns::Ref<ns::URL> URL(const ns::Ref<ns::String>& text) { return ns::URL::URLWithString(text); }

ns::Ref<ns::URL> fileURL(const ns::Ref<ns::String>& path) { return path ? ns::URL::fileURLWithPath(path) : nullptr; }

ns::Ref<ns::Data> download(const ns::Ref<ns::String>& text) { return download(URL(text)); }

ns::Ref<ns::URL> add(const ns::Ref<ns::URL>& url, const ns::Ref<ns::String>& component) {
    return url && component ? url->URLByAppendingPathComponent(component->view()) : nullptr;
}

}  // namespace basalt
