// Nesting and size checks of XML and binary property lists.
#include "platform/codesign/PropertyListGuard.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace ns::codesign {

namespace {

constexpr std::string_view binaryMagic = "bplist00";
constexpr std::size_t binaryTrailerSize = 32;

bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.substr(at, prefix.size()) == prefix;
}

// Counts open <dict> and <array> elements (self-closing ones do not nest),
// skipping comments and character data so that tags inside them are not counted.
bool xmlWithinLimits(std::string_view text, const PropertyListLimits& limits) {
    std::size_t depth = 0;
    std::size_t nodes = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (startsWith(text, at, "<!--")) {
            at = text.find("-->", at);
        } else if (startsWith(text, at, "<![CDATA[")) {
            at = text.find("]]>", at);
        } else if (startsWith(text, at, "</")) {
            depth -= (depth > 0 && (startsWith(text, at, "</dict") || startsWith(text, at, "</array"))) ? 1 : 0;
        } else {
            const std::size_t close = text.find('>', at);
            if (close == std::string_view::npos) {
                return true;  // unterminated: libplist rejects it without nesting further
            }
            const bool container = startsWith(text, at, "<dict") || startsWith(text, at, "<array");
            if (container && text[close - 1] != '/' && ++depth > limits.maximumDepth) {
                return false;
            }
            if (++nodes > limits.maximumNodes) {
                return false;
            }
        }
        if (at == std::string_view::npos) {
            return true;
        }
    }
    return true;
}

struct BinaryLayout {
    ByteView bytes;
    unsigned offsetSize = 0;
    unsigned referenceSize = 0;
    std::uint64_t objectCount = 0;
    std::uint64_t topObject = 0;
    std::uint64_t offsetTable = 0;
};

std::optional<std::uint64_t> readSized(ByteView bytes, std::uint64_t at, unsigned size) {
    const auto field = ByteReader(bytes).sub(at, size);
    if (!field) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const auto byte : *field) {
        value = (value << 8) | byte;
    }
    return value;
}

std::optional<BinaryLayout> binaryLayout(ByteView bytes) {
    if (bytes.size() < binaryMagic.size() + binaryTrailerSize) {
        return std::nullopt;
    }
    const ByteReader trailer(bytes.last(binaryTrailerSize));
    BinaryLayout layout{bytes, *trailer.u8(6), *trailer.u8(7), *trailer.u64(8), *trailer.u64(16), *trailer.u64(24)};
    if (layout.offsetSize == 0 || layout.offsetSize > 8 || layout.referenceSize == 0 || layout.referenceSize > 8 ||
        layout.topObject >= layout.objectCount || layout.objectCount > bytes.size() ||
        !fitsWithin(layout.offsetTable, layout.objectCount * layout.offsetSize, bytes.size())) {
        return std::nullopt;
    }
    return layout;
}

// The object references held by the container object at index, or none for a
// leaf (a malformed object counts as one: libplist rejects it); nothing when
// there are more than budget of them.
std::optional<std::vector<std::uint64_t>> childrenOf(const BinaryLayout& layout, std::uint64_t index,
                                                     std::size_t budget) {
    const auto offset = readSized(layout.bytes, layout.offsetTable + index * layout.offsetSize, layout.offsetSize);
    const auto marker = offset ? ByteReader(layout.bytes).u8(*offset) : std::nullopt;
    if (!marker) {
        return std::vector<std::uint64_t>{};
    }
    const unsigned type = *marker >> 4;
    const bool isDictionary = type == 0xd;
    if (type != 0xa && type != 0xc && !isDictionary) {
        return std::vector<std::uint64_t>{};
    }
    std::uint64_t count = *marker & 0x0f;
    std::uint64_t start = *offset + 1;
    if (count == 0x0f) {
        const auto sizeMarker = ByteReader(layout.bytes).u8(start);
        if (!sizeMarker || (*sizeMarker >> 4) != 0x1 || (*sizeMarker & 0x0f) > 3) {
            return std::vector<std::uint64_t>{};
        }
        const unsigned width = 1u << (*sizeMarker & 0x0f);
        const auto wideCount = readSized(layout.bytes, start + 1, width);
        if (!wideCount) {
            return std::vector<std::uint64_t>{};
        }
        count = *wideCount;
        start += 1 + width;
    }
    const std::uint64_t references = isDictionary ? count * 2 : count;
    if (count > layout.bytes.size() || !fitsWithin(start, references * layout.referenceSize, layout.bytes.size())) {
        return std::vector<std::uint64_t>{};
    }
    if (references > budget) {
        return std::nullopt;
    }
    std::vector<std::uint64_t> children;
    children.reserve(static_cast<std::size_t>(references));
    for (std::uint64_t item = 0; item < references; ++item) {
        children.push_back(*readSized(layout.bytes, start + item * layout.referenceSize, layout.referenceSize));
    }
    return children;
}

bool binaryWithinLimits(ByteView bytes, const PropertyListLimits& limits) {
    const auto layout = binaryLayout(bytes);
    if (!layout) {
        return true;  // libplist rejects it before building anything
    }
    struct Pending {
        std::uint64_t index;
        std::size_t depth;
    };
    std::vector<Pending> pending{{layout->topObject, 1}};
    std::size_t visited = 0;
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        if (next.depth > limits.maximumDepth || ++visited > limits.maximumNodes) {
            return false;
        }
        const auto children = childrenOf(*layout, next.index, limits.maximumNodes - visited - pending.size());
        if (!children) {
            return false;
        }
        for (const auto child : *children) {
            if (child < layout->objectCount) {
                pending.push_back({child, next.depth + 1});
            }
        }
    }
    return true;
}

}  // namespace

bool withinPropertyListLimits(ByteView bytes, const PropertyListLimits& limits) {
    if (bytes.size() > limits.maximumBytes) {
        return false;
    }
    if (textOf(bytes).substr(0, binaryMagic.size()) == binaryMagic) {
        return binaryWithinLimits(bytes, limits);
    }
    return xmlWithinLimits(textOf(bytes), limits);
}

}  // namespace ns::codesign
