// Reading the resource a URL names, as the platform's URL loading does: file
// URLs from the file system, http and https over the network through
// libcurl. Every call blocks the calling thread until the whole resource has
// arrived or the transfer has failed; calls from many threads at once are
// independent of each other.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {

class URL;

// What a server answered: the final status after redirects, and the body it
// sent with it (never absent; empty when the server sent nothing).
struct HTTPResponse {
    long statusCode = 0;
    Ref<Data> body;
};

// A body is kept in memory whole, so a larger one fails the transfer rather
// than exhaust memory.
inline constexpr std::size_t kLargestHTTPBody = std::size_t{1} << 30;

// A GET of an http or https URL. Redirects are followed (to http and https
// only, at most 20). There is no overall time limit; like the platform's
// default request time-out, a connection that cannot be made, or a transfer
// that moves no byte, for 60 seconds gives up. Absent when no response
// arrived: another scheme, an unknown host, a refused connection, a failed
// TLS handshake or certificate check, a body over kLargestHTTPBody. An HTTP
// error status (404, 500) is a response like any other.
std::optional<HTTPResponse> performBlockingHTTPGET(const Ref<URL>& url);

// The whole resource a URL names: the file of a file URL (read as
// Data::dataWithContentsOfFile reads it), the body of a GET for http and
// https. Absent on any failure, and for an HTTP status of 400 or above.
Ref<Data> contentsOfURL(const Ref<URL>& url, FileReading reading = FileReading::Any);

}  // namespace ns
