// URL loading against a loopback HTTP server started by the test: bodies and
// statuses, redirects, HTTP errors, transport failures, and file URLs.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLLoading.hpp"
#include "support/LoopbackServer.hpp"
#include "support/TemporaryFolder.hpp"

using namespace ns;
namespace fs = std::filesystem;

namespace {

std::string everyByte() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
    return bytes;
}

Ref<URL> url(const std::string& text) { return URL::URLWithString(String::withUTF8(text)); }

std::string text(const Ref<Data>& data) { return data ? std::string(data->view()) : "(absent)"; }

class URLLoadingTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        loopback = std::make_unique<testing_support::LoopbackServer>();
        auto& server = loopback->server();
        loopback->serveCommonPages();
        server.Get("/empty", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
        server.Get("/binary", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(everyByte(), "application/octet-stream");
        });
        server.Get("/failure", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            response.set_content("it broke", "text/plain");
        });
        server.Get("/loop",
                   [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop"); });
        server.Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("file:///etc/hostname");
        });
        server.Get("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.target, "text/plain");
        });
        loopback->start();
    }
    static void TearDownTestSuite() { loopback.reset(); }

    static Ref<URL> local(const std::string& path, const std::string& scheme = "http") {
        return url(scheme + "://127.0.0.1:" + std::to_string(loopback->port()) + path);
    }

    static inline std::unique_ptr<testing_support::LoopbackServer> loopback;
};

TEST_F(URLLoadingTest, GetAnswersTheFinalStatusAndTheBodyAsSent) {
    struct Case {
        const char* path;
        long status;
        std::string body;
    };
    const Case cases[] = {
        {"/text", 200, "hello"},
        {"/empty", 200, ""},
        {"/binary", 200, everyByte()},
        {"/moved", 200, "hello"},
        {"/missing", 404, "no such page"},
        {"/failure", 500, "it broke"},
        {"/echo?name=a%20b&x=1", 200, "/echo?name=a%20b&x=1"},
    };
    for (const auto& c : cases) {
        const auto response = performBlockingHTTPGET(local(c.path));
        ASSERT_TRUE(response) << c.path;
        EXPECT_EQ(response->statusCode, c.status) << c.path;
        ASSERT_TRUE(response->body) << c.path;
        EXPECT_EQ(text(response->body), c.body) << c.path;
    }
}

TEST_F(URLLoadingTest, ContentsAreTheBodyOfASuccessfulGetAndAbsentForAnHTTPError) {
    EXPECT_EQ(text(contentsOfURL(local("/text"))), "hello");
    EXPECT_EQ(text(contentsOfURL(local("/moved"))), "hello");
    const auto empty = contentsOfURL(local("/empty"));
    ASSERT_TRUE(empty) << "an empty body is empty data, not absent";
    EXPECT_EQ(empty->length(), 0u);
    EXPECT_FALSE(contentsOfURL(local("/missing")));
    EXPECT_FALSE(contentsOfURL(local("/failure")));
}

TEST_F(URLLoadingTest, TransportFailuresGiveNoResponse) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(testing_support::closedPort()) + "/text";
    const Ref<URL> failures[] = {
        local("/loop"),           // redirects without end
        local("/to-file"),        // a redirect may not leave http and https
        url(closed),              // refused connection
        local("/text", "https"),  // TLS spoken to a plain HTTP server
        local("/text", "ftp"),    // not a scheme this loader speaks
        nullptr,
    };
    for (const auto& failure : failures) {
        const auto name = failure ? utf8(failure->absoluteString()) : "(absent)";
        EXPECT_FALSE(performBlockingHTTPGET(failure)) << name;
        EXPECT_FALSE(contentsOfURL(failure)) << name;
    }
}

TEST_F(URLLoadingTest, RequestsFromManyThreadsAtOnceEachGetTheirOwnBody) {
    constexpr int kThreads = 8;
    std::string bodies[kThreads];
    std::thread threads[kThreads];
    for (int i = 0; i < kThreads; ++i)
        threads[i] =
            std::thread([i, &bodies] { bodies[i] = text(contentsOfURL(local("/echo?thread=" + std::to_string(i)))); });
    for (auto& thread : threads) thread.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(bodies[i], "/echo?thread=" + std::to_string(i));
}

class FileURLLoadingTest : public testing::Test {
protected:
    Ref<URL> fileURL(const std::string& name) const {
        return URL::fileURLWithPath(String::withFileSystemRepresentation((root_ / name).string()));
    }

    const testing_support::TemporaryFolder folder_;
    const fs::path root_ = folder_.path();
};

TEST_F(FileURLLoadingTest, FileURLsReadTheFileWhole) {
    std::ofstream(root_ / "every byte", std::ios::binary) << everyByte();
    std::ofstream(root_ / "empty", std::ios::binary).flush();
    fs::create_directory(root_ / "folder");

    EXPECT_EQ(text(contentsOfURL(fileURL("every byte"))), everyByte()) << "the path is percent-decoded";
    const auto empty = contentsOfURL(fileURL("empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->length(), 0u);
    EXPECT_FALSE(contentsOfURL(fileURL("missing")));
    EXPECT_FALSE(contentsOfURL(fileURL("folder")));
    EXPECT_FALSE(performBlockingHTTPGET(fileURL("every byte"))) << "a GET is for http and https only";
}

// A file URL holds the path's bytes, so a name that is not UTF-8 still
// reaches its file, from a URL made for the path or one read from text.
TEST_F(FileURLLoadingTest, FileURLsOfNamesThatAreNotUTF8ReachTheirFiles) {
    std::ofstream(root_ / "caf\xe9", std::ios::binary) << "latin-1";
    const auto made = fileURL("caf\xe9");
    EXPECT_TRUE(made->absoluteString()->hasSuffix(u"/caf%E9"));
    EXPECT_EQ(text(contentsOfURL(made)), "latin-1");
    EXPECT_EQ(text(contentsOfURL(URL::URLWithString(made->absoluteString()))), "latin-1");
    const auto appended =
        URL::fileURLWithPath(String::withUTF8(root_.string()))->URLByAppendingPathComponent(u"caf\xdce9");
    EXPECT_TRUE(appended->isEqual(*made));
    EXPECT_EQ(text(contentsOfURL(appended)), "latin-1");
    EXPECT_EQ(made->path()->view().back(), u'\xdce9');
}

}  // namespace
