// DER element reading and writing.
#include "platform/codesign/Der.hpp"

namespace ns::codesign {

Result<DerElement> DerReader::next() {
    if (rest_.size() < 2 || (rest_[0] & 0x1f) == 0x1f) {
        return fail("a DER element is cut short or has a high tag number");
    }
    const std::uint8_t tag = rest_[0];
    std::uint64_t length = rest_[1];
    std::size_t headerSize = 2;
    if (length & 0x80) {
        const std::size_t lengthBytes = length & 0x7f;
        if (lengthBytes == 0 || lengthBytes > 4 || rest_.size() < 2 + lengthBytes) {
            return fail("a DER length is indefinite or too large");
        }
        length = 0;
        for (std::size_t index = 0; index < lengthBytes; ++index) {
            length = (length << 8) | rest_[2 + index];
        }
        headerSize += lengthBytes;
    }
    if (!fitsWithin(headerSize, length, rest_.size())) {
        return fail("a DER element reaches past its end");
    }
    DerElement element{tag, rest_.subspan(headerSize, length)};
    rest_ = rest_.subspan(headerSize + length);
    return element;
}

Result<DerElement> readSingleElement(ByteView bytes) {
    DerReader reader(bytes);
    auto element = reader.next();
    if (element && !reader.atEnd()) {
        return fail("bytes follow the DER element");
    }
    return element;
}

void appendDerElement(Bytes& out, std::uint8_t tag, ByteView content) {
    out.push_back(tag);
    const std::size_t length = content.size();
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
    } else {
        int lengthBytes = 0;
        for (std::size_t rest = length; rest != 0; rest >>= 8) {
            ++lengthBytes;
        }
        out.push_back(static_cast<std::uint8_t>(0x80 | lengthBytes));
        for (int index = lengthBytes - 1; index >= 0; --index) {
            out.push_back(static_cast<std::uint8_t>(length >> (8 * index)));
        }
    }
    append(out, content);
}

Bytes derInteger(std::int64_t value) {
    Bytes bytes;
    for (int shift = 56; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> shift));
    }
    // Drop leading bytes that only repeat the sign of the next one.
    std::size_t first = 0;
    while (first + 1 < bytes.size() && ((bytes[first] == 0x00 && (bytes[first + 1] & 0x80) == 0) ||
                                        (bytes[first] == 0xff && (bytes[first + 1] & 0x80) != 0))) {
        ++first;
    }
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end());
}

}  // namespace ns::codesign
