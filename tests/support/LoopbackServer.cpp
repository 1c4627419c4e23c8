// Loopback servers and ports.
#include "support/LoopbackServer.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_support {

namespace {

// A socket bound to a free loopback port, and the port.
int boundLoopbackSocket(int& port) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) throw std::runtime_error("no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(descriptor);
        throw std::runtime_error("cannot bind a loopback port");
    }
    port = ntohs(address.sin_port);
    return descriptor;
}

}  // namespace

namespace {

// Each kept-alive connection holds one of the server's threads while it
// waits for its next request, so there are plenty.
constexpr std::size_t kServerThreads = 64;

}  // namespace

LoopbackServer::LoopbackServer() {
    server_.set_keep_alive_max_count(1000000);
    // A connection left idle ends soon, so that stopping the server never
    // waits long for a client that keeps its connections.
    server_.set_keep_alive_timeout(1);
    // Answers go out at once, not held back to be joined with later writes.
    server_.set_tcp_nodelay(true);
    server_.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
}

LoopbackServer::~LoopbackServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

void LoopbackServer::serveCommonPages() {
    server_.Get("/text", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("hello", "text/plain");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("no such page", "text/plain");
    });
    server_.Get("/moved", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/text"); });
}

void LoopbackServer::start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind the loopback server");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int closedPort() {
    int port = -1;
    ::close(boundLoopbackSocket(port));
    return port;
}

SilentPort::SilentPort() {
    socket_ = boundLoopbackSocket(port_);
    if (::listen(socket_, 16) != 0) {
        ::close(socket_);
        throw std::runtime_error("cannot listen on a loopback port");
    }
}

SilentPort::~SilentPort() { ::close(socket_); }

}  // namespace testing_support
