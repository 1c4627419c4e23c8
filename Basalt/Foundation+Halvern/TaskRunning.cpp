// The command runner over the platform's Task and Pipe: one pipe for both
// output streams, read to its end before the child is waited for, so that a
// child writing more than the pipe holds still runs to its end.
#include "Basalt/Foundation+Halvern/TaskRunning.hpp"

#include "Basalt/Basalt/Log.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/FileHandle.hpp"
#include "platform/foundation/Pipe.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Task.hpp"

namespace basalt {

namespace {

// Beyond this many units of arguments, spawning is likely to fail.
constexpr std::int64_t kArgumentSizeLimit = 200000;

// Each length counts as a signed 32-bit number, as the size check always has.
std::int64_t argumentSize(const ns::Ref<ns::Array>& arguments) {
    std::int64_t size = 0;
    for (const auto& argument : *arguments) {
        const auto text = ns::cast<ns::String>(argument);
        size += static_cast<std::int32_t>(text ? text->length() : 0);
    }
    return size;
}

ns::Ref<ns::Array> argumentsOf(const ns::Array& command) {
    const auto& members = command.objects();
    return ns::Array::withObjects(ns::Array::Storage(members.begin() + 1, members.end()));
}

}  // namespace

ns::Ref<ns::String> runAsTaskWithTerminationStatus(const ns::Ref<ns::Array>& command, std::int64_t* terminationStatus) {
    if (!command || command->isEmpty()) return nullptr;
    const auto task = ns::Task::task();
    const auto pipe = ns::Pipe::pipe();
    const auto output = pipe->fileHandleForReading();
    task->setLaunchPath(ns::cast<ns::String>(command->objectAtIndex(0)));
    task->setStandardOutput(pipe);
    task->setStandardError(pipe);
    task->setArguments(argumentsOf(*command));
    if (argumentSize(task->arguments()) > kArgumentSizeLimit)
        hv_log_level(3, "Error: task argument size approaching or above limit, spawn will fail");
    try {
        task->launch();
    } catch (const ns::Exception&) {
        return nullptr;
    }
    const auto bytes = output->readDataToEndOfFile();
    task->waitUntilExit();
    auto text = ns::String::withUTF8(bytes->view());
    if (terminationStatus) *terminationStatus = task->terminationStatus();
    return text;
}

ns::Ref<ns::String> runAsTask(const ns::Ref<ns::Array>& command) {
    return runAsTaskWithTerminationStatus(command, nullptr);
}

}  // namespace basalt
