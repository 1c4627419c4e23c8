// Whole-file contents over the platform's byte-data reads and atomic writes.
// The path may come from anywhere, so only a regular file is read: a FIFO
// would block the caller and a device could never end.
#include "Basalt/Foundation+Halvern/FileContents.hpp"

#include "Basalt/Foundation+Halvern/Download.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace basalt {

ns::Ref<ns::Data> contents(const ns::Ref<ns::String>& path) {
    return path ? ns::Data::dataWithContentsOfFile(path, ns::FileReading::RegularFileOnly) : nullptr;
}

void setContents(const ns::Ref<ns::String>& path, const ns::Ref<ns::Data>& data) {
    if (path && data) data->writeToFile(path, true);
}

ns::Ref<ns::Data> contents(const ns::Ref<ns::URL>& url) { return download(url); }

void setContents(const ns::Ref<ns::URL>& url, const ns::Ref<ns::Data>& data) {
    if (url && data) data->writeToURL(url, true);
}

}  // namespace basalt
