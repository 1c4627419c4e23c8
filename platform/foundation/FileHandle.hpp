// File handles over open file descriptors: reading to the end, writing,
// seeking and truncating. A handle closes its descriptor when it is released
// or closed.
#pragma once

#include <cstdint>

#include "platform/foundation/Object.hpp"

namespace ns {

class Data;
class URL;

class FileHandle final : public Object {
public:
    // Takes ownership of descriptor.
    explicit FileHandle(int descriptor);
    ~FileHandle() override;

    // Absent when the file cannot be opened.
    static Ref<FileHandle> fileHandleForReadingAtPath(const Ref<String>& path);
    static Ref<FileHandle> fileHandleForWritingAtPath(const Ref<String>& path);
    static Ref<FileHandle> fileHandleForUpdatingAtPath(const Ref<String>& path);
    static Ref<FileHandle> fileHandleForUpdatingURL(const Ref<URL>& url);

    int fileDescriptor() const noexcept { return descriptor_; }
    // Reads until end of file, retrying interrupted reads.
    Ref<Data> readDataToEndOfFile();
    Ref<Data> readDataOfLength(std::size_t length);
    void writeData(const Ref<Data>& data);
    std::uint64_t offsetInFile() const;
    std::uint64_t seekToEndOfFile();
    void seekToFileOffset(std::uint64_t offset);
    void truncateFileAtOffset(std::uint64_t offset);
    void synchronizeFile();
    void closeFile();

    std::string_view className() const override;

private:
    int descriptor_;
};

}  // namespace ns
