// File handles over open file descriptors: reading to the end, writing,
// seeking and truncating. A handle closes its descriptor when it is released
// or closed.
#pragma once

#include <cstdint>

#include "platform/foundation/Object.hpp"

namespace ns {

class Data;
class URL;

// Raised when reading, writing or seeking fails (a closed handle included).
inline constexpr std::u16string_view NSFileHandleOperationException = u"NSFileHandleOperationException";

class FileHandle final : public Object {
public:
    // Takes ownership of descriptor.
    explicit FileHandle(int descriptor);
    ~FileHandle() override;

    // Absent when the file cannot be opened. The descriptors are close-on-exec,
    // so child processes started meanwhile on other threads never inherit them.
    static Ref<FileHandle> fileHandleForReadingAtPath(const Ref<String>& path);
    static Ref<FileHandle> fileHandleForWritingAtPath(const Ref<String>& path);
    static Ref<FileHandle> fileHandleForUpdatingAtPath(const Ref<String>& path);
    static Ref<FileHandle> fileHandleForUpdatingURL(const Ref<URL>& url);

    // -1 once the handle is closed.
    int fileDescriptor() const noexcept { return descriptor_; }
    // Reads until end of file, retrying interrupted reads.
    Ref<Data> readDataToEndOfFile();
    // Up to length bytes; fewer only at end of file.
    Ref<Data> readDataOfLength(std::size_t length);
    void writeData(const Ref<Data>& data);
    std::uint64_t offsetInFile() const;
    std::uint64_t seekToEndOfFile();
    void seekToFileOffset(std::uint64_t offset);
    void truncateFileAtOffset(std::uint64_t offset);
    void synchronizeFile();
    // Closing twice is harmless; every other operation raises afterwards.
    void closeFile();

    std::string_view className() const override;

private:
    Ref<Data> readUpTo(std::size_t limit, const char* operation);

    int descriptor_;
};

}  // namespace ns
