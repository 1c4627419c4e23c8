// Requests made by the platform's request factories.
#include "Basalt/Foundation+Halvern/URLRequests.hpp"

#include "platform/foundation/URLRequest.hpp"

namespace basalt {

ns::Ref<ns::URLRequest> request(const ns::Ref<ns::URL>& url) {
    return url ? ns::URLRequest::requestWithURL(url) : nullptr;
}

ns::Ref<ns::MutableURLRequest> mutableRequest(const ns::Ref<ns::URL>& url) {
    return url ? ns::MutableURLRequest::requestWithURL(url) : nullptr;
}

}  // namespace basalt
