// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

class TemporaryFolder {
public:
    // A folder whose name begins with prefix.
    explicit TemporaryFolder(std::string_view prefix = "pelloray-test-");
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes bytes to path, creating the folders above it.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
// Writes an executable shell script.
void writeScript(const std::filesystem::path& path, const std::string& body);
std::string readFile(const std::filesystem::path& path);

}  // namespace testing_support
