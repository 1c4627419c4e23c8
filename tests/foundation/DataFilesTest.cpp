// Whole-file reads and writes of byte data: what a read finds behind a path
// (files, links, FIFOs, devices, sockets, folders), reads with a limit and
// in pieces, and atomic replacement.
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "support/TemporaryFolder.hpp"
#include "support/WithoutHanging.hpp"

using namespace ns;

namespace {

class DataFiles : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return folder_ / name; }
    Ref<String> text(const std::string& name) const { return String::withUTF8(path(name)); }

    void makeFile(const std::string& name, std::string_view bytes) const {
        ASSERT_TRUE(Data::withString(bytes)->writeToFile(text(name), false));
    }

    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            names.insert(entry.path().filename());
        return names;
    }

    testing_support::TemporaryFolder folder_;
};

Ref<Data> readWithoutHanging(const Ref<String>& path, FileReading reading) {
    return testing_support::withoutHanging("read of " + utf8(path),
                                           [=] { return Data::dataWithContentsOfFile(path, reading); });
}

// The pieces a read in pieces hands over, joined; "(failed)" when it fails.
std::string readInPieces(const Ref<String>& path, FileReading reading = FileReading::Any) {
    return testing_support::withoutHanging("read in pieces of " + utf8(path), [=] {
        std::string joined;
        const auto read = readFileInPieces(path, reading, [&joined](std::span<const std::uint8_t> piece) {
            EXPECT_FALSE(piece.empty());
            joined.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        });
        return read ? joined : std::string("(failed)");
    });
}

}  // namespace

TEST_F(DataFiles, ReadsRegularFilesThroughLinks) {
    std::string large(300 * 1024, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
    makeFile("small", "hello");
    makeFile("empty", "");
    makeFile("large", large);
    ASSERT_EQ(::symlink(path("small").c_str(), path("link").c_str()), 0);
    ASSERT_EQ(::symlink(path("link").c_str(), path("link-to-link").c_str()), 0);
    struct Case {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"small", "hello"}, {"empty", ""}, {"large", large}, {"link", "hello"}, {"link-to-link", "hello"}};
    for (const auto reading : {FileReading::Any, FileReading::RegularFileOnly}) {
        for (const auto& c : cases) {
            const auto data = Data::dataWithContentsOfFile(text(c.name), reading);
            ASSERT_TRUE(data) << c.name;
            EXPECT_EQ(data->view(), c.expected) << c.name;
        }
    }
    const auto viaURL = Data::dataWithContentsOfURL(URL::fileURLWithPath(text("small")), FileReading::RegularFileOnly);
    ASSERT_TRUE(viaURL);
    EXPECT_EQ(viaURL->view(), "hello");
    EXPECT_FALSE(Data::dataWithContentsOfURL(URL::URLWithString(u"https://example.com/x"_s)));
}

TEST_F(DataFiles, ReadsFilesWhoseRecordedSizeIsWrong) {
    // Files in /proc record a size of 0 but have contents.
    const auto status = Data::dataWithContentsOfFile(u"/proc/self/status"_s, FileReading::RegularFileOnly);
    ASSERT_TRUE(status);
    EXPECT_NE(status->view().find("Name:"), std::string_view::npos);
}

TEST_F(DataFiles, RegularFileOnlyRefusesEverythingElseAtOnce) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(path("fifo").c_str(), path("link-to-fifo").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", path("link-to-zero").c_str()), 0);
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(path("missing").c_str(), path("dangling").c_str()), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path("socket").copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    for (const auto* name : {"fifo", "link-to-fifo", "link-to-zero", "folder", "socket", "missing", "dangling"}) {
        EXPECT_FALSE(readWithoutHanging(text(name), FileReading::RegularFileOnly)) << name;
        EXPECT_EQ(readInPieces(text(name), FileReading::RegularFileOnly), "(failed)") << name;
    }
    for (const auto* device : {"/dev/zero", "/dev/null", "/dev/tty"}) {
        EXPECT_FALSE(readWithoutHanging(String::withUTF8(device), FileReading::RegularFileOnly)) << device;
        EXPECT_EQ(readInPieces(String::withUTF8(device), FileReading::RegularFileOnly), "(failed)") << device;
    }
    EXPECT_FALSE(Data::dataWithContentsOfFile(text("folder"), FileReading::Any));
    EXPECT_FALSE(Data::dataWithContentsOfFile(nullptr));
    EXPECT_FALSE(Data::dataWithContentsOfFile(String::withUnits(std::u16string(u"/etc/passwd\0x", 13))));
    ::close(listener);
}

// A limit refuses a file longer than it whole, never a part of it, also for
// a file whose recorded size does not tell its length.
TEST_F(DataFiles, ALimitRefusesLongerFilesWhole) {
    makeFile("ten", "0123456789");
    EXPECT_EQ(Data::dataWithContentsOfFile(text("ten"), FileReading::RegularFileOnly, 10)->view(), "0123456789");
    EXPECT_FALSE(Data::dataWithContentsOfFile(text("ten"), FileReading::RegularFileOnly, 9));
    EXPECT_FALSE(Data::dataWithContentsOfURL(URL::fileURLWithPath(text("ten")), FileReading::Any, 9));
    EXPECT_FALSE(Data::dataWithContentsOfFile(u"/proc/self/status"_s, FileReading::RegularFileOnly, 8));
}

TEST_F(DataFiles, ReadsInPiecesHandOverTheWholeFileInOrder) {
    std::string large(1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 31 % 253);
    makeFile("large", large);
    makeFile("empty", "");
    ASSERT_EQ(::symlink(path("large").c_str(), path("link").c_str()), 0);
    EXPECT_EQ(readInPieces(text("large")), large);
    EXPECT_EQ(readInPieces(text("link"), FileReading::RegularFileOnly), large);
    EXPECT_EQ(readInPieces(text("empty")), "");
    EXPECT_EQ(readInPieces(u"/proc/self/status"_s, FileReading::RegularFileOnly).substr(0, 5), "Name:");
    EXPECT_EQ(readInPieces(String::withUTF8(folder_.path().string())), "(failed)");
    EXPECT_EQ(readInPieces(nullptr), "(failed)");
}

TEST_F(DataFiles, AtomicWritesReplaceWholeAndLeaveNothingBehind) {
    makeFile("target", "old contents that are longer");
    ASSERT_EQ(::chmod(path("target").c_str(), 0640), 0);
    ASSERT_TRUE(Data::withString("new")->writeToFile(text("target"), true));
    EXPECT_EQ(Data::dataWithContentsOfFile(text("target"))->view(), "new");
    struct stat status {};
    ASSERT_EQ(::stat(path("target").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    ASSERT_TRUE(Data::withString("fresh")->writeToURL(URL::fileURLWithPath(text("created")), true));
    EXPECT_EQ(Data::dataWithContentsOfFile(text("created"))->view(), "fresh");
    EXPECT_EQ(entries(), (std::set<std::string>{"target", "created"}));
}

TEST_F(DataFiles, FailedWritesReportFalseAndCleanUp) {
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0700), 0);
    for (const bool atomically : {true, false}) {
        EXPECT_FALSE(Data::withString("x")->writeToFile(text("folder"), atomically));  // a folder is in the way
        EXPECT_FALSE(Data::withString("x")->writeToFile(text("no-such-folder/file"), atomically));
        EXPECT_FALSE(Data::withString("x")->writeToFile(nullptr, atomically));
        EXPECT_FALSE(Data::withString("x")->writeToURL(URL::URLWithString(u"https://example.com/x"_s), atomically));
    }
    EXPECT_EQ(entries(), (std::set<std::string>{"folder"}));
    EXPECT_TRUE(std::filesystem::is_empty(path("folder")));
}
