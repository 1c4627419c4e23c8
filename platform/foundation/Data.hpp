// Byte data, unchangeable and changeable.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/foundation/Object.hpp"
#include "platform/foundation/Range.hpp"

namespace ns {

class URL;

// How a whole-file read treats what it finds at the path. Outside input is
// read RegularFileOnly: a FIFO or a device (or a link to one) could block
// the reader or never end.
enum class FileReading { Any, RegularFileOnly };

// No limit on the length of a whole-file read but the memory that holds it.
inline constexpr std::size_t kAnyLength = std::numeric_limits<std::size_t>::max();

class Data : public Object {
public:
    using Bytes = std::vector<std::uint8_t>;

    Data(Passkey<Data>, Bytes bytes) : bytes_(std::move(bytes)) {}

    static Ref<Data> data();
    static Ref<Data> withBytes(Bytes bytes);
    static Ref<Data> withBytes(const void* bytes, std::size_t length);
    static Ref<Data> withString(std::string_view bytes) { return withBytes(bytes.data(), bytes.size()); }
    // The whole file at path, following links; absent when it cannot be read
    // (or, with RegularFileOnly, is not a regular file), when it is longer
    // than largestLength bytes (callers that read outside input set a limit
    // far above any real file of its kind), and when memory cannot hold it.
    static Ref<Data> dataWithContentsOfFile(const Ref<String>& path, FileReading reading = FileReading::Any,
                                            std::size_t largestLength = kAnyLength);
    static Ref<Data> dataWithContentsOfURL(const Ref<URL>& url, FileReading reading = FileReading::Any,
                                           std::size_t largestLength = kAnyLength);

    // Writes the bytes to path; atomically means through a temporary file in
    // the same folder that is synced and renamed over path.
    bool writeToFile(const Ref<String>& path, bool atomically) const;
    bool writeToURL(const Ref<URL>& url, bool atomically) const;

    std::size_t length() const noexcept { return bytes_.size(); }
    const std::uint8_t* bytes() const noexcept { return bytes_.data(); }
    std::span<const std::uint8_t> span() const noexcept { return bytes_; }
    std::string_view view() const noexcept { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }
    const Bytes& storage() const noexcept { return bytes_; }
    Ref<Data> subdataWithRange(Range range) const;  // NSRangeException

    std::string_view className() const override;
    // "<01020304 05>": lowercase hex, a space after every four bytes.
    Ref<String> description() const override;
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    Ref<Object> copy() const override;

protected:
    explicit Data(Bytes bytes) : bytes_(std::move(bytes)) {}

    Bytes bytes_;
};

// Hands the bytes of the file at path to consume in order, a piece at a time
// through one buffer of 64 KiB, so that a file of any length costs the same
// little memory. Links are followed; reading as for dataWithContentsOfFile.
// Fails when the file cannot be opened or read to its end.
Result<void> readFileInPieces(const Ref<String>& path, FileReading reading,
                              const std::function<void(std::span<const std::uint8_t>)>& consume);

class MutableData final : public Data {
public:
    MutableData(Passkey<MutableData>, Bytes bytes) : Data(std::move(bytes)) {}

    static Ref<MutableData> data();
    static Ref<MutableData> withBytes(const void* bytes, std::size_t length);
    static Ref<MutableData> withData(const Data& other);

    void appendBytes(const void* bytes, std::size_t length);
    void appendData(const Data& other) { appendBytes(other.bytes(), other.length()); }
    void setLength(std::size_t length) { bytes_.resize(length); }
    std::uint8_t* mutableBytes() noexcept { return bytes_.data(); }
    Bytes& mutableStorage() noexcept { return bytes_; }

    std::string_view className() const override;
    Ref<Object> copy() const override;
};

}  // namespace ns
