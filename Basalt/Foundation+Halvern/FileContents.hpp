// Whole-file contents of a path or a URL: read in one piece, written
// atomically (into a temporary file that is then moved over the target).
//
// None of these reports a failure: an item that cannot be read gives absent,
// a write that fails leaves the target as it was. An absent receiver or
// absent data does nothing, as a message to nothing would.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Data;
class URL;
}  // namespace ns

namespace basalt {

// The regular file at the path, as the caller gives it (no "~" expansion;
// relative to the working directory), links followed. Absent when it is
// missing, is anything but a regular file (a folder, a FIFO, a device), or
// cannot be read, also for want of memory; an empty file is empty data.
ns::Ref<ns::Data> contents(const ns::Ref<ns::String>& path);
void setContents(const ns::Ref<ns::String>& path, const ns::Ref<ns::Data>& data);

// Exactly download: file URLs and, over the network, http and https.
ns::Ref<ns::Data> contents(const ns::Ref<ns::URL>& url);
// Writes to a file URL's path; other URLs are not written.
void setContents(const ns::Ref<ns::URL>& url, const ns::Ref<ns::Data>& data);

}  // namespace basalt
