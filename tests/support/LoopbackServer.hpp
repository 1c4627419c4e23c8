// HTTP servers on the loopback interface for tests and benchmarks of URL
// loading: a real server the test gives its routes, a port on which nothing
// listens, and one that takes connections and never answers.
#pragma once

#include <httplib.h>

#include <string>
#include <thread>

namespace testing_support {

class LoopbackServer {
public:
    LoopbackServer();
    // Stops the server and waits for its thread.
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Routes go here before start.
    httplib::Server& server() noexcept { return server_; }
    // The pages every URL-loading test reads: "/text" answers "hello",
    // "/missing" answers 404 with "no such page", "/moved" redirects to
    // "/text".
    void serveCommonPages();
    // Binds a free port on 127.0.0.1 and serves on a thread of its own.
    // Connections are kept alive for many requests.
    void start();

    int port() const noexcept { return port_; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string url(const std::string& path) const;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
};

// A loopback port on which nothing listens: bound once, then released.
int closedPort();

// A loopback port whose connections the kernel completes but nobody ever
// reads from or answers.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    int port() const noexcept { return port_; }

private:
    int socket_ = -1;
    int port_ = -1;
};

}  // namespace testing_support
