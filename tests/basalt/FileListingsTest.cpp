// Folder listings, flat and recursive, as names, relative and absolute paths
// and URLs: what they hold, what they leave out, and links in and at the top
// of the tree.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "Basalt/Foundation+Halvern/FileListings.hpp"
#include "basalt/FileTestTree.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/FileManager.hpp"

using namespace basalt;
using basalt::testing::webURL;

namespace {

using Texts = std::vector<std::string>;

// The members' bytes (URLs by their paths), in listing order.
Texts texts(const ns::Ref<ns::Array>& listing) {
    Texts result;
    for (const auto& member : *listing) {
        const auto url = ns::cast<ns::URL>(member);
        result.push_back(ns::fileSystemRepresentation(url ? url->path() : ns::cast<ns::String>(member)).value_or("?"));
    }
    return result;
}

Texts sorted(Texts values) {
    std::sort(values.begin(), values.end());
    return values;
}

Texts prefixed(const std::string& prefix, const Texts& values) {
    Texts result;
    for (const auto& value : values) result.push_back(prefix + value);
    return result;
}

// a.txt, .hidden, sub/inner.txt, sub/deeper/deep.txt, and link-to-sub -> sub.
class FileListingsTest : public basalt::testing::TemporaryFolderTest {
protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        write("a.txt", "abc");
        write(".hidden", "");
        write("sub/inner.txt", "inner");
        write("sub/deeper/deep.txt", "deep");
        link("link-to-sub", "sub");
    }

    const Texts names_ = {".hidden", "a.txt", "link-to-sub", "sub"};
    const Texts subpaths_ = {".hidden",      "a.txt", "link-to-sub", "sub", "sub/deeper", "sub/deeper/deep.txt",
                             "sub/inner.txt"};
};

TEST_F(FileListingsTest, FlatListingHoldsEveryNameButDotAndDotDot) {
    const auto listing = dirContents(path());
    ASSERT_TRUE(listing);
    EXPECT_EQ(sorted(texts(listing)), names_);
}

TEST_F(FileListingsTest, RecursiveListingHoldsEveryEntryAndStopsAtLinks) {
    const auto listing = dirContentsRecursive(path());
    ASSERT_TRUE(listing);
    const auto entries = texts(listing);
    EXPECT_EQ(sorted(entries), subpaths_) << "nothing below link-to-sub";

    const auto position = [&entries](const std::string& entry) {
        return std::find(entries.begin(), entries.end(), entry) - entries.begin();
    };
    EXPECT_LT(position("sub"), position("sub/inner.txt")) << "a folder comes before its contents";
    EXPECT_LT(position("sub/deeper"), position("sub/deeper/deep.txt"));
}

TEST_F(FileListingsTest, AReceiverThatIsALinkToAFolderIsFollowed) {
    const std::string outside = native() + "-link";
    ASSERT_EQ(::symlink(native().c_str(), outside.c_str()), 0);
    const auto receiver = ns::String::withUTF8(outside);
    const auto flat = dirContents(receiver);
    const auto recursive = dirContentsRecursive(receiver);
    ::unlink(outside.c_str());
    ASSERT_TRUE(flat);
    ASSERT_TRUE(recursive);
    EXPECT_EQ(sorted(texts(flat)), names_);
    EXPECT_EQ(sorted(texts(recursive)), subpaths_);
}

TEST_F(FileListingsTest, AbsoluteListingsJoinWithExactlyOneSlash) {
    for (const std::string& receiver : {native(), native() + "/"}) {
        const auto folder = ns::String::withUTF8(receiver);
        const auto flat = dirContentsAbsolute(folder);
        const auto recursive = dirContentsRecursiveAbsolute(folder);
        ASSERT_TRUE(flat) << receiver;
        ASSERT_TRUE(recursive) << receiver;
        EXPECT_EQ(sorted(texts(flat)), prefixed(native() + "/", names_)) << receiver;
        EXPECT_EQ(sorted(texts(recursive)), prefixed(native() + "/", subpaths_)) << receiver;
    }
}

TEST_F(FileListingsTest, URLListingsAppendToTheReceiver) {
    const auto flat = dirContents(url());
    const auto recursive = dirContentsRecursive(url());
    ASSERT_TRUE(flat);
    ASSERT_TRUE(recursive);
    EXPECT_EQ(sorted(texts(flat)), prefixed(native() + "/", names_));
    EXPECT_EQ(sorted(texts(recursive)), prefixed(native() + "/", subpaths_));
    for (const auto& member : *recursive) {
        const auto entry = ns::cast<ns::URL>(member);
        ASSERT_TRUE(entry);
        EXPECT_TRUE(entry->isFileURL());
    }
}

TEST_F(FileListingsTest, WhatCannotBeListedIsAbsent) {
    for (const std::string name : {"missing", "a.txt", "sub/inner.txt"}) {
        EXPECT_FALSE(dirContents(path(name))) << name;
        EXPECT_FALSE(dirContentsRecursive(path(name))) << name;
        EXPECT_FALSE(dirContentsAbsolute(path(name))) << name;
        EXPECT_FALSE(dirContentsRecursiveAbsolute(path(name))) << name;
        EXPECT_FALSE(dirContents(url(name))) << name;
        EXPECT_FALSE(dirContentsRecursive(url(name))) << name;
    }
    EXPECT_FALSE(dirContents(webURL()));
    EXPECT_FALSE(dirContentsRecursive(webURL()));
    EXPECT_FALSE(dirContents(ns::String::empty()));
    EXPECT_FALSE(dirContentsRecursive(ns::String::empty()));
    EXPECT_FALSE(dirContents(ns::Ref<ns::String>()));
    EXPECT_FALSE(dirContentsRecursive(ns::Ref<ns::String>()));
    EXPECT_FALSE(dirContents(ns::Ref<ns::URL>()));
    EXPECT_FALSE(dirContentsRecursive(ns::Ref<ns::URL>()));
}

TEST_F(FileListingsTest, AnEmptyFolderListsAsEmptyNotAbsent) {
    makeFolder("empty");
    const auto flat = dirContents(path("empty"));
    const auto recursive = dirContentsRecursive(path("empty"));
    ASSERT_TRUE(flat);
    ASSERT_TRUE(recursive);
    EXPECT_EQ(flat->count(), 0u);
    EXPECT_EQ(recursive->count(), 0u);
}

TEST_F(FileListingsTest, NamesThatAreNotUTF8AreListedWithEverythingBelowThem) {
    write("bad-\xff/below-\xe9.txt", "x");
    Texts names = names_;
    names.push_back("bad-\xff");
    Texts subpaths = subpaths_;
    subpaths.insert(subpaths.end(), {"bad-\xff", "bad-\xff/below-\xe9.txt"});
    EXPECT_EQ(sorted(texts(dirContents(path()))), sorted(names));
    EXPECT_EQ(sorted(texts(dirContentsRecursive(path()))), sorted(subpaths));
    EXPECT_EQ(sorted(texts(dirContentsRecursive(url()))), sorted(prefixed(native() + "/", subpaths)));
}

// The walk holds no descriptor per level, so a tree deeper than the
// process's descriptor limit is listed whole.
TEST_F(FileListingsTest, TreesDeeperThanTheDescriptorLimitAreListedWhole) {
    constexpr int kDepth = 100;
    std::string nested;
    for (int level = 0; level < kDepth; ++level) nested += (level ? "/d" : "d");
    makeFolder(nested);

    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit lowered = original;
    lowered.rlim_cur = 32;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const auto listing = dirContentsRecursive(path());
    ::setrlimit(RLIMIT_NOFILE, &original);

    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->count(), subpaths_.size() + kDepth);
    EXPECT_TRUE(listing->containsObject(ns::String::withUTF8(nested)));
}

// A folder that holds itself, through a bind mount, would be an endless tree.
// The mount lives in a child process with a mount namespace of its own, so it
// never reaches the rest of the system and goes with the child.
TEST_F(FileListingsTest, AFolderMountedInsideItselfIsListedButNotEntered) {
    makeFolder("sub/loop");
    enum Outcome { ListedOnce = 0, ListedOtherwise = 1, CannotMount = 2 };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(native().c_str(), native("sub/loop").c_str(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(CannotMount);
        const auto listing = dirContentsRecursive(path());
        ::_exit(listing && listing->count() == subpaths_.size() + 1 ? ListedOnce : ListedOtherwise);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == CannotMount) GTEST_SKIP() << "bind mounts need root and mount namespaces";
    EXPECT_EQ(WEXITSTATUS(status), ListedOnce) << "the walk went into the folder that holds itself";
}

}  // namespace
