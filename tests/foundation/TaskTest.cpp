// Child processes: output through one pipe for both streams, arguments and
// working directory as given, exit status, launch failures, interrupted
// waits, and many children at once without stray descriptors.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/FileHandle.hpp"
#include "platform/foundation/Pipe.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Task.hpp"
#include "support/TemporaryFolder.hpp"

using namespace ns;

namespace {

Ref<String> text(const std::string& utf8Text) { return String::withUTF8(utf8Text); }
Ref<String> text(const std::filesystem::path& path) { return String::withUTF8(path.string()); }

Ref<Array> texts(const std::vector<std::string>& items) {
    auto array = MutableArray::array();
    for (const auto& item : items) array->addObject(text(item));
    return array;
}

struct ChildRun {
    std::string output;
    int status = 0;
    TaskTerminationReason reason = TaskTerminationReason::Exit;
};

// Runs a task the way the signature probes do: one pipe for both streams,
// read to end of file, then wait.
ChildRun runWithOnePipe(const Ref<Task>& task) {
    const auto pipe = Pipe::pipe();
    task->setStandardOutput(pipe);
    task->setStandardError(pipe);
    task->launch();
    const auto data = pipe->fileHandleForReading()->readDataToEndOfFile();
    task->waitUntilExit();
    return {std::string(data->view()), task->terminationStatus(), task->terminationReason()};
}

// A temporary folder, its name with a space and non-ASCII letters, where the
// tests write the shell scripts they run as children.
class TaskTest : public testing::Test {
protected:
    std::filesystem::path writeScript(const std::string& name, const std::string& body,
                                      std::filesystem::perms permissions = std::filesystem::perms::owner_all) {
        auto path = folder_ / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(path, permissions);
        return path;
    }

    ChildRun runScript(const std::string& body, const std::vector<std::string>& arguments = {}) {
        const auto task = Task::task();
        task->setLaunchPath(text(writeScript("child", body)));
        task->setArguments(texts(arguments));
        return runWithOnePipe(task);
    }

    const testing_support::TemporaryFolder folder_{"task test \xc3\xbc-"};
};

TEST_F(TaskTest, BothStreamsArriveWholeThroughOnePipe) {
    struct Case {
        const char* name;
        std::string body;
        std::string output;
    };
    const Case cases[] = {
        {"standard output", "printf out", "out"},
        {"standard error only", "printf err >&2", "err"},
        {"interleaved in writing order", "printf 1; printf 2 >&2; printf 3; printf 4 >&2", "1234"},
        {"nothing", ":", ""},
        {"more than a pipe holds, on standard output", "head -c 300000 /dev/zero | tr '\\0' o",
         std::string(300000, 'o')},
        {"more than a pipe holds, on standard error", "head -c 200000 /dev/zero | tr '\\0' e >&2",
         std::string(200000, 'e')},
    };
    for (const auto& c : cases) EXPECT_EQ(runScript(c.body).output, c.output) << c.name;
}

TEST_F(TaskTest, ExitStatusIsTheChildsOrOneHundredTwentyEightPlusItsSignal) {
    constexpr auto kExit = TaskTerminationReason::Exit;
    constexpr auto kSignal = TaskTerminationReason::UncaughtSignal;
    struct Case {
        const char* body;
        int status;
        TaskTerminationReason reason;
    };
    const Case cases[] = {{"exit 0", 0, kExit},
                          {"exit 3", 3, kExit},
                          {"exit 255", 255, kExit},
                          {"exit 137", 128 + SIGKILL, kExit},
                          {"kill -TERM $$", 128 + SIGTERM, kSignal},
                          {"kill -KILL $$", 128 + SIGKILL, kSignal}};
    for (const auto& c : cases) {
        const auto run = runScript(c.body);
        EXPECT_EQ(run.status, c.status) << c.body;
        EXPECT_EQ(run.reason, c.reason) << c.body;
    }
}

TEST_F(TaskTest, EachArgumentArrivesUnchangedAsOneItem) {
    const std::vector<std::string> arguments = {"/Applications/My App.app",
                                                "\xc3\xbcnic\xc3\xb6\x64\x65 \xe2\x9c\x93",  // "ünicöde ✓"
                                                "*",
                                                "'single' \"double\"",
                                                "",
                                                "$HOME",
                                                "-n",
                                                "a\\nb",
                                                " leading and trailing "};
    std::string expected;
    for (const auto& argument : arguments) expected += argument + '\n' + '\x1f';
    EXPECT_EQ(runScript("for a in \"$@\"; do printf '%s\\n\\037' \"$a\"; done", arguments).output, expected);
}

TEST_F(TaskTest, WorkingDirectoryIsHonoured) {
    std::filesystem::create_directory(folder_ / "w\xc3\xb6rk dir");
    const auto task = Task::task();
    task->setLaunchPath(text(writeScript("child", "pwd -P")));
    task->setCurrentDirectoryPath(text(folder_ / "w\xc3\xb6rk dir"));
    EXPECT_EQ(runWithOnePipe(task).output, std::filesystem::canonical(folder_ / "w\xc3\xb6rk dir").string() + "\n");

    const auto elsewhere = Task::task();
    elsewhere->setLaunchPath(text(writeScript("child", "pwd -P")));
    elsewhere->setCurrentDirectoryPath(text(folder_ / "missing"));
    EXPECT_THROW(elsewhere->launch(), Exception);
}

TEST_F(TaskTest, StreamsCanGoToSeparatePipesAndFiles) {
    const auto input = Pipe::pipe(), errors = Pipe::pipe();
    std::ofstream(folder_ / "out.txt").flush();
    const auto outputFile = FileHandle::fileHandleForWritingAtPath(text(folder_ / "out.txt"));
    ASSERT_TRUE(outputFile);
    const auto task = Task::task();
    task->setLaunchPath(text(writeScript("child", "read line; printf 'out:%s' \"$line\"; printf err >&2")));
    task->setStandardInput(input);
    task->setStandardOutput(outputFile);
    task->setStandardError(errors);
    task->launch();
    input->fileHandleForWriting()->writeData(Data::withString("hello\n"));
    input->fileHandleForWriting()->closeFile();
    EXPECT_EQ(errors->fileHandleForReading()->readDataToEndOfFile()->view(), "err");
    task->waitUntilExit();
    std::ifstream file(folder_ / "out.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "out:hello");
}

TEST_F(TaskTest, AProgramThatCannotStartRaisesAndLeavesNoChild) {
    std::filesystem::create_directory(folder_ / "folder");
    std::ofstream(folder_ / "garbage") << "\x01\x02\x03 no program";
    std::filesystem::permissions(folder_ / "garbage", std::filesystem::perms::owner_all);
    const std::filesystem::path cases[] = {
        folder_ / "missing",
        writeScript("not executable", "exit 0",
                    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write),
        folder_ / "folder",
        folder_ / "garbage",
    };
    for (const auto& path : cases) {
        const auto task = Task::task();
        task->setLaunchPath(text(path));
        task->setStandardOutput(Pipe::pipe());
        try {
            task->launch();
            ADD_FAILURE() << "launched " << path;
        } catch (const Exception& exception) {
            EXPECT_EQ(utf8(exception.name()), "NSInvalidArgumentException") << path;
            EXPECT_EQ(utf8(exception.reason()), "launch path not accessible") << path;
        }
        EXPECT_EQ(task->processIdentifier(), 0) << path;
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << path;
        EXPECT_EQ(errno, ECHILD) << path;
    }
}

TEST_F(TaskTest, RunningStateAndStatusFollowTheChild) {
    const auto task = Task::task();
    EXPECT_FALSE(task->isRunning());
    EXPECT_THROW(task->terminationStatus(), Exception);
    EXPECT_THROW(task->waitUntilExit(), Exception);

    const auto input = Pipe::pipe();
    task->setLaunchPath(text(writeScript("child", "read line; exit 9")));
    task->setStandardInput(input);
    task->launch();
    EXPECT_TRUE(task->isRunning());
    EXPECT_THROW(task->terminationStatus(), Exception);
    EXPECT_THROW(task->launch(), Exception);
    input->fileHandleForWriting()->closeFile();
    task->waitUntilExit();
    EXPECT_FALSE(task->isRunning());
    EXPECT_EQ(task->terminationStatus(), 9);
}

// SIGUSR1 with a handler that does nothing and no SA_RESTART, so that a
// blocked call it arrives in fails with EINTR; the old action comes back
// at the end of the scope.
class InterruptingSignal {
public:
    InterruptingSignal() {
        struct sigaction interrupting = {};
        interrupting.sa_handler = [](int) {};
        sigemptyset(&interrupting.sa_mask);
        ::sigaction(SIGUSR1, &interrupting, &previous_);
    }
    ~InterruptingSignal() { ::sigaction(SIGUSR1, &previous_, nullptr); }
    InterruptingSignal(const InterruptingSignal&) = delete;
    InterruptingSignal& operator=(const InterruptingSignal&) = delete;

    static void interruptRepeatedly(pthread_t thread) {
        for (int i = 0; i < 25; ++i) {
            ::pthread_kill(thread, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    struct sigaction previous_ = {};
};

// Signals that interrupt the reading and the waiting thread must not end
// either early: the child first waits for a line, then closes its output and
// waits for the end of its input before it exits.
TEST_F(TaskTest, InterruptedReadsAndWaitsAreRetried) {
    const InterruptingSignal interrupting;
    const auto input = Pipe::pipe(), output = Pipe::pipe();
    const auto task = Task::task();
    task->setLaunchPath(
        text(writeScript("child", "read line; printf '%s' \"$line\"; exec >&- 2>&-; read more; exit 7")));
    task->setStandardInput(input);
    task->setStandardOutput(output);
    task->setStandardError(output);
    task->launch();

    const std::jthread interrupter([&input, reader = ::pthread_self()] {
        InterruptingSignal::interruptRepeatedly(reader);  // while the reader waits for the first byte
        input->fileHandleForWriting()->writeData(Data::withString("line\n"));
        InterruptingSignal::interruptRepeatedly(reader);  // while it waits for the exit, output at its end
        input->fileHandleForWriting()->closeFile();
    });
    EXPECT_EQ(output->fileHandleForReading()->readDataToEndOfFile()->view(), "line");
    task->waitUntilExit();
    EXPECT_EQ(task->terminationStatus(), 7);
}

std::set<int> descriptorsInheritedFromThisProcess() {
    std::set<int> descriptors = {STDOUT_FILENO, STDERR_FILENO};
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int descriptor = std::stoi(entry.path().filename().string());
        const int flags = ::fcntl(descriptor, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) descriptors.insert(descriptor);
    }
    return descriptors;
}

// Each child lists its open descriptors: besides what it inherits on purpose
// it may hold exactly one, the listing's own. A pipe or file opened at the
// same moment on another thread must never show up.
TEST_F(TaskTest, ConcurrentTasksKeepToTheirOwnPipesAndInheritNoStrayDescriptors) {
    constexpr int kThreads = 32;
    const std::set<int> inherited = descriptorsInheritedFromThisProcess();
    std::vector<ChildRun> runs(kThreads);
    std::vector<std::set<int>> strays(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            const auto openMeanwhile = FileHandle::fileHandleForReadingAtPath(u"/dev/null"_s);
            const auto task = Task::task();
            task->setLaunchPath(u"/bin/sh"_s);
            task->setArguments(
                texts({"-c", "printf '%s\\n' \"$1\"; exec /bin/ls /proc/self/fd", "sh", "child " + std::to_string(i)}));
            runs[i] = runWithOnePipe(task);
            std::istringstream lines(runs[i].output);
            std::string line;
            std::getline(lines, line);
            while (std::getline(lines, line))
                if (!inherited.contains(std::stoi(line))) strays[i].insert(std::stoi(line));
        });
    }
    for (auto& thread : threads) thread.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(runs[i].status, 0) << i;
        EXPECT_TRUE(runs[i].output.starts_with("child " + std::to_string(i) + "\n")) << runs[i].output;
        EXPECT_EQ(strays[i].size(), 1u) << runs[i].output;
    }
}

}  // namespace
