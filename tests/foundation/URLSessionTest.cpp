// URL sessions against loopback servers started by the tests: what the
// completion receives and where it runs, requests with methods, header
// fields and bodies, redirects, the failures and their errors, the two
// limits, kept-alive connections, and completions one at a time.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/HTTPURLResponse.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLError.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/foundation/URLSession.hpp"
#include "support/LoopbackServer.hpp"
#include "support/TemporaryFolder.hpp"

using namespace ns;
using namespace std::chrono_literals;
using testing_support::LoopbackServer;

namespace {

struct Delivered {
    Ref<Data> body;
    Ref<HTTPURLResponse> response;
    Ref<Error> error;
    std::thread::id thread;
};

// Collects what completions receive, and waits (boundedly) for them.
class Deliveries {
public:
    URLSessionCompletion completion() {
        return [this](const Ref<Data>& body, const Ref<HTTPURLResponse>& response, const Ref<Error>& error) {
            const std::lock_guard lock(mutex_);
            delivered_.push_back({body, response, error, std::this_thread::get_id()});
            arrived_.notify_all();
        };
    }
    // The first count deliveries; fails the test when they do not come.
    std::vector<Delivered> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(arrived_.wait_for(lock, 30s, [&] { return delivered_.size() >= count; }));
        return delivered_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Delivered> delivered_;
};

Ref<URL> url(const std::string& text) { return URL::URLWithString(String::withUTF8(text)); }

std::string text(const Ref<Data>& data) { return data ? std::string(data->view()) : "(absent)"; }

Delivered fetch(const Ref<URLSession>& session, const Ref<URL>& address) {
    Deliveries deliveries;
    session->dataTaskWithURL(address, deliveries.completion())->resume();
    return deliveries.waitFor(1).at(0);
}

Delivered send(const Ref<URLSession>& session, const Ref<URLRequest>& request) {
    Deliveries deliveries;
    session->dataTaskWithRequest(request, deliveries.completion())->resume();
    return deliveries.waitFor(1).at(0);
}

long errorCode(const Delivered& delivered) { return delivered.error ? delivered.error->code() : 0; }

class URLSessionTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        loopback = std::make_unique<LoopbackServer>();
        auto& server = loopback->server();
        loopback->serveCommonPages();
        server.Get("/peer", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(std::to_string(request.remote_port), "text/plain");
        });
        server.Get("/big", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(5000, 'b'), "application/octet-stream");
        });
        server.Get("/big-chunked", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
                const std::string piece(500, 'c');
                for (int i = 0; i < 10; ++i) sink.write(piece.data(), piece.size());
                sink.done();
                return true;
            });
        });
        const auto echo = [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.method + " " + request.path + " [" + request.get_header_value("Content-Type") +
                                     "] [" + request.get_header_value("X-Pelloray") + "] " + request.body,
                                 "text/plain");
        };
        server.Post("/echo", echo);
        server.Put("/echo", echo);
        server.Get("/echo", echo);
        server.Post("/see-other",
                    [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/echo", 303); });
        loopback->start();
    }
    static void TearDownTestSuite() { loopback.reset(); }

    static Ref<URL> local(const std::string& path) { return url(loopback->url(path)); }

    static inline std::unique_ptr<LoopbackServer> loopback;
};

TEST_F(URLSessionTest, CompletionsGetBodyAndResponseOnceOnAnotherThread) {
    struct Case {
        const char* path;
        long status;
        const char* body;
        const char* from;
    };
    const Case cases[] = {
        {"/text", 200, "hello", "/text"},
        {"/missing", 404, "no such page", "/missing"},  // an error status is a response like any other
        {"/moved", 200, "hello", "/text"},
    };
    for (const auto& c : cases) {
        Deliveries deliveries;
        URLSession::sharedSession()->dataTaskWithURL(local(c.path), deliveries.completion())->resume();
        const auto delivered = deliveries.waitFor(1);
        std::this_thread::sleep_for(50ms);
        ASSERT_EQ(deliveries.waitFor(1).size(), 1u) << "exactly once";
        const auto& first = delivered.at(0);
        EXPECT_NE(first.thread, std::this_thread::get_id());
        EXPECT_EQ(text(first.body), c.body);
        ASSERT_TRUE(first.response) << c.path;
        EXPECT_EQ(first.response->statusCode(), c.status);
        EXPECT_EQ(utf8(first.response->URL()->absoluteString()), loopback->url(c.from));
        EXPECT_FALSE(first.error);
    }
}

TEST_F(URLSessionTest, RequestsSendTheirMethodHeaderFieldsAndBody) {
    const auto session = URLSession::sharedSession();
    const auto post = MutableURLRequest::requestWithURL(local("/echo"));
    post->setHTTPMethod(u"POST"_s);
    post->setHTTPBody(Data::withString("a=1&b=x%20y"));
    post->addValue(u"application/x-www-form-urlencoded"_s, u"Content-Type");
    post->addValue(u"yes"_s, u"X-Pelloray");
    EXPECT_EQ(text(send(session, post).body), "POST /echo [application/x-www-form-urlencoded] [yes] a=1&b=x%20y");

    post->setHTTPBody(nullptr);
    EXPECT_EQ(text(send(session, post).body), "POST /echo [application/x-www-form-urlencoded] [yes] ");
    post->setHTTPMethod(u"PUT"_s);
    post->setHTTPBody(Data::withString("put"));
    EXPECT_EQ(text(send(session, post).body), "PUT /echo [application/x-www-form-urlencoded] [yes] put");

    const auto redirected = MutableURLRequest::requestWithURL(local("/see-other"));
    redirected->setHTTPMethod(u"POST"_s);
    redirected->setHTTPBody(Data::withString("gone after the redirect"));
    EXPECT_EQ(text(send(session, redirected).body), "GET /echo [] [] ") << "303 is followed with a GET";

    const auto badMethod = MutableURLRequest::requestWithURL(local("/echo"));
    badMethod->setHTTPMethod(u"GET /other"_s);
    EXPECT_EQ(errorCode(send(session, badMethod)), NSURLErrorUnsupportedURL);
}

TEST_F(URLSessionTest, FailuresDeliverAnErrorAndNoBody) {
    testing_support::TemporaryFolder folder;
    const auto certificate = folder / "cert.pem", key = folder / "key.pem";
    const std::string makeCertificate =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
        "-days 1 -subj /CN=127.0.0.1 -keyout " +
        key.string() + " -out " + certificate.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(makeCertificate.c_str()), 0) << "openssl makes the test's own certificate";
    httplib::SSLServer selfSigned(certificate.c_str(), key.c_str());
    selfSigned.Get(
        "/", [](const httplib::Request&, httplib::Response& response) { response.set_content("x", "text/plain"); });
    const int tlsPort = selfSigned.bind_to_any_port("127.0.0.1");
    std::thread tls([&selfSigned] { selfSigned.listen_after_bind(); });

    struct Case {
        Ref<URL> address;
        long code;
    };
    const Case cases[] = {
        {url("http://127.0.0.1:" + std::to_string(testing_support::closedPort()) + "/"), NSURLErrorCannotConnectToHost},
        {url("https://127.0.0.1:" + std::to_string(tlsPort) + "/"), NSURLErrorServerCertificateUntrusted},
        {url("https://127.0.0.1:" + std::to_string(loopback->port()) + "/text"), NSURLErrorSecureConnectionFailed},
        {url("ftp://127.0.0.1/"), NSURLErrorUnsupportedURL},
        {url("file:///etc/hostname"), NSURLErrorUnsupportedURL},
        {nullptr, NSURLErrorUnsupportedURL},
    };
    for (const auto& c : cases) {
        const auto delivered = fetch(URLSession::sharedSession(), c.address);
        const auto name = c.address ? utf8(c.address->absoluteString()) : "(absent)";
        EXPECT_FALSE(delivered.body) << name;
        EXPECT_FALSE(delivered.response) << name;
        ASSERT_TRUE(delivered.error) << name;
        EXPECT_EQ(utf8(delivered.error->domain()), "NSURLErrorDomain");
        EXPECT_EQ(delivered.error->code(), c.code) << name;
    }
    selfSigned.stop();
    tls.join();
}

TEST_F(URLSessionTest, TheIdleTimeOutAndTheLargestBodyEndATransfer) {
    const auto session = URLSession::sessionWithConfiguration({.timeoutIntervalForRequest = 1, .largestBody = 1000});
    const testing_support::SilentPort silent;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(errorCode(fetch(session, url("http://127.0.0.1:" + std::to_string(silent.port()) + "/"))),
              NSURLErrorTimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);

    EXPECT_EQ(errorCode(fetch(session, local("/big"))), NSURLErrorDataLengthExceedsMaximum) << "announced";
    EXPECT_EQ(errorCode(fetch(session, local("/big-chunked"))), NSURLErrorDataLengthExceedsMaximum) << "not announced";
    EXPECT_EQ(text(fetch(session, local("/text")).body), "hello");
}

TEST_F(URLSessionTest, ConnectionsAreKeptAliveAndReused) {
    const auto session = URLSession::sessionWithConfiguration({});
    std::set<std::string> peers;
    for (int i = 0; i < 20; ++i) peers.insert(text(fetch(session, local("/peer")).body));
    EXPECT_EQ(peers.size(), 1u) << "every request came over one connection";
}

TEST_F(URLSessionTest, CompletionsRunOneAtATimeAndEachOnce) {
    const auto session = URLSession::sessionWithConfiguration({});
    constexpr int kTasks = 24;
    std::atomic<int> running = 0, mostAtOnce = 0, finished = 0;
    std::mutex mutex;
    std::condition_variable done;
    for (int i = 0; i < kTasks; ++i) {
        session
            ->dataTaskWithURL(local("/text"),
                              [&](const Ref<Data>& body, const Ref<HTTPURLResponse>&, const Ref<Error>&) {
                                  mostAtOnce = std::max(mostAtOnce.load(), ++running);
                                  std::this_thread::sleep_for(2ms);
                                  EXPECT_EQ(text(body), "hello");
                                  --running;
                                  const std::lock_guard lock(mutex);
                                  ++finished;
                                  done.notify_all();
                              })
            ->resume();
    }
    std::unique_lock lock(mutex);
    EXPECT_TRUE(done.wait_for(lock, 30s, [&] { return finished == kTasks; }));
    EXPECT_EQ(mostAtOnce, 1);
}

TEST_F(URLSessionTest, ATaskStartedAfterItsSessionIsGoneIsCancelled) {
    auto session = URLSession::sessionWithConfiguration({});
    Deliveries deliveries;
    const auto task = session->dataTaskWithURL(local("/text"), deliveries.completion());
    EXPECT_EQ(text(fetch(session, local("/text")).body), "hello") << "the session has run before";
    session.reset();
    task->resume();
    const auto delivered = deliveries.waitFor(1).at(0);
    EXPECT_FALSE(delivered.body);
    ASSERT_TRUE(delivered.error);
    EXPECT_EQ(delivered.error->code(), NSURLErrorCancelled);
}

}  // namespace
