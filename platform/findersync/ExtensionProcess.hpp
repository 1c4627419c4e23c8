// One run of an extension's process, seen from its host: started from the
// extension's bundle with the channel on its standard input and output (one
// local socket, so that writing to an extension that has died fails instead
// of raising SIGPIPE in the host), its messages read as they come, its end
// told in words. Its standard error is the host's.
//
// Nothing here blocks: the host polls descriptor() (see pollEvents()) with
// whatever else it waits for, then calls transfer().
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/findersync/ChannelMessages.hpp"
#include "platform/findersync/LineReader.hpp"

namespace ns {
class Task;
}

namespace fi {

class ExtensionProcess {
public:
    // Starts the executable of the extension bundle at bundlePath. Fails,
    // saying why, when the bundle has no executable or it cannot be started.
    static ns::Result<std::unique_ptr<ExtensionProcess>> launch(const std::string& bundlePath);
    // A process still running is ended (SIGKILL) and collected.
    ~ExtensionProcess();
    ExtensionProcess(const ExtensionProcess&) = delete;
    ExtensionProcess& operator=(const ExtensionProcess&) = delete;

    int descriptor() const { return socket_; }
    // The poll events to wait for: reading, and writing while lines wait.
    short pollEvents() const;

    // Queues a message; it is written by transfer().
    void send(const channel::HostMessage& message);
    // Writes what it can of the queue and reads what has arrived.
    void transfer();
    // The messages read so far, in order; each line that could not be read
    // is reported on standard error and skipped.
    std::vector<channel::ExtensionMessage> takeMessages();
    // Whether the extension closed its end: it has ended, or is ending.
    bool ended() const { return ended_; }

    // No more requests: the extension finishes those in hand and ends.
    void closeChannel();
    void signal(int signal) const;
    // Waits for the process to end (ending it with SIGKILL when it closed
    // the channel but does not end within a few seconds) and tells how it
    // ended: "exited with status 1", "ended by signal 9 (Killed)".
    std::string waitForEnd();
    pid_t processIdentifier() const;

private:
    ExtensionProcess(std::shared_ptr<ns::Task> task, int socket);

    std::shared_ptr<ns::Task> task_;
    int socket_;
    LineReader reader_;
    std::string outgoing_;  // written up to sent_
    std::size_t sent_ = 0;
    std::vector<channel::ExtensionMessage> received_;
    bool ended_ = false;
    bool closing_ = false;
    std::optional<std::string> end_;
};

}  // namespace fi
