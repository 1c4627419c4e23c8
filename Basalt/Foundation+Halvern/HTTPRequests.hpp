// A URL fetching itself over HTTP in one call: GET and form-encoded POST,
// each with a completion or blocking. Only the response body is looked at:
// an error status (404, 500) is no failure, and whatever body the server
// sent is the result. Requests go through the process-wide URL session, with
// its limits: a time-out when the server stays silent, and a largest body.
#pragma once

#include <functional>

#include "platform/foundation/Object.hpp"

namespace ns {
class Data;
class URL;
}  // namespace ns

namespace basalt {

// Receives the response body, or absent when the request failed before one
// came (no connection, unknown host, time-out, a body over the limit).
using HTTPCompletion = std::function<void(const ns::Ref<ns::Data>& body)>;

// Start the request and return at once; the completion runs once, later, on
// the URL session's thread (not the caller's, nor the main thread), one
// completion at a time. An absent completion is a caller error that stops
// the process.
void performGET(const ns::Ref<ns::URL>& url, HTTPCompletion completion);
// The URL's query becomes the body of a POST to the same URL without the
// query (see formRequest).
void performPOST(const ns::Ref<ns::URL>& url, HTTPCompletion completion);

// The same, waiting for the body. Safe on any thread but a completion's:
// completions run one at a time, so one that waits here waits for ever.
ns::Ref<ns::Data> performBlockingGET(const ns::Ref<ns::URL>& url);
ns::Ref<ns::Data> performBlockingPOST(const ns::Ref<ns::URL>& url);

}  // namespace basalt
