// Numbers read 4 bytes at a time from a file, in the machine's byte order,
// with a short read at the end filled with zeros.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/FileHandle.hpp"
#include "platform/foundation/String.hpp"
#include "support/TemporaryFolder.hpp"

using namespace basalt;

TEST(FileHandleNumbers, ReadsFourBytesAtATime) {
    testing_support::TemporaryFolder folder;
    const auto path = folder / "numbers";
    testing_support::writeFile(path, std::string("\x01\x00\x00\x00"
                                                 "\x00\x00\x80\x3f"
                                                 "\xff\xff\xff\xff"
                                                 "\x00\x00\xc0\xbf"
                                                 "\x2a\x00",
                                                 18));
    const auto handle = ns::FileHandle::fileHandleForReadingAtPath(ns::String::withUTF8(path.string()));
    ASSERT_TRUE(handle);

    EXPECT_EQ(readInt(handle), 1);
    EXPECT_EQ(handle->offsetInFile(), 4u);
    EXPECT_EQ(readFloat(handle), 1.0F);
    EXPECT_EQ(readInt(handle), -1);
    EXPECT_EQ(readFloat(handle), -1.5F);
    EXPECT_EQ(readInt(handle), 42) << "two bytes left, the rest zero";
    EXPECT_EQ(handle->offsetInFile(), 18u);
    EXPECT_EQ(readInt(handle), 0) << "nothing left";
    EXPECT_EQ(readFloat(handle), 0.0F);

    EXPECT_EQ(readInt(nullptr), 0);
    EXPECT_EQ(readFloat(nullptr), 0.0F);
}
