// Lines read from a descriptor: split wherever the writes fall, bounded in
// length, and the last line without its line feed.
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/findersync/LineReader.hpp"

namespace {

class LineReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::pipe(ends_), 0); }
    void TearDown() override {
        ::close(ends_[0]);
        if (ends_[1] >= 0) ::close(ends_[1]);
    }

    void write(const std::string& bytes) {
        ASSERT_EQ(::write(ends_[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void closeWriting() {
        ::close(ends_[1]);
        ends_[1] = -1;
    }

    // Every line the reader gives after one more read, marked "!" when too long.
    std::vector<std::string> lines(fi::LineReader& reader, fi::LineReader::Fill expected = fi::LineReader::Fill::Read) {
        EXPECT_EQ(reader.fill(), expected);
        std::vector<std::string> read;
        while (const auto line = reader.nextLine())
            read.push_back((line->tooLong ? "!" : "") + std::string(line->text));
        return read;
    }

    int ends_[2] = {-1, -1};
};

TEST_F(LineReaderTest, LinesAreWholeWhereverTheWritesFall) {
    fi::LineReader reader(ends_[0]);
    write("one\ntw");
    EXPECT_EQ(lines(reader), std::vector<std::string>{"one"});
    write("o\n\nthree\nfo");
    EXPECT_EQ(lines(reader), (std::vector<std::string>{"two", "", "three"}));
    closeWriting();
    EXPECT_EQ(lines(reader, fi::LineReader::Fill::EndOfFile), std::vector<std::string>{});
    EXPECT_EQ(reader.rest(), "fo") << "the last line, without its line feed";
}

TEST_F(LineReaderTest, ALineOverTheBoundIsAnsweredOnceAndItsRestDropped) {
    fi::LineReader reader(ends_[0]);
    const std::string longLine(fi::LineReader::kMaximumLineBytes + 10, 'x');
    std::vector<std::string> read;
    std::thread writer([&] {
        write(longLine + longLine + "\nafter\n");
        closeWriting();
    });
    for (auto fill = reader.fill(); fill == fi::LineReader::Fill::Read; fill = reader.fill())
        while (const auto line = reader.nextLine())
            read.push_back(line->tooLong ? "!" + std::to_string(line->text.size()) : std::string(line->text));
    writer.join();
    EXPECT_EQ(read, (std::vector<std::string>{"!" + std::to_string(fi::LineReader::kMaximumLineBytes), "after"}));
}

}  // namespace
