// A minimal, bounds-checked reader and writer of DER tag-length-value
// elements: enough for DER entitlements and the signature attributes that
// OpenSSL hands over as raw encodings.
#pragma once

#include <cstdint>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"

namespace ns::codesign {

namespace der {
inline constexpr std::uint8_t kBoolean = 0x01;
inline constexpr std::uint8_t kInteger = 0x02;
inline constexpr std::uint8_t kOctetString = 0x04;
inline constexpr std::uint8_t kObjectIdentifier = 0x06;
inline constexpr std::uint8_t kUtf8String = 0x0c;
inline constexpr std::uint8_t kSequence = 0x30;
inline constexpr std::uint8_t kSet = 0x31;
}  // namespace der

struct DerElement {
    std::uint8_t tag = 0;  // the whole identifier octet (class, constructed bit, number)
    ByteView content;
};

class DerReader {
public:
    explicit DerReader(ByteView bytes) : rest_(bytes) {}
    bool atEnd() const { return rest_.empty(); }
    // The next element; fails when the encoding is malformed (high tag
    // numbers, indefinite or oversized lengths, or a length past the end).
    Result<DerElement> next();

private:
    ByteView rest_;
};

// The content of a single element that must fill bytes exactly.
Result<DerElement> readSingleElement(ByteView bytes);

void appendDerElement(Bytes& out, std::uint8_t tag, ByteView content);
Bytes derInteger(std::int64_t value);  // minimal two's-complement content

}  // namespace ns::codesign
