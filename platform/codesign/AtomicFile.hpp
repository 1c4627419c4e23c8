// Replacing a file's content all at once: the new bytes go to a temporary
// file beside it, reach the disk, and are renamed over it, so a failure or a
// crash leaves either the old content or the new one, never a mixture.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"

namespace ns::codesign {

// The new content of a file, written piece by piece at any offset, taking
// the file's place on commit; dropped if never committed.
class AtomicFileWriter {
public:
    static Result<AtomicFileWriter> create(const std::string& path, mode_t mode);

    AtomicFileWriter(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter& operator=(AtomicFileWriter&&) = delete;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    Result<void> writeAt(std::uint64_t offset, ByteView bytes);
    // Makes the content durable and puts it in the file's place.
    Result<void> commit();

private:
    AtomicFileWriter(std::string path, std::string temporary, int descriptor, mode_t mode)
        : path_(std::move(path)), temporary_(std::move(temporary)), descriptor_(descriptor), mode_(mode) {}

    std::string path_;
    std::string temporary_;
    int descriptor_ = -1;
    mode_t mode_ = 0;
};

// Writes bytes over path with the given permissions.
Result<void> replaceFile(const std::string& path, ByteView bytes, mode_t mode);

// The permission bits of the file at path, or fallback when it cannot be read.
mode_t permissionsOf(const std::string& path, mode_t fallback);

}  // namespace ns::codesign
