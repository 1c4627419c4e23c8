// HTTP requests against a loopback server started by the test: bodies of
// any status, failures as absent, completions once and off the caller's
// thread, and the form request a POST derives from its URL.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "Basalt/Foundation+Halvern/HTTPFormRequest.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "support/LoopbackServer.hpp"

using namespace basalt;
using namespace std::chrono_literals;

namespace {

ns::Ref<ns::URL> url(const std::string& text) { return ns::URL::URLWithString(ns::String::withUTF8(text)); }

std::string text(const ns::Ref<ns::Data>& data) { return data ? std::string(data->view()) : "(absent)"; }

struct Delivery {
    std::string body;
    std::thread::id thread;
};

// Runs the asynchronous form and waits (boundedly) for its completions.
std::vector<Delivery> deliveries(void (*perform)(const ns::Ref<ns::URL>&, HTTPCompletion),
                                 const ns::Ref<ns::URL>& address) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<Delivery> received;
    };
    const auto shared = std::make_shared<Shared>();
    perform(address, [shared](const ns::Ref<ns::Data>& body) {
        const std::lock_guard lock(shared->mutex);
        shared->received.push_back({text(body), std::this_thread::get_id()});
        shared->arrived.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    EXPECT_TRUE(shared->arrived.wait_for(lock, 30s, [&] { return !shared->received.empty(); }));
    shared->arrived.wait_for(lock, 50ms, [&] { return shared->received.size() > 1; });
    return shared->received;
}

class HTTPRequestsTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        loopback = std::make_unique<testing_support::LoopbackServer>();
        auto& server = loopback->server();
        loopback->serveCommonPages();
        // What a POST brought, as one line.
        server.Post(R"(/.*)", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.method + " " + request.target + " [" +
                                     request.get_header_value("Content-Type") + "] [" +
                                     request.get_header_value("Authorization") + "] " + request.body,
                                 "text/plain");
        });
        loopback->start();
    }
    static void TearDownTestSuite() { loopback.reset(); }

    static std::string local(const std::string& path) { return loopback->url(path); }

    static inline std::unique_ptr<testing_support::LoopbackServer> loopback;
};

TEST_F(HTTPRequestsTest, GetDeliversTheBodyOfAnyStatusOnceAndOffTheCallersThread) {
    struct Case {
        std::string address;
        const char* body;
    };
    const Case cases[] = {
        {local("/text"), "hello"},
        {local("/missing"), "no such page"},
        {local("/moved"), "hello"},
        {"http://127.0.0.1:" + std::to_string(testing_support::closedPort()) + "/", "(absent)"},
        {"ftp://127.0.0.1/", "(absent)"},
    };
    for (const auto& c : cases) {
        const auto received = deliveries(performGET, url(c.address));
        ASSERT_EQ(received.size(), 1u) << c.address;
        EXPECT_EQ(received[0].body, c.body);
        EXPECT_NE(received[0].thread, std::this_thread::get_id());
        EXPECT_EQ(text(performBlockingGET(url(c.address))), c.body) << "the blocking form answers the same";
    }
}

TEST_F(HTTPRequestsTest, PostSendsTheQueryAsAFormToTheAddressWithoutIt) {
    const std::string authorization = "[Basic dXNlcjpwdw==]";  // user:pw
    struct Case {
        std::string address;
        std::string sent;
    };
    const Case cases[] = {
        {local("/form?name=a%20b&x=1+2"), "POST /form [application/x-www-form-urlencoded] [] name=a%20b&x=1+2"},
        {local("/form/?a=1"), "POST /form [application/x-www-form-urlencoded] [] a=1"},  // without the trailing "/"
        {local("/form"), "POST /form [application/x-www-form-urlencoded] [] "},
        {local("?only=query"), "POST / [application/x-www-form-urlencoded] [] only=query"},
        {"http://user:pw@127.0.0.1:" + std::to_string(loopback->port()) + "/in?k=v#part",
         "POST /in [application/x-www-form-urlencoded] " + authorization + " k=v"},
    };
    for (const auto& c : cases) {
        const auto received = deliveries(performPOST, url(c.address));
        ASSERT_EQ(received.size(), 1u) << c.address;
        EXPECT_EQ(received[0].body, c.sent);
        EXPECT_EQ(text(performBlockingPOST(url(c.address))), c.sent);
    }
    EXPECT_EQ(text(performBlockingPOST(url("mailto:someone@example.com"))), "(absent)") << "no HTTP address";
    EXPECT_EQ(text(performBlockingPOST(nullptr)), "(absent)");
}

TEST(HTTPFormRequest, KeepsEveryPartButTheQuery) {
    const auto request = formRequest(url("https://us%20er:p%40ss@example.com:8443/a%20b/c/?x=%2B1&y=2#frag"));
    ASSERT_TRUE(request->URL());
    EXPECT_EQ(ns::utf8(request->URL()->absoluteString()), "https://us%20er:p%40ss@example.com:8443/a%20b/c#frag");
    EXPECT_EQ(ns::utf8(request->HTTPMethod()), "POST");
    EXPECT_EQ(ns::utf8(request->valueForHTTPHeaderField(u"Content-Type")), "application/x-www-form-urlencoded");
    EXPECT_EQ(text(request->HTTPBody()), "x=%2B1&y=2");
    EXPECT_FALSE(formRequest(url("http://example.com/"))->HTTPBody()) << "no query, no body";
    EXPECT_EQ(ns::utf8(formRequest(url("http://[::1]:8080/"))->URL()->absoluteString()), "http://[::1]:8080/");
    EXPECT_FALSE(formRequest(url("http://example.com/%FF"))->URL()) << "a path that does not decode";
}

TEST(HTTPRequestsDeathTest, ACompletionIsRequired) {
    const auto address = url("http://127.0.0.1/");
    EXPECT_DEATH(performGET(address, nullptr),
                 "Assertion failed: \\(completion\\), function performGET, file "
                 "Basalt/Foundation\\+Halvern\\.");
    EXPECT_DEATH(performPOST(address, nullptr), "function performPOST");
}

}  // namespace
