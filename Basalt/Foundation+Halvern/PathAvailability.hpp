// Where a new file can go: a free name beside a taken one, and whether a
// file can be created at a path at all.
//
// Both test and then act, so another process can take the name in between;
// a caller that needs a guaranteed free name creates the file itself and
// handles a clash. A link counts as something at its path even when it
// leads nowhere, so that no answer ever sends a writer through a link.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class URL;
}  // namespace ns

namespace basalt {

// The path itself when nothing is there; otherwise the first of
// <path without extension>-0.<extension>, -1, -2, ... where nothing is (a
// path without extension gives x-0., x-1., ...). Absent for an absent path.
// Stops the process with the assertion "fileManager" when the library has
// not started.
ns::Ref<ns::String> uniqueFile(const ns::Ref<ns::String>& path);
// Whether a new file can be created at path: false when something is there
// already; otherwise the answer of creating a small probe file there, which
// is removed again (the answer stays true if it cannot be). The probe never
// replaces an item that appeared meanwhile. Stops the process with the
// assertion "fileManager" when the library has not started.
bool isWriteablePath(const ns::Ref<ns::String>& path);

// The file URL of uniqueFile for a file URL's path; absent for other URLs.
ns::Ref<ns::URL> uniqueFile(const ns::Ref<ns::URL>& url);
// isWriteablePath for a file URL's path, asking the platform rather than
// the library's file manager; false for other URLs.
bool isWriteablePath(const ns::Ref<ns::URL>& url);

}  // namespace basalt
