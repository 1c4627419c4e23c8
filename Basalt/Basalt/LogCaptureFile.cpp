// The capture file: trimmed once when capture is switched on, then one
// appended line per message.
//
// Each line is appended whole, under a lock, on a descriptor opened for
// appending: lines of threads never interleave, and lines of another
// process capturing into the same file never overwrite ours. A line with no
// UTF-8 form is left out, and the report of it, which comes back through
// hv_log_level, stays out of the file too.
#include <fcntl.h>

#include <mutex>

#include "Basalt/Basalt/Library.hpp"
#include "Basalt/Basalt/Log.hpp"
#include "Basalt/Foundation+Halvern/DateFormatting.hpp"
#include "Basalt/Foundation+Halvern/FileAttributes.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/FileHandle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/ProcessInfo.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace basalt {

namespace {

struct CaptureFile {
    std::mutex mutex;
    ns::Ref<ns::FileHandle> logfileHandle;
};

// Never destroyed: threads may log while the process exits.
CaptureFile& captureFile() {
    static auto* file = new CaptureFile;
    return *file;
}

// Set while this thread reports a line that could not be written.
thread_local bool reportingUnwrittenLine = false;

// Keeps the last maximum bytes of the file at url, moved to its start.
// Failures leave the file as it is.
void trim(const ns::Ref<ns::URL>& url, std::uint64_t maximum) {
    const std::uint64_t size = fileSize(url->path());
    if (size <= maximum) return;
    const auto handle = ns::FileHandle::fileHandleForUpdatingURL(url);
    if (!handle) return;
    try {
        handle->seekToFileOffset(size - maximum);
        const auto kept = handle->readDataToEndOfFile();
        handle->seekToFileOffset(0);
        handle->writeData(kept);
        handle->truncateFileAtOffset(maximum);
        handle->synchronizeFile();
    } catch (const ns::Exception&) {}
    handle->closeFile();
}

ns::Ref<ns::FileHandle> openForAppending(const ns::Ref<ns::URL>& url) {
    const auto path = ns::fileSystemRepresentation(url->path());
    const int descriptor = path ? ::open(path->c_str(), O_RDWR | O_APPEND | O_CLOEXEC) : -1;
    return descriptor >= 0 ? std::make_shared<ns::FileHandle>(descriptor) : nullptr;
}

ns::Ref<ns::String> lineFor(std::int32_t level, const ns::Ref<ns::String>& message) {
    const auto day = stringUsingFormat(ns::Date::date(), ns::String::withUnits(u"MMM dd"));
    const auto time =
        stringUsingDateStyle(ns::Date::date(), ns::DateFormatterStyle::NoStyle, ns::DateFormatterStyle::ShortStyle);
    return makeString("%@ %@  %@[%i] <%@>: %@\n", day, time, hv ? hv->appName() : nullptr,
                      ns::ProcessInfo::processInfo()->processIdentifier(),
                      ns::String::withUTF8(kLogLevels[static_cast<std::size_t>(level)].name), message);
}

}  // namespace

void hv_log_enablecapturetofile(const ns::Ref<ns::URL>& url, std::uint64_t maximumSize) {
    auto& capture = captureFile();
    {
        const std::lock_guard lock(capture.mutex);
        NS_ASSERT_TEXT(!capture.logfileHandle, "!logfileHandle", "hv_log_enablecapturetofile", kBasaltGroup);
    }
    if (!fileExists(url))
        ns::Data::data()->writeToURL(url, true);
    else if (maximumSize != 0)
        trim(url, maximumSize);
    auto handle = openForAppending(url);
    if (!handle) {
        hv_log_level(3, "could not open file %@ for log file usage", url->path());
        return;
    }
    const std::lock_guard lock(capture.mutex);
    capture.logfileHandle = std::move(handle);
}

void _hv_log_tologfile(std::int32_t level, const ns::Ref<ns::String>& message) {
    auto& capture = captureFile();
    if (reportingUnwrittenLine) return;
    {
        const std::lock_guard lock(capture.mutex);
        if (!capture.logfileHandle) return;
    }
    NS_ASSERT(level < 8, "_hv_log_tologfile", kBasaltGroup);
    const auto line = lineFor(level, message);
    if (!line->canBeConvertedToUTF8()) {
        reportingUnwrittenLine = true;
        hv_log_level(3, "could not open create data from string %@ for log", line);
        reportingUnwrittenLine = false;
        return;
    }
    const auto bytes = ns::Data::withString(line->UTF8String());
    const std::lock_guard lock(capture.mutex);
    try {
        capture.logfileHandle->writeData(bytes);
    } catch (const ns::Exception&) {
        // A full disk, say: the line is lost, and the program goes on.
    }
}

}  // namespace basalt
