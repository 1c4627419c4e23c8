// The screen for binary property lists ("bplist00"): checks the trailer and
// the offset table, then walks the object graph from the top object without
// recursion. Every object reached must lie inside the data and be of a kind
// this layer reads; the graph must be free of cycles, nested no deeper than
// the limit, and small enough once shared objects are counted every time
// they are referred to (the reader builds a copy for each reference).
// Texts may hold any UTF-16 code units, U+0000 and unpaired surrogates too:
// the encoding holds them, and the platform layer's strings keep them.
#include <bit>
#include <cmath>
#include <vector>

#include "platform/foundation/BinaryPropertyList.hpp"
#include "platform/foundation/PropertyListScreen.hpp"

namespace ns::plistscreen {

namespace {

using binaryplist::kHeaderSize;
using binaryplist::Kind;
using binaryplist::kindOf;
using binaryplist::kTrailerSize;

// Objects the reader builds from a document, counted per reference, may not
// exceed this multiple of the document's size. Writers share only texts,
// numbers, dates and data between references, which keeps real documents
// below one object per byte.
constexpr std::uint64_t kExpansionFactor = 4;

struct Object {
    std::uint8_t marker = 0;
    Kind kind = Kind::Simple;
    std::uint64_t count = 0;  // bytes, code units or members
    std::size_t payload = 0;  // where the contents start
};

class BinaryScreen {
public:
    explicit BinaryScreen(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::optional<std::string> run() {
        if (auto problem = readTrailer()) return problem;
        return walk();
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
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) value = (value << 8) | bytes_[at + i];
        return value;
    }

    std::optional<std::string> readTrailer() {
        if (bytes_.size() < kHeaderSize + 1 + kTrailerSize) return "Binary property list too short";
        const std::string_view magic(reinterpret_cast<const char*>(bytes_.data()), kHeaderSize);
        if (magic != "bplist00") return "Unsupported binary property list version";
        const std::size_t trailer = bytes_.size() - kTrailerSize;
        offsetSize_ = bytes_[trailer + 6];
        refSize_ = bytes_[trailer + 7];
        objectCount_ = readUnsigned(trailer + 8, 8);
        topObject_ = readUnsigned(trailer + 16, 8);
        const std::uint64_t tableStart = readUnsigned(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            return "Bad integer sizes in the trailer";
        if (objectCount_ == 0 || objectCount_ > bytes_.size() || topObject_ >= objectCount_)
            return "Bad object count in the trailer";
        if (tableStart < kHeaderSize || tableStart > trailer || (trailer - tableStart) / offsetSize_ < objectCount_)
            return "Offset table outside the data";
        tableStart_ = static_cast<std::size_t>(tableStart);
        return std::nullopt;
    }

    // A length or count: the low four bits of the marker, or when they are
    // all set, an integer object that follows.
    std::optional<std::string> readCount(std::uint8_t marker, std::size_t& at, std::uint64_t& count) const {
        count = marker & 0xF;
        if (count != 0xF) return std::nullopt;
        if (at >= tableStart_) return "Object outside the data";
        const std::uint8_t lengthMarker = bytes_[at++];
        const std::size_t width = std::size_t{1} << (lengthMarker & 0xF);
        if (kindOf(lengthMarker) != Kind::Integer || width > 8 || tableStart_ - at < width)
            return "Malformed object length";
        count = readUnsigned(at, width);
        at += width;
        return std::nullopt;
    }

    std::optional<std::string> readObject(std::uint64_t index, Object& object) const {
        const std::uint64_t offset =
            readUnsigned(tableStart_ + static_cast<std::size_t>(index) * offsetSize_, offsetSize_);
        if (offset < kHeaderSize || offset >= tableStart_) return "Object offset outside the data";
        auto at = static_cast<std::size_t>(offset);
        const std::uint8_t marker = bytes_[at++];
        object.marker = marker;
        object.kind = kindOf(marker);
        std::uint64_t payloadSize = 0;
        switch (object.kind) {
            case Kind::Simple:
                if (marker != 0x08 && marker != 0x09) return "Unsupported object type";
                break;
            case Kind::Integer:
                if ((marker & 0xF) > 4) return "Malformed integer";
                payloadSize = std::uint64_t{1} << (marker & 0xF);
                break;
            case Kind::Real:
                if ((marker & 0xF) != 2 && (marker & 0xF) != 3) return "Malformed real number";
                payloadSize = std::uint64_t{1} << (marker & 0xF);
                break;
            case Kind::Date:
                if (marker != 0x33) return "Malformed date";
                payloadSize = 8;
                break;
            case Kind::Data:
            case Kind::ASCIIString:
            case Kind::UTF16String:
            case Kind::Array:
            case Kind::Dictionary: {
                if (auto problem = readCount(marker, at, object.count)) return problem;
                const std::uint64_t unit = object.kind == Kind::UTF16String  ? 2
                                           : object.kind == Kind::Array      ? refSize_
                                           : object.kind == Kind::Dictionary ? 2 * refSize_
                                                                             : 1;
                if (object.count > (tableStart_ - at) / unit) return "Object outside the data";
                payloadSize = object.count * unit;
                break;
            }
            default: return "Unsupported object type";
        }
        if (payloadSize > tableStart_ - at) return "Object outside the data";
        object.payload = at;
        return checkContents(object);
    }

    std::optional<std::string> checkContents(const Object& object) const {
        // Sixteen-byte integers hold values above INT64_MAX; the upper half
        // must be zero.
        if (object.marker == 0x14 && readUnsigned(object.payload, 8) != 0) return "Integer out of range";
        if (object.kind == Kind::Date && !std::isfinite(std::bit_cast<double>(readUnsigned(object.payload, 8))))
            return "Date that is not a finite number";
        return std::nullopt;
    }

    std::optional<std::string> walk() {
        const std::uint64_t limit = kExpansionFactor * bytes_.size() + 16;
        const auto objects = static_cast<std::size_t>(objectCount_);
        std::vector<State> state(objects, State::Unseen);
        std::vector<std::uint64_t> expanded(objects, 1);
        std::vector<std::uint16_t> depth(objects, 0);
        std::vector<Frame> path;

        // Reads object; a container is entered, anything else is done.
        const auto visit = [&](std::uint64_t index) -> std::optional<std::string> {
            Object object;
            if (auto problem = readObject(index, object)) return problem;
            if (object.kind != Kind::Array && object.kind != Kind::Dictionary) {
                state[index] = State::Done;
                return std::nullopt;
            }
            if (path.size() >= kMaximumDepth) return "Lists and dictionaries nested too deeply";
            state[index] = State::Open;
            const bool isDictionary = object.kind == Kind::Dictionary;
            path.push_back(Frame{index, isDictionary ? 2 * object.count : object.count, 0, object.payload,
                                 isDictionary ? object.count : 0});
            return std::nullopt;
        };
        // Adds a finished member to the container being walked.
        const auto account = [&](std::uint64_t member) -> std::optional<std::string> {
            if (path.empty()) return std::nullopt;
            Frame& parent = path.back();
            parent.expanded += expanded[member];
            parent.depth = std::max<std::uint64_t>(parent.depth, 1 + depth[member]);
            if (parent.expanded > limit) return "Shared objects expand beyond the size limit";
            if (path.size() - 1 + parent.depth > kMaximumDepth) return "Lists and dictionaries nested too deeply";
            return std::nullopt;
        };

        if (auto problem = visit(topObject_)) return problem;
        while (!path.empty()) {
            Frame& frame = path.back();
            if (frame.next == frame.refs) {
                const auto index = static_cast<std::size_t>(frame.object);
                expanded[index] = frame.expanded;
                depth[index] = static_cast<std::uint16_t>(frame.depth);
                state[index] = State::Done;
                path.pop_back();
                if (auto problem = account(index)) return problem;
                continue;
            }
            const bool isKey = frame.next < frame.keys;
            const auto member =
                readUnsigned(frame.firstRef + static_cast<std::size_t>(frame.next) * refSize_, refSize_);
            ++frame.next;
            if (member >= objectCount_) return "Object reference outside the object table";
            if (state[member] == State::Open) return "Object graph holds a cycle";
            if (isKey) {
                Object key;
                if (auto problem = readObject(member, key)) return problem;
                if (key.kind != Kind::ASCIIString && key.kind != Kind::UTF16String)
                    return "Dictionary key that is not a text";
            }
            if (state[member] == State::Unseen) {
                if (auto problem = visit(member)) return problem;
                if (state[member] == State::Open) continue;  // a container, entered
            }
            if (auto problem = account(member)) return problem;
        }
        return std::nullopt;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t topObject_ = 0;
    std::size_t tableStart_ = 0;
};

}  // namespace

std::optional<std::string> screenBinary(std::span<const std::uint8_t> bytes) { return BinaryScreen(bytes).run(); }

}  // namespace ns::plistscreen
