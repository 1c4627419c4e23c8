// What the file-extension tests share: a library started once per process
// (the path operations ask its shared file manager), and a temporary folder
// that each test fills with the small tree it needs.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Basalt/Library.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "support/TemporaryFolder.hpp"

namespace basalt::testing {

// Starts the library unless something in this process already has; it may
// start only once.
inline void startLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!hv) Basalt::init();
    });
}

class TemporaryFolderTest : public ::testing::Test {
protected:
    void SetUp() override { startLibraryOnce(); }

    // Writes bytes to the file name (relative to the folder), making the
    // folders on the way.
    void write(const std::string& name, const std::string& bytes) const {
        testing_support::writeFile(root_ / name, bytes);
    }
    void makeFolder(const std::string& name) const { std::filesystem::create_directories(root_ / name); }
    void link(const std::string& name, const std::string& target) const {
        std::filesystem::create_symlink(target, root_ / name);
    }
    std::string native(const std::string& name = "") const {
        return name.empty() ? root_.string() : (root_ / name).string();
    }
    ns::Ref<ns::String> path(const std::string& name = "") const {
        return ns::String::withFileSystemRepresentation(native(name));
    }
    ns::Ref<ns::URL> url(const std::string& name = "") const { return ns::URL::fileURLWithPath(path(name)); }

    const testing_support::TemporaryFolder folder_;
    std::filesystem::path root_ = folder_.path();
};

inline ns::Ref<ns::URL> webURL() { return ns::URL::URLWithString(ns::String::withUTF8("https://example.com/folder")); }

}  // namespace basalt::testing
