// Starting an extension's process and moving its messages.
#include "platform/findersync/ExtensionProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/FileHandle.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Task.hpp"

namespace fi {

namespace {

using namespace std::chrono_literals;

// How long an extension that closed the channel may take to end.
constexpr auto kEndingGrace = 3s;

std::string endOf(const ns::Task& task) {
    const int status = task.terminationStatus();
    if (task.terminationReason() == ns::TaskTerminationReason::UncaughtSignal) {
        const int signal = status - 128;
        return "ended by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
    }
    return "exited with status " + std::to_string(status);
}

}  // namespace

ns::Result<std::unique_ptr<ExtensionProcess>> ExtensionProcess::launch(const std::string& bundlePath) {
    const auto bundle = ns::Bundle::bundleWithPath(ns::String::withFileSystemRepresentation(bundlePath));
    const auto executable = bundle ? bundle->executablePath() : nullptr;
    if (!executable) return ns::fail(bundlePath + " is not an extension bundle with an executable");

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return ns::fail(std::string("no channel to the extension: ") + std::strerror(errno));
    const auto extensionEnd = std::make_shared<ns::FileHandle>(ends[1]);
    auto task = ns::Task::task();
    task->setLaunchPath(executable);
    task->setStandardInput(extensionEnd);
    task->setStandardOutput(extensionEnd);
    try {
        task->launch();
    } catch (const ns::Exception& exception) {
        ::close(ends[0]);
        return ns::fail(ns::utf8(executable) + " cannot be started: " + ns::utf8(exception.reason()));
    }
    extensionEnd->closeFile();
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<ExtensionProcess>(new ExtensionProcess(std::move(task), ends[0]));
}

ExtensionProcess::ExtensionProcess(std::shared_ptr<ns::Task> task, int socket)
    : task_(std::move(task)), socket_(socket), reader_(socket) {}

ExtensionProcess::~ExtensionProcess() {
    if (!end_ && task_->isRunning()) signal(SIGKILL);
    if (!end_) task_->waitUntilExit();
    ::close(socket_);
}

short ExtensionProcess::pollEvents() const {
    if (ended_) return 0;
    return static_cast<short>(POLLIN | (outgoing_.empty() ? 0 : POLLOUT));
}

void ExtensionProcess::send(const channel::HostMessage& message) {
    if (closing_ || ended_) return;
    // The host's messages hold URLs, numbers and plain names only, all of
    // which have a UTF-8 form.
    if (const auto line = channel::encode(message)) outgoing_ += *line;
}

void ExtensionProcess::transfer() {
    while (sent_ < outgoing_.size() && !ended_) {
        const ssize_t count =
            ::send(socket_, outgoing_.data() + sent_, outgoing_.size() - sent_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0) {
            if (errno == EINTR) continue;
            // The extension is gone when it refuses a write; reading tells.
            if (errno != EAGAIN && errno != EWOULDBLOCK) sent_ = outgoing_.size();
            break;
        }
        sent_ += static_cast<std::size_t>(count);
    }
    if (sent_ == outgoing_.size()) {
        outgoing_.clear();
        sent_ = 0;
    }
    if (closing_ && outgoing_.empty()) ::shutdown(socket_, SHUT_WR);

    while (!ended_) {
        const auto fill = reader_.fill();
        while (const auto line = reader_.nextLine()) {
            auto message = line->tooLong ? ns::Result<channel::ExtensionMessage>(ns::fail("the line is too long"))
                                         : channel::decodeExtensionMessage(line->text);
            if (message)
                received_.push_back(std::move(*message));
            else
                std::fprintf(stderr, "extension channel: a line was skipped: %s\n", message.reason().c_str());
        }
        if (fill == LineReader::Fill::WouldBlock) break;
        if (fill != LineReader::Fill::Read) ended_ = true;
    }
}

std::vector<channel::ExtensionMessage> ExtensionProcess::takeMessages() {
    std::vector<channel::ExtensionMessage> messages;
    messages.swap(received_);
    return messages;
}

void ExtensionProcess::closeChannel() {
    closing_ = true;
    // What is queued goes out first.
    if (outgoing_.empty()) ::shutdown(socket_, SHUT_WR);
}

void ExtensionProcess::signal(int signal) const {
    if (!end_) ::kill(task_->processIdentifier(), signal);
}

std::string ExtensionProcess::waitForEnd() {
    if (end_) return *end_;
    const auto limit = std::chrono::steady_clock::now() + kEndingGrace;
    while (task_->isRunning() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(2ms);
    if (task_->isRunning()) signal(SIGKILL);
    task_->waitUntilExit();
    end_ = endOf(*task_);
    return *end_;
}

pid_t ExtensionProcess::processIdentifier() const { return task_->processIdentifier(); }

}  // namespace fi
