// What the file-extension tests share: a library started once per process
// (the path operations ask its shared file manager), and a temporary folder
// that each test fills with the small tree it needs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Basalt/Library.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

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
    void SetUp() override {
        startLibraryOnce();
        std::string pattern = (std::filesystem::temp_directory_path() / "basalt-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Writes bytes to the file name (relative to the folder), making the
    // folders on the way.
    void write(const std::string& name, const std::string& bytes) const {
        const auto file = root_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    void makeFolder(const std::string& name) const { std::filesystem::create_directories(root_ / name); }
    void link(const std::string& name, const std::string& target) const {
        std::filesystem::create_symlink(target, root_ / name);
    }
    std::string native(const std::string& name = "") const {
        return name.empty() ? root_.string() : (root_ / name).string();
    }
    ns::Ref<ns::String> path(const std::string& name = "") const { return ns::String::withUTF8(native(name)); }
    ns::Ref<ns::URL> url(const std::string& name = "") const { return ns::URL::fileURLWithPath(path(name)); }

    std::filesystem::path root_;
};

inline ns::Ref<ns::URL> webURL() { return ns::URL::URLWithString(ns::String::withUTF8("https://example.com/folder")); }

}  // namespace basalt::testing
