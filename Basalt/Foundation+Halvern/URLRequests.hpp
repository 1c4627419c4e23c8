// Requests for loading a URL, plain and changeable, with the platform's
// defaults: a GET, the protocol's cache policy, a 60-second time-out.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class MutableURLRequest;
class URL;
class URLRequest;
}  // namespace ns

namespace basalt {

// Absent for an absent URL.
ns::Ref<ns::URLRequest> request(const ns::Ref<ns::URL>& url);
ns::Ref<ns::MutableURLRequest> mutableRequest(const ns::Ref<ns::URL>& url);

}  // namespace basalt
