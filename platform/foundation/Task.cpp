// Child processes over posix_spawn. glibc starts the child with vfork
// semantics and hands back the error of a failed exec from posix_spawn
// itself (having collected the failed child), so a program that cannot be
// started is known before launch returns and leaves no zombie behind.
#include "platform/foundation/Task.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/FileHandle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/Pipe.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

[[noreturn]] void raiseInvalid(std::string_view reason) { Exception::raise(NSInvalidArgumentException, reason); }

// The errors of exec that mean the program itself cannot be run.
bool isInaccessibleProgram(int error) {
    switch (error) {
        case ENOENT:
        case EACCES:
        case EPERM:
        case ENOEXEC:
        case ENOTDIR:
        case EISDIR:
        case ELOOP:
        case ENAMETOOLONG:
        case ETXTBSY: return true;
        default: return false;
    }
}

[[noreturn]] void raiseLaunchFailure(int error) {
    if (isInaccessibleProgram(error)) raiseInvalid("launch path not accessible");
    raiseInvalid(std::string("launch failed: ") + std::strerror(error));
}

void check(int result, const char* call) {
    if (result != 0) raiseInvalid(std::string(call) + ": " + std::strerror(result));
}

// What the child receives as one standard stream: the end of a Pipe that
// faces the child, or a FileHandle as it is.
enum class Direction { Input, Output };

Ref<FileHandle> childEnd(const Ref<Object>& stream, Direction direction) {
    if (const auto pipe = cast<Pipe>(stream))
        return direction == Direction::Input ? pipe->fileHandleForReading() : pipe->fileHandleForWriting();
    if (auto handle = cast<FileHandle>(stream)) return handle;
    raiseInvalid("standard streams must be a Pipe or a FileHandle");
}

// The file actions and attributes of one spawn, released with it.
class SpawnPlan {
public:
    SpawnPlan() {
        check(posix_spawn_file_actions_init(&actions_), "posix_spawn_file_actions_init");
        if (const int failure = posix_spawnattr_init(&attributes_); failure != 0) {
            posix_spawn_file_actions_destroy(&actions_);
            check(failure, "posix_spawnattr_init");
        }
    }
    ~SpawnPlan() {
        for (const int descriptor : temporaries_) ::close(descriptor);
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnPlan(const SpawnPlan&) = delete;
    SpawnPlan& operator=(const SpawnPlan&) = delete;

    // The child finds source at the descriptor target. A source among the
    // standard descriptors is first copied above them, so that one stream's
    // dup2 cannot overwrite the source of the next.
    void connect(int source, int target) {
        if (source < 0) raiseInvalid("a standard stream's file handle is closed");
        if (source <= STDERR_FILENO) {
            source = ::fcntl(source, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            if (source < 0) check(errno, "fcntl");
            temporaries_.push_back(source);
        }
        check(posix_spawn_file_actions_adddup2(&actions_, source, target), "posix_spawn_file_actions_adddup2");
    }

    void changeDirectory(const std::string& path) {
        check(posix_spawn_file_actions_addchdir_np(&actions_, path.c_str()), "posix_spawn_file_actions_addchdir_np");
    }

    // A clean slate for the child: a parent that ignores SIGPIPE or blocks
    // signals on this thread passes neither on.
    void resetSignals() {
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        check(posix_spawnattr_setsigmask(&attributes_, &none), "posix_spawnattr_setsigmask");
        check(posix_spawnattr_setsigdefault(&attributes_, &all), "posix_spawnattr_setsigdefault");
        check(posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF),
              "posix_spawnattr_setflags");
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
    std::vector<int> temporaries_;
};

// argv for the child: the program path, then each argument as one item.
std::vector<std::string> argumentVector(const std::string& program, const Ref<Array>& arguments) {
    std::vector<std::string> vector{program};
    if (!arguments) return vector;
    for (const auto& argument : *arguments) {
        auto representation = fileSystemRepresentation(cast<String>(argument));
        if (!representation) raiseInvalid("arguments must be texts without U+0000");
        vector.push_back(std::move(*representation));
    }
    return vector;
}

std::string workingDirectory(const Ref<String>& path) {
    const auto representation = fileSystemRepresentation(path);
    struct stat status;
    if (!representation || ::stat(representation->c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        raiseInvalid("working directory doesn't exist.");
    return *representation;
}

int terminationStatusOf(const siginfo_t& info) {
    return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

TaskTerminationReason terminationReasonOf(const siginfo_t& info) {
    return info.si_code == CLD_EXITED ? TaskTerminationReason::Exit : TaskTerminationReason::UncaughtSignal;
}

// Waits for the child to end and collects it, retrying interrupted waits.
// Answers false when the system has no such child to wait for.
bool collect(pid_t pid, siginfo_t& info) {
    for (;;) {
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

Ref<Task> Task::task() { return std::make_shared<Task>(); }

Task::~Task() {
    if (pid_ == 0 || exited_) return;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG) != 0 || info.si_pid != 0) return;
    try {
        std::thread([pid = pid_] {
            siginfo_t ignored{};
            collect(pid, ignored);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child stays a zombie until this process ends.
    }
}

void Task::launch() {
    if (pid_ != 0) raiseInvalid("task already launched");
    if (!launchPath_) raiseInvalid("must provide launch path");
    const auto program = fileSystemRepresentation(launchPath_);
    if (!program) raiseInvalid("launch path not accessible");
    const std::vector<std::string> argumentTexts = argumentVector(*program, arguments_);
    std::vector<char*> argv;
    for (const auto& text : argumentTexts) argv.push_back(const_cast<char*>(text.c_str()));
    argv.push_back(nullptr);

    SpawnPlan plan;
    plan.resetSignals();
    if (standardInput_) plan.connect(childEnd(standardInput_, Direction::Input)->fileDescriptor(), STDIN_FILENO);
    if (standardOutput_) plan.connect(childEnd(standardOutput_, Direction::Output)->fileDescriptor(), STDOUT_FILENO);
    if (standardError_) plan.connect(childEnd(standardError_, Direction::Output)->fileDescriptor(), STDERR_FILENO);
    if (currentDirectoryPath_) plan.changeDirectory(workingDirectory(currentDirectoryPath_));

    pid_t child = 0;
    const int failure =
        ::posix_spawn(&child, program->c_str(), plan.actions(), plan.attributes(), argv.data(), environ);
    if (failure != 0) raiseLaunchFailure(failure);
    pid_ = child;

    // The child holds its own copies now. The parent's copy of a pipe end
    // that faces the child would keep the pipe open past the child's exit.
    for (const auto& [stream, direction] :
         {std::pair{standardInput_, Direction::Input}, std::pair{standardOutput_, Direction::Output},
          std::pair{standardError_, Direction::Output}})
        if (isKind<Pipe>(stream)) childEnd(stream, direction)->closeFile();
}

void Task::waitUntilExit() {
    if (pid_ == 0) raiseInvalid("task not launched");
    if (exited_) return;
    siginfo_t info{};
    if (collect(pid_, info)) {
        status_ = terminationStatusOf(info);
        reason_ = terminationReasonOf(info);
    } else {
        status_ = -1;
    }
    exited_ = true;
}

bool Task::isRunning() const {
    if (pid_ == 0 || exited_) return false;
    siginfo_t info{};
    // WNOWAIT looks without collecting, so the status stays for waitUntilExit.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    return info.si_pid == 0;
}

int Task::terminationStatus() const {
    if (pid_ == 0) raiseInvalid("task not launched");
    if (exited_) return status_;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return -1;
    if (info.si_pid == 0) raiseInvalid("task still running");
    return terminationStatusOf(info);
}

TaskTerminationReason Task::terminationReason() const {
    if (pid_ == 0) raiseInvalid("task not launched");
    if (exited_) return reason_;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return TaskTerminationReason::Exit;
    if (info.si_pid == 0) raiseInvalid("task still running");
    return terminationReasonOf(info);
}

std::string_view Task::className() const { return "NSTask"; }

}  // namespace ns
