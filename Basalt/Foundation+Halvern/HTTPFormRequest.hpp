// The form submission a POST makes of a URL that carries its parameters in
// its query. Internal to the HTTP requests of the library.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class URL;
class URLRequest;
}  // namespace ns

namespace basalt {

// A POST to the URL's scheme, user, password, host, port, path (without a
// trailing "/"; an empty path is "/") and fragment, recomposed by
// URLWithHost, with the header field "Content-Type:
// application/x-www-form-urlencoded" and the query exactly as it stands in
// the URL (still percent-encoded, without "?") as its UTF-8 body; no body
// when there is no query. A URL whose path does not begin with "/" or
// cannot be decoded, or an absent one, makes a request without a URL, which
// fails when it is sent.
ns::Ref<ns::URLRequest> formRequest(const ns::Ref<ns::URL>& url);

}  // namespace basalt
