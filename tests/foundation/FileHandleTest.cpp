// File handles and pipes: reading to the end in pieces, positions and
// truncation, closed handles, and descriptors that no child inherits.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/FileHandle.hpp"
#include "platform/foundation/Pipe.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "support/TemporaryFolder.hpp"

using namespace ns;

namespace {

class FileHandleTest : public testing::Test {
protected:
    Ref<String> writeFile(const std::string& name, const std::string& contents) {
        std::ofstream(folder_ / name, std::ios::binary) << contents;
        return String::withUTF8((folder_ / name).string());
    }

    const testing_support::TemporaryFolder temporary_;
    const std::filesystem::path folder_ = temporary_.path();
};

std::string patterned(std::size_t length) {
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 23);
    return text;
}

TEST_F(FileHandleTest, ReadsAFileLargerThanOneReadToTheEnd) {
    const std::string contents = patterned(3 * 1024 * 1024 + 17);
    const auto handle = FileHandle::fileHandleForReadingAtPath(writeFile("big", contents));
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->readDataToEndOfFile()->view(), contents);
    EXPECT_EQ(handle->readDataToEndOfFile()->length(), 0u);
}

TEST_F(FileHandleTest, ReadsAPipeFedInSmallPiecesUntilTheWriterCloses) {
    const auto pipe = Pipe::pipe();
    const std::string piece = patterned(1000);
    constexpr int kPieces = 300;
    std::thread writer([&] {
        for (int i = 0; i < kPieces; ++i) pipe->fileHandleForWriting()->writeData(Data::withString(piece));
        pipe->fileHandleForWriting()->closeFile();
    });
    const auto data = pipe->fileHandleForReading()->readDataToEndOfFile();
    writer.join();
    ASSERT_EQ(data->length(), piece.size() * kPieces);
    for (int i = 0; i < kPieces; ++i) ASSERT_EQ(data->view().substr(i * piece.size(), piece.size()), piece) << i;
}

TEST_F(FileHandleTest, PositionsMoveWithReadsSeeksWritesAndTruncation) {
    const auto path = writeFile("file", "0123456789");
    const auto handle = FileHandle::fileHandleForUpdatingURL(URL::fileURLWithPath(path));
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->readDataOfLength(4)->view(), "0123");
    EXPECT_EQ(handle->offsetInFile(), 4u);
    EXPECT_EQ(handle->readDataOfLength(100)->view(), "456789");
    EXPECT_EQ(handle->readDataOfLength(1)->length(), 0u);
    handle->seekToFileOffset(2);
    EXPECT_EQ(handle->readDataOfLength(3)->view(), "234");
    EXPECT_EQ(handle->seekToEndOfFile(), 10u);
    handle->writeData(Data::withString("AB"));
    handle->truncateFileAtOffset(6);
    EXPECT_EQ(handle->offsetInFile(), 6u);
    handle->writeData(Data::withString("xy"));
    handle->synchronizeFile();
    handle->seekToFileOffset(0);
    EXPECT_EQ(handle->readDataToEndOfFile()->view(), "012345xy");
}

TEST_F(FileHandleTest, OpeningAMissingFileGivesNoHandleAndCreatesNothing) {
    const auto missing = String::withUTF8((folder_ / "missing").string());
    EXPECT_FALSE(FileHandle::fileHandleForReadingAtPath(missing));
    EXPECT_FALSE(FileHandle::fileHandleForWritingAtPath(missing));
    EXPECT_FALSE(FileHandle::fileHandleForUpdatingAtPath(missing));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
    EXPECT_FALSE(FileHandle::fileHandleForUpdatingURL(URL::URLWithString(u"https://example.com/file"_s)));
}

TEST_F(FileHandleTest, AClosedHandleRaisesTheHandleException) {
    const auto handle = FileHandle::fileHandleForReadingAtPath(writeFile("file", "text"));
    ASSERT_TRUE(handle);
    handle->closeFile();
    handle->closeFile();
    EXPECT_EQ(handle->fileDescriptor(), -1);
    try {
        handle->readDataToEndOfFile();
        FAIL() << "no exception";
    } catch (const Exception& exception) {
        EXPECT_EQ(utf8(exception.name()), "NSFileHandleOperationException");
    }
    EXPECT_THROW(handle->writeData(Data::withString("x")), Exception);
    EXPECT_THROW(handle->offsetInFile(), Exception);
}

TEST_F(FileHandleTest, EveryDescriptorIsCloseOnExec) {
    const auto path = writeFile("file", "text");
    const auto pipe = Pipe::pipe();
    const Ref<FileHandle> handles[] = {
        pipe->fileHandleForReading(),
        pipe->fileHandleForWriting(),
        FileHandle::fileHandleForReadingAtPath(path),
        FileHandle::fileHandleForWritingAtPath(path),
        FileHandle::fileHandleForUpdatingAtPath(path),
    };
    for (const auto& handle : handles) {
        ASSERT_TRUE(handle);
        EXPECT_TRUE(::fcntl(handle->fileDescriptor(), F_GETFD) & FD_CLOEXEC) << handle->fileDescriptor();
    }
}

}  // namespace
