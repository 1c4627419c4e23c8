// Running the code-signing tool as a child process: no shell, one pipe for
// both output streams, the bundle's path as one argument whatever it holds.
#include "extension/CodesignProbe.hpp"

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/FileHandle.hpp"
#include "platform/foundation/Pipe.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/foundation/URL.hpp"

ProbeResult runCodesignProbe(const ns::Ref<ns::String>& tool, std::initializer_list<std::u16string_view> options,
                             const ns::Ref<ns::URL>& app) {
    auto task = ns::Task::task();
    auto pipe = ns::Pipe::pipe();
    task->setLaunchPath(tool);
    task->setStandardOutput(pipe);
    task->setStandardError(pipe);
    task->setCurrentDirectoryPath(app->URLByDeletingLastPathComponent()->path());

    auto arguments = ns::MutableArray::array();
    for (const auto option : options) arguments->addObject(ns::String::withUnits(option));
    arguments->addObject(app->path());
    task->setArguments(arguments);

    try {
        task->launch();
    } catch (const ns::Exception&) {
        return ProbeResult{};
    }
    const auto output = pipe->fileHandleForReading()->readDataToEndOfFile();
    task->waitUntilExit();
    return ProbeResult{true, ns::String::withUTF8(output->view())};
}
