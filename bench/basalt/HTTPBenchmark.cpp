// 10,000 blocking GETs of a small body over one kept-alive loopback
// connection: performBlockingGET through the shared URL session, against the
// yardstick of the same requests made with one libcurl easy handle on the
// calling thread, which keeps its connection alive too. Both report how many
// connections the server saw. The difference is the session's two threads:
// the hand-over to the transfer thread and back through the completion.
#include <mutex>
#include <set>
#include <string>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "support/LoopbackServer.hpp"

namespace {

constexpr int kRequests = 10000;

// The server, and the client ports it saw since the last look.
class Server {
public:
    Server() {
        loopback_.server().Get("/ping", [this](const httplib::Request& request, httplib::Response& response) {
            {
                const std::lock_guard lock(mutex_);
                ports_.insert(request.remote_port);
            }
            // Not a type the server compresses: the time is the round trip's.
            response.set_content("pong", "application/octet-stream");
        });
        loopback_.start();
    }
    std::string url() const { return loopback_.url("/ping"); }
    std::size_t takeConnectionCount() {
        const std::lock_guard lock(mutex_);
        return std::exchange(ports_, {}).size();
    }

private:
    testing_support::LoopbackServer loopback_;
    std::mutex mutex_;
    std::set<int> ports_;
};

Server& server() {
    static Server instance;
    return instance;
}

void performBlockingGET(benchmark::State& state) {
    const auto url = ns::URL::URLWithString(ns::String::withUTF8(server().url()));
    server().takeConnectionCount();
    for (auto _ : state) {
        const auto body = basalt::performBlockingGET(url);
        if (!body || body->length() != 4) state.SkipWithError("no pong");
    }
    state.counters["connections"] = static_cast<double>(server().takeConnectionCount());
}
BENCHMARK(performBlockingGET)->Iterations(kRequests)->Unit(benchmark::kMicrosecond);

std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

void curlEasy(benchmark::State& state) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* handle = curl_easy_init();
    const std::string address = server().url();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");  // the session's request, header for header
    server().takeConnectionCount();
    for (auto _ : state)
        if (curl_easy_perform(handle) != CURLE_OK) state.SkipWithError("no pong");
    state.counters["connections"] = static_cast<double>(server().takeConnectionCount());
    curl_easy_cleanup(handle);
}
BENCHMARK(curlEasy)->Iterations(kRequests)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
