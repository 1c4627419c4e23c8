// A tree deeper than any path the system takes whole (PATH_MAX): listed,
// sized, examined and read all the way down, with no descriptor left open.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Basalt/Foundation+Halvern/Digests.hpp"
#include "Basalt/Foundation+Halvern/FileAttributes.hpp"
#include "Basalt/Foundation+Halvern/FileContents.hpp"
#include "Basalt/Foundation+Halvern/FileListings.hpp"
#include "Basalt/Foundation+Halvern/FileTreeSizes.hpp"
#include "basalt/FileTestTree.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/FileManager.hpp"

using namespace basalt;

namespace {

constexpr int kDepth = 30;

std::size_t openDescriptors() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

// Two chains of kDepth folders with names of 200 bytes, a/a/.../a and
// b/b/.../b, each with a file "bottom" at its end. No path reaches that
// deep, so the chains are made, and removed, a folder at a time.
class DeepTreesTest : public basalt::testing::TemporaryFolderTest {
protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        a_ = makeChain(std::string(200, 'a'), "1234");
        b_ = makeChain(std::string(200, 'b'), "123456");
        ASSERT_GT(a_.size(), std::size_t{PATH_MAX});
    }
    void TearDown() override {
        for (const char* chain : {"a", "b"})
            ns::FileManager::defaultManager()->removeItemAtPath(path(std::string(200, *chain)));
    }

    std::string makeChain(const std::string& name, const std::string& bottom) const {
        int folder = ::open(native().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::string chain;
        for (int level = 0; level < kDepth; ++level) {
            EXPECT_EQ(::mkdirat(folder, name.c_str(), 0700), 0);
            const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(folder);
            folder = next;
            chain += (level ? "/" : "") + name;
        }
        const int file = ::openat(folder, "bottom", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_EQ(::write(file, bottom.data(), bottom.size()), static_cast<ssize_t>(bottom.size()));
        ::close(file);
        ::close(folder);
        return chain;
    }

    std::string a_, b_;
};

// Whichever chain the walk takes second, it gets there by climbing back out
// of the other, past every folder whose descriptor it closed on the way down.
TEST_F(DeepTreesTest, IsListedAndSizedWhole) {
    const std::size_t descriptors = openDescriptors();
    const auto listing = dirContentsRecursive(path());
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->count(), 2u * kDepth + 2);
    EXPECT_TRUE(listing->containsObject(ns::String::withUTF8(a_ + "/bottom")));
    EXPECT_TRUE(listing->containsObject(ns::String::withUTF8(b_ + "/bottom")));
    EXPECT_EQ(directorySize(path()), 10u);
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(DeepTreesTest, EveryItemIsReachedByItsLongPath) {
    const auto bottom = path(a_ + "/bottom");
    EXPECT_TRUE(fileExists(bottom));
    EXPECT_EQ(fileSize(bottom), 4u);
    EXPECT_EQ(fileSize(url(a_ + "/bottom")), 4u);
    EXPECT_TRUE(fileIsDirectory(url(a_)));
    EXPECT_EQ(directorySize(path(b_)), 6u) << "the deepest folder";

    const auto flat = dirContents(path(a_));
    ASSERT_TRUE(flat);
    EXPECT_EQ(ns::utf8(ns::cast<ns::String>(flat->firstObject())), "bottom");
    const auto data = contents(bottom);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->view(), "1234");
    EXPECT_EQ(ns::utf8(fileSHA1(bottom)), ns::utf8(SHA1(data)));
}

}  // namespace
