// The screen for binary property lists ("bplist00"): checks the trailer and
// the offset table, then walks the object graph from the top object without
// recursion. Every object reached must lie inside the data and be of a kind
// this layer reads; the graph must be free of cycles, nested no deeper than
// the limit, and small enough once shared objects are counted every time
// they are referred to (libplist builds a copy for each reference). Asked a
// top-level question, it also checks that every text is UTF-8 and reads the
// answer from the top dictionary.
#include <bit>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/base/BigEndian.hpp"
#include "platform/base/PropertyListScreen.hpp"
#include "platform/base/PropertyListWalk.hpp"

namespace ns::plistscreen::detail {

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;

// Objects libplist builds from a document, counted per reference, may not
// exceed this multiple of the document's size. Writers share only texts,
// numbers, dates and data between references, which keeps real documents
// below one object per byte.
constexpr std::uint64_t kExpansionFactor = 4;

enum Kind : std::uint8_t {
    Simple = 0x0,
    Integer = 0x1,
    Real = 0x2,
    Date = 0x3,
    Data = 0x4,
    ASCIIString = 0x5,
    UTF16String = 0x6,
    Array = 0xA,
    Dictionary = 0xD,
};

struct Object {
    std::uint8_t marker = 0;
    std::uint8_t kind = 0;
    std::uint64_t count = 0;  // bytes, code units or members
    std::size_t payload = 0;  // where the contents start
};

class BinaryScreen {
public:
    BinaryScreen(std::span<const std::uint8_t> bytes, TextUnits texts, TopLevelQuery* query)
        : bytes_(bytes), texts_(texts), query_(query) {}

    Result<void> run() {
        if (auto checked = readTrailer(); !checked) return checked;
        if (auto checked = walk(); !checked) return checked;
        if (query_) answer();
        return {};
    }

private:
    enum class State : std::uint8_t { Unseen, Open, Done };
    struct Frame {
        std::uint64_t object;
        std::uint64_t refs;        // members to visit (keys then values for a dictionary)
        std::uint64_t next = 0;    // the member visited next
        std::size_t firstRef = 0;  // where the member references start
        std::uint64_t keys = 0;    // how many of the members are keys
        std::uint64_t expanded = 1;
        std::uint64_t depth = 1;  // containers on the deepest path from here
    };

    std::uint64_t readUnsigned(std::size_t at, std::size_t width) const {
        return readBigEndian(bytes_.subspan(at, width));
    }

    Result<void> readTrailer() {
        if (bytes_.size() < kHeaderSize + 1 + kTrailerSize) return fail("Binary property list too short");
        const std::string_view magic(reinterpret_cast<const char*>(bytes_.data()), kHeaderSize);
        if (magic != "bplist00") return fail("Unsupported binary property list version");
        const std::size_t trailer = bytes_.size() - kTrailerSize;
        offsetSize_ = bytes_[trailer + 6];
        refSize_ = bytes_[trailer + 7];
        objectCount_ = readUnsigned(trailer + 8, 8);
        topObject_ = readUnsigned(trailer + 16, 8);
        const std::uint64_t tableStart = readUnsigned(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            return fail("Bad integer sizes in the trailer");
        if (objectCount_ == 0 || objectCount_ > bytes_.size() || topObject_ >= objectCount_)
            return fail("Bad object count in the trailer");
        if (tableStart < kHeaderSize || tableStart > trailer || (trailer - tableStart) / offsetSize_ < objectCount_)
            return fail("Offset table outside the data");
        tableStart_ = static_cast<std::size_t>(tableStart);
        return {};
    }

    // A length or count: the low four bits of the marker, or when they are
    // all set, an integer object that follows.
    Result<void> readCount(std::uint8_t marker, std::size_t& at, std::uint64_t& count) const {
        count = marker & 0xF;
        if (count != 0xF) return {};
        if (at >= tableStart_) return fail("Object outside the data");
        const std::uint8_t lengthMarker = bytes_[at++];
        const std::size_t width = std::size_t{1} << (lengthMarker & 0xF);
        if ((lengthMarker >> 4) != Integer || width > 8 || tableStart_ - at < width)
            return fail("Malformed object length");
        count = readUnsigned(at, width);
        at += width;
        return {};
    }

    Result<void> readObject(std::uint64_t index, Object& object) const {
        const std::uint64_t offset =
            readUnsigned(tableStart_ + static_cast<std::size_t>(index) * offsetSize_, offsetSize_);
        if (offset < kHeaderSize || offset >= tableStart_) return fail("Object offset outside the data");
        auto at = static_cast<std::size_t>(offset);
        const std::uint8_t marker = bytes_[at++];
        object.marker = marker;
        object.kind = marker >> 4;
        std::uint64_t payloadSize = 0;
        switch (object.kind) {
            case Simple:
                if (marker != 0x08 && marker != 0x09) return fail("Unsupported object type");
                break;
            case Integer:
                if ((marker & 0xF) > 4) return fail("Malformed integer");
                payloadSize = std::uint64_t{1} << (marker & 0xF);
                break;
            case Real:
                if ((marker & 0xF) != 2 && (marker & 0xF) != 3) return fail("Malformed real number");
                payloadSize = std::uint64_t{1} << (marker & 0xF);
                break;
            case Date:
                if (marker != 0x33) return fail("Malformed date");
                payloadSize = 8;
                break;
            case Data:
            case ASCIIString:
            case UTF16String:
            case Array:
            case Dictionary: {
                if (auto checked = readCount(marker, at, object.count); !checked) return checked;
                const std::uint64_t unit = object.kind == UTF16String  ? 2
                                           : object.kind == Array      ? refSize_
                                           : object.kind == Dictionary ? 2 * refSize_
                                                                       : 1;
                if (object.count > (tableStart_ - at) / unit) return fail("Object outside the data");
                payloadSize = object.count * unit;
                break;
            }
            default: return fail("Unsupported object type");
        }
        if (payloadSize > tableStart_ - at) return fail("Object outside the data");
        object.payload = at;
        return checkContents(object);
    }

    Result<void> checkContents(const Object& object) const {
        // Sixteen-byte integers hold values above INT64_MAX; the upper half
        // must be zero.
        if (object.marker == 0x14 && readUnsigned(object.payload, 8) != 0) return fail("Integer out of range");
        if (object.kind == Date && !std::isfinite(std::bit_cast<double>(readUnsigned(object.payload, 8))))
            return fail("Date that is not a finite number");
        if (object.kind == ASCIIString) {
            const auto text = asciiText(object);
            if (texts_ == TextUnits::WellFormed && text.find('\0') != std::string_view::npos)
                return fail("NUL character in a text");
            // libplist hands on the bytes of these texts as they are.
            if (query_ && !isWellFormedUTF8(text)) return fail("Text that is not valid UTF-8");
        }
        if (object.kind == UTF16String && texts_ == TextUnits::WellFormed) {
            // libplist reads an empty text only when it is marked ASCII.
            if (object.count == 0) return fail("Empty text marked UTF-16");
            for (std::uint64_t i = 0; i < object.count; ++i) {
                const auto unit = readUnsigned(object.payload + 2 * i, 2);
                if (unit == 0) return fail("NUL character in a text");
                if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("Unpaired surrogate in a text");
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    const auto low = i + 1 < object.count ? readUnsigned(object.payload + 2 * (i + 1), 2) : 0;
                    if (low < 0xDC00 || low > 0xDFFF) return fail("Unpaired surrogate in a text");
                    ++i;
                }
            }
        }
        return {};
    }

    std::string_view asciiText(const Object& object) const {
        return {reinterpret_cast<const char*>(bytes_.data()) + object.payload, static_cast<std::size_t>(object.count)};
    }

    // A text object in UTF-8; the walk has checked it. An unpaired surrogate,
    // which only a walk that takes any units lets through, becomes U+FFFD.
    std::string textOf(const Object& object) const {
        if (object.kind == ASCIIString) return std::string(asciiText(object));
        std::string text;
        for (std::uint64_t i = 0; i < object.count; ++i) {
            auto unit = static_cast<char32_t>(readUnsigned(object.payload + 2 * i, 2));
            const auto next = i + 1 < object.count ? readUnsigned(object.payload + 2 * (i + 1), 2) : 0;
            if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(next) - 0xDC00);
                ++i;
            } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                unit = 0xFFFD;
            }
            appendUTF8(text, unit);
        }
        return text;
    }

    std::uint64_t memberOf(const Object& container, std::uint64_t index) const {
        return readUnsigned(container.payload + static_cast<std::size_t>(index) * refSize_, refSize_);
    }

    // Reads the query's answer from the top dictionary of a document the
    // walk has passed, so every object read here is known to be sound.
    void answer() {
        Object top;
        if (!readObject(topObject_, top) || top.kind != Dictionary) return;
        query_->topIsDictionary = true;
        std::optional<std::uint64_t> value;
        for (std::uint64_t i = 0; i < top.count; ++i) {
            Object key;
            if (readObject(memberOf(top, i), key) && textOf(key) == query_->key) value = memberOf(top, top.count + i);
        }
        Object entry;
        if (!value || !readObject(*value, entry)) return;
        if (entry.kind != ASCIIString && entry.kind != UTF16String) {
            query_->found = TopLevelQuery::Found::OtherValue;
            return;
        }
        query_->found = TopLevelQuery::Found::Text;
        query_->text = textOf(entry);
    }

    Result<void> walk() {
        const std::uint64_t limit = kExpansionFactor * bytes_.size() + 16;
        const auto objects = static_cast<std::size_t>(objectCount_);
        std::vector<State> state(objects, State::Unseen);
        std::vector<std::uint64_t> expanded(objects, 1);
        std::vector<std::uint16_t> depth(objects, 0);
        std::vector<Frame> path;

        // Reads object; a container is entered, anything else is done.
        const auto visit = [&](std::uint64_t index) -> Result<void> {
            Object object;
            if (auto checked = readObject(index, object); !checked) return checked;
            if (object.kind != Array && object.kind != Dictionary) {
                state[index] = State::Done;
                return {};
            }
            if (path.size() >= kMaximumDepth) return fail("Lists and dictionaries nested too deeply");
            state[index] = State::Open;
            const bool isDictionary = object.kind == Dictionary;
            path.push_back(Frame{index, isDictionary ? 2 * object.count : object.count, 0, object.payload,
                                 isDictionary ? object.count : 0});
            return {};
        };
        // Adds a finished member to the container being walked.
        const auto account = [&](std::uint64_t member) -> Result<void> {
            if (path.empty()) return {};
            Frame& parent = path.back();
            parent.expanded += expanded[member];
            parent.depth = std::max<std::uint64_t>(parent.depth, 1 + depth[member]);
            if (parent.expanded > limit) return fail("Shared objects expand beyond the size limit");
            if (path.size() - 1 + parent.depth > kMaximumDepth) return fail("Lists and dictionaries nested too deeply");
            return {};
        };

        if (auto checked = visit(topObject_); !checked) return checked;
        while (!path.empty()) {
            Frame& frame = path.back();
            if (frame.next == frame.refs) {
                const auto index = static_cast<std::size_t>(frame.object);
                expanded[index] = frame.expanded;
                depth[index] = static_cast<std::uint16_t>(frame.depth);
                state[index] = State::Done;
                path.pop_back();
                if (auto checked = account(index); !checked) return checked;
                continue;
            }
            const bool isKey = frame.next < frame.keys;
            const auto member =
                readUnsigned(frame.firstRef + static_cast<std::size_t>(frame.next) * refSize_, refSize_);
            ++frame.next;
            if (member >= objectCount_) return fail("Object reference outside the object table");
            if (state[member] == State::Open) return fail("Object graph holds a cycle");
            if (isKey) {
                Object key;
                if (auto checked = readObject(member, key); !checked) return checked;
                if (key.kind != ASCIIString && key.kind != UTF16String)
                    return fail("Dictionary key that is not a text");
            }
            if (state[member] == State::Unseen) {
                if (auto checked = visit(member); !checked) return checked;
                if (state[member] == State::Open) continue;  // a container, entered
            }
            if (auto checked = account(member); !checked) return checked;
        }
        return {};
    }

    std::span<const std::uint8_t> bytes_;
    TextUnits texts_;
    TopLevelQuery* query_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t topObject_ = 0;
    std::size_t tableStart_ = 0;
};

}  // namespace

Result<void> screenBinary(std::span<const std::uint8_t> bytes, TextUnits texts, TopLevelQuery* query) {
    return BinaryScreen(bytes, texts, query).run();
}

}  // namespace ns::plistscreen::detail
