// Fetching the whole resource a URL names, synchronously, with the
// platform's URL reading.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Data;
class URL;
}  // namespace ns

namespace basalt {

// The regular file of a file URL, or the body of an http or https GET
// (redirects followed). Blocks until the whole resource is in; there is no
// time limit beyond the platform's idle time-out. Absent on any failure: a
// missing or unreadable file or anything but a regular one (a FIFO, a
// device), another scheme, no connection, an HTTP error status, an absent
// URL.
ns::Ref<ns::Data> download(const ns::Ref<ns::URL>& url);

}  // namespace basalt
