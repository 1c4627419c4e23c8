// Running the code-signing tool as a child process: no shell, one pipe for
// both output streams, the bundle's path as one argument whatever it holds.
#include "extension/CodesignProbe.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/FileHandle.hpp"
#include "platform/foundation/Pipe.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/foundation/URL.hpp"

namespace pelloray {

namespace {

// Drops the bytes of a UTF-8 sequence that the limit cut short, so that
// keeping only the start of the output leaves no piece of a character.
void dropCutSequence(std::string& bytes) {
    std::size_t start = bytes.size();
    for (int back = 0; back < 4 && start > 0; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[--start]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (bytes.size() - start < length) bytes.resize(start);
        return;
    }
}

// Everything the descriptor yields to end of file; the first limit bytes
// are kept, the rest read and dropped.
std::string readKeepingAtMost(int descriptor, std::size_t limit) {
    std::string kept;
    char chunk[64 * 1024];
    bool cut = false;
    for (;;) {
        const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        const auto room = limit - kept.size();
        const auto taken = std::min(room, static_cast<std::size_t>(count));
        kept.append(chunk, taken);
        cut = cut || taken < static_cast<std::size_t>(count);
    }
    if (cut) dropCutSequence(kept);
    return kept;
}

}  // namespace

ProbeResult runCodesignProbe(const ns::Ref<ns::String>& tool, std::initializer_list<std::u16string_view> options,
                             const ns::Ref<ns::URL>& app) {
    auto arguments = ns::MutableArray::array();
    for (const auto option : options) arguments->addObject(ns::String::withUnits(option));
    arguments->addObject(app->path());

    const auto task = ns::Task::task();
    ns::Ref<ns::Pipe> pipe;
    try {
        // Making the pipe is a launch step too: without descriptors to
        // spare, the tool cannot be started.
        pipe = ns::Pipe::pipe();
        task->setLaunchPath(tool);
        task->setStandardOutput(pipe);
        task->setStandardError(pipe);
        task->setCurrentDirectoryPath(app->URLByDeletingLastPathComponent()->path());
        task->setArguments(arguments);
        task->launch();
    } catch (const ns::Exception&) {
        return {ProbeResult::Outcome::CannotStart, nullptr};
    }
    const auto& reading = pipe->fileHandleForReading();
    const auto output = readKeepingAtMost(reading->fileDescriptor(), kMaximumProbeOutputBytes);
    // Closed before the wait: should reading have stopped early, the tool
    // then ends at its next write instead of waiting for a reader forever.
    reading->closeFile();
    task->waitUntilExit();
    if (task->terminationReason() == ns::TaskTerminationReason::UncaughtSignal)
        return {ProbeResult::Outcome::Interrupted, nullptr};
    return {ProbeResult::Outcome::Finished, ns::String::withFileSystemRepresentation(output)};
}

}  // namespace pelloray
