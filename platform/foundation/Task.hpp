// Child processes started with posix_spawn, without a shell: a program path,
// an argument vector, a working directory, and standard output and error
// connected to pipes or file handles.
//
// Tasks on different threads are independent; one Task is driven from one
// thread at a time. The child starts with the parent's environment, no
// blocked signals and every signal at its default action.
#pragma once

#include <sys/types.h>

#include "platform/foundation/Object.hpp"

namespace ns {

class Array;
class FileHandle;
class Pipe;

// How a child ended, under the platform's names and values.
enum class TaskTerminationReason { Exit = 1, UncaughtSignal = 2 };

class Task final : public Object {
public:
    static Ref<Task> task();
    // A child still running then is collected in the background, so that it
    // never lingers as a zombie.
    ~Task() override;

    void setLaunchPath(Ref<String> path) { launchPath_ = std::move(path); }
    const Ref<String>& launchPath() const noexcept { return launchPath_; }
    // A list of texts, passed as separate arguments after the program path.
    void setArguments(Ref<Array> arguments) { arguments_ = std::move(arguments); }
    const Ref<Array>& arguments() const noexcept { return arguments_; }
    void setCurrentDirectoryPath(Ref<String> path) { currentDirectoryPath_ = std::move(path); }
    const Ref<String>& currentDirectoryPath() const noexcept { return currentDirectoryPath_; }
    // A Pipe (its writing end goes to the child) or a FileHandle. Standard
    // input, and any stream left unset, is inherited.
    void setStandardOutput(Ref<Object> destination) { standardOutput_ = std::move(destination); }
    void setStandardError(Ref<Object> destination) { standardError_ = std::move(destination); }
    void setStandardInput(Ref<Object> source) { standardInput_ = std::move(source); }

    // Starts the child. Raises NSInvalidArgumentException ("launch path not
    // accessible") when the program cannot be started, and
    // NSInvalidArgumentException when the task was launched before, the
    // working directory is no folder, or an argument is no text. The
    // parent's copies of the pipes' writing ends are closed, so reading the
    // output sees end of file once the child is done.
    void launch();
    // Retries interrupted waits. Raises NSInvalidArgumentException before
    // launch.
    void waitUntilExit();
    bool isRunning() const;
    // The exit status, or 128 + the signal for a child ended by a signal;
    // -1 when the system kept no status (the process lets children go
    // unwaited). Raises NSInvalidArgumentException before launch and while
    // the child runs.
    int terminationStatus() const;
    // Whether the child exited or a signal ended it; Exit when the system
    // kept no status. Raises as terminationStatus does.
    TaskTerminationReason terminationReason() const;
    pid_t processIdentifier() const noexcept { return pid_; }

    std::string_view className() const override;

private:
    Ref<String> launchPath_;
    Ref<Array> arguments_;
    Ref<String> currentDirectoryPath_;
    Ref<Object> standardInput_;
    Ref<Object> standardOutput_;
    Ref<Object> standardError_;
    pid_t pid_ = 0;
    bool exited_ = false;
    int status_ = 0;
    TaskTerminationReason reason_ = TaskTerminationReason::Exit;
};

}  // namespace ns
