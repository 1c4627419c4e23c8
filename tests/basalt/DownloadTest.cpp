// Downloads of file URLs and the failures that give absent; http itself is
// exercised against a loopback server by the URL-loading tests.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Basalt/Foundation+Halvern/Download.hpp"
#include "Basalt/Foundation+Halvern/FileContents.hpp"
#include "basalt/FileTestTree.hpp"
#include "platform/foundation/Data.hpp"

using namespace basalt;

namespace {

std::string text(const ns::Ref<ns::Data>& data) { return data ? std::string(data->view()) : "(absent)"; }

ns::Ref<ns::URL> address(const std::string& text) { return ns::URL::URLWithString(ns::String::withUTF8(text)); }

// A loopback port on which nothing listens: bound once, then released.
int closedPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof loopback;
    (void)::bind(probe, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&loopback), &length);
    ::close(probe);
    return ntohs(loopback.sin_port);
}

using DownloadTest = basalt::testing::TemporaryFolderTest;

TEST_F(DownloadTest, AFileURLDownloadsTheWholeFile) {
    write("with space.txt", std::string("line\n\0end", 9));
    write("empty", "");
    EXPECT_EQ(text(download(url("with space.txt"))), std::string("line\n\0end", 9));
    EXPECT_EQ(text(download(url("empty"))), "");
    EXPECT_EQ(text(contents(url("with space.txt"))), text(download(url("with space.txt"))));
}

TEST_F(DownloadTest, AnyFailureGivesAbsent) {
    makeFolder("folder");
    const ns::Ref<ns::URL> failures[] = {
        url("missing"),
        url("folder"),
        address("http://127.0.0.1:" + std::to_string(closedPort()) + "/file"),
        address("gopher://127.0.0.1/file"),
        nullptr,
    };
    for (const auto& failure : failures) {
        EXPECT_FALSE(download(failure)) << (failure ? ns::utf8(failure->absoluteString()) : "(absent)");
        EXPECT_FALSE(contents(failure)) << (failure ? ns::utf8(failure->absoluteString()) : "(absent)");
    }
}

}  // namespace
