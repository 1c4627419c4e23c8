// The binary property-list writer. One walk numbers every object and keeps
// the members of each list and dictionary by number, sharing equal leaves
// through a hash table of their encoded bytes; a second pass, once the
// widths of references and offsets are known, lays the objects out. Both are
// linear in the size of the value (dictionaries add the sorting of their
// keys).
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/PropertyListScreen.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/BinaryPropertyList.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"

namespace ns::binaryplist {

namespace {

constexpr std::uint64_t kFailed = UINT64_MAX;
constexpr std::uint8_t kFalse = 0x08;
constexpr std::uint8_t kTrue = 0x09;
constexpr std::uint8_t kInlineCountLimit = 0xF;

// The fewest of 1, 2, 4 or 8 bytes that hold value.
std::size_t widthOf(std::uint64_t value) {
    if (value <= 0xFF) return 1;
    if (value <= 0xFFFF) return 2;
    if (value <= 0xFFFFFFFF) return 4;
    return 8;
}

template <class Out>
void appendBigEndian(Out& out, std::uint64_t value, std::size_t width) {
    for (std::size_t i = width; i-- > 0;) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An integer object of the fewest bytes; 0x13 (eight bytes) reads as signed.
template <class Out>
void appendUnsignedInteger(Out& out, std::uint64_t value) {
    const auto width = widthOf(value);
    out.push_back(markerOf(Kind::Integer, static_cast<std::uint64_t>(std::countr_zero(width))));
    appendBigEndian(out, value, width);
}

// A marker with its count in the low four bits, or followed by it.
template <class Out>
void appendMarker(Out& out, Kind kind, std::uint64_t count) {
    if (count < kInlineCountLimit) {
        out.push_back(markerOf(kind, count));
        return;
    }
    out.push_back(markerOf(kind, kInlineCountLimit));
    appendUnsignedInteger(out, count);
}

// Dictionary keys are written in a fixed order, so that equal dictionaries
// give equal documents: by a hash of their code units, then by the units.
// (Sorting by the units alone reads every key's text at each comparison.)
std::uint64_t orderingHash(std::u16string_view units) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a
    for (const char16_t unit : units) hash = (hash ^ unit) * 0x100000001b3ULL;
    return hash;
}

// One object of the document: the encoded bytes of a leaf in the writer's
// arena, or the members of a list or dictionary as a run of numbers in its
// references.
struct Entry {
    Kind kind = Kind::Simple;
    bool isLeaf = false;
    std::size_t start = 0;    // in the arena for a leaf, in the references otherwise
    std::uint64_t count = 0;  // bytes of a leaf; members, or pairs for a dictionary
};

// The distinct leaves seen so far, by their bytes: open addressing over the
// numbers of their entries, at most half full.
class LeafTable {
public:
    static constexpr std::uint64_t kEmpty = UINT64_MAX;

    // The number of the leaf equal to bytes, or kEmpty after noting number
    // as the one it gets.
    std::uint64_t findOrInsert(std::string_view bytes, std::uint64_t number, const std::vector<Entry>& entries,
                               const std::string& arena) {
        if (2 * (used_ + 1) > slots_.size()) grow();
        const auto hash = std::hash<std::string_view>()(bytes);
        for (auto at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
            auto& slot = slots_[at];
            if (slot.number == kEmpty) {
                slot = Slot{hash, number};
                ++used_;
                return kEmpty;
            }
            if (slot.hash == hash && leafBytes(entries[slot.number], arena) == bytes) return slot.number;
        }
    }

    static std::string_view leafBytes(const Entry& entry, const std::string& arena) {
        return std::string_view(arena).substr(entry.start, static_cast<std::size_t>(entry.count));
    }

private:
    struct Slot {
        std::size_t hash = 0;
        std::uint64_t number = kEmpty;
    };

    void grow() {
        std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        for (const auto& slot : old) {
            if (slot.number == kEmpty) continue;
            auto at = slot.hash & (slots_.size() - 1);
            while (slots_[at].number != kEmpty) at = (at + 1) & (slots_.size() - 1);
            slots_[at] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

class Writer {
public:
    Result<Data::Bytes> run(const Ref<Object>& value) {
        if (add(value.get(), 0) == kFailed) return fail(problem_);
        return layOut();
    }

private:
    std::uint64_t refuse(const Object* object) {
        if (problem_.empty())
            problem_ = "property lists cannot contain objects of type '" +
                       (object ? std::string(object->className()) : std::string("nil")) + "'";
        return kFailed;
    }

    std::uint64_t add(const Object* object, std::size_t depth) {
        if (const auto* list = dynamic_cast<const Array*>(object))
            return depth < plistscreen::kMaximumDepth ? addArray(*list, depth + 1) : refuse(object);
        if (const auto* dictionary = dynamic_cast<const Dictionary*>(object))
            return depth < plistscreen::kMaximumDepth ? addDictionary(*dictionary, depth + 1) : refuse(object);
        const auto start = arena_.size();
        if (const auto* text = dynamic_cast<const String*>(object)) {
            encodeText(text->view());
        } else if (const auto* number = dynamic_cast<const Number*>(object)) {
            encodeNumber(*number);
        } else if (const auto* data = dynamic_cast<const Data*>(object)) {
            appendMarker(arena_, Kind::Data, data->length());
            arena_.append(data->view());
        } else if (const auto* date = dynamic_cast<const Date*>(object)) {
            const double seconds = date->timeIntervalSinceReferenceDate();
            if (!std::isfinite(seconds)) {
                if (problem_.empty()) problem_ = "dates must be finite";
                return kFailed;
            }
            arena_.push_back(static_cast<char>(markerOf(Kind::Date, 3)));
            appendBigEndian(arena_, std::bit_cast<std::uint64_t>(seconds), 8);
        } else {
            return refuse(object);
        }
        return addLeaf(start);
    }

    // The number of the leaf encoded at the end of the arena from start; an
    // equal leaf written before is shared and the new bytes dropped.
    std::uint64_t addLeaf(std::size_t start) {
        const std::string_view bytes = std::string_view(arena_).substr(start);
        const auto number = entries_.size();
        if (const auto found = leaves_.findOrInsert(bytes, number, entries_, arena_); found != LeafTable::kEmpty) {
            arena_.resize(start);
            return found;
        }
        entries_.push_back(Entry{Kind::Simple, true, start, bytes.size()});
        return number;
    }

    // A text holding U+0000 goes in UTF-16 too: some readers (libplist)
    // cut one-byte texts at the first zero byte.
    void encodeText(std::u16string_view units) {
        const bool ascii =
            std::all_of(units.begin(), units.end(), [](char16_t unit) { return unit != 0 && unit < 0x80; });
        appendMarker(arena_, ascii ? Kind::ASCIIString : Kind::UTF16String, units.size());
        for (const char16_t unit : units) {
            if (!ascii) arena_.push_back(static_cast<char>(unit >> 8));
            arena_.push_back(static_cast<char>(unit & 0xFF));
        }
    }

    void encodeNumber(const Number& number) {
        switch (number.kind()) {
            case Number::Kind::Boolean:
                arena_.push_back(static_cast<char>(number.boolValue() ? kTrue : kFalse));
                return;
            case Number::Kind::Double:
                arena_.push_back(static_cast<char>(markerOf(Kind::Real, 3)));
                appendBigEndian(arena_, std::bit_cast<std::uint64_t>(number.doubleValue()), 8);
                return;
            case Number::Kind::Signed:
                if (number.integerValue() < 0) {
                    arena_.push_back(static_cast<char>(markerOf(Kind::Integer, 3)));
                    appendBigEndian(arena_, static_cast<std::uint64_t>(number.integerValue()), 8);
                    return;
                }
                break;
            case Number::Kind::Unsigned:
                // Above INT64_MAX only the sixteen-byte form reads back as
                // unsigned; its upper half is zero.
                if (number.unsignedIntegerValue() > INT64_MAX) {
                    arena_.push_back(static_cast<char>(markerOf(Kind::Integer, 4)));
                    appendBigEndian(arena_, 0, 8);
                    appendBigEndian(arena_, number.unsignedIntegerValue(), 8);
                    return;
                }
                break;
        }
        appendUnsignedInteger(arena_, number.unsignedIntegerValue());
    }

    // Numbers the container before its members, so the top object is 0.
    std::uint64_t openContainer(Kind kind) {
        entries_.push_back(Entry{kind});
        return entries_.size() - 1;
    }

    void closeContainer(std::uint64_t index, const std::vector<std::uint64_t>& members, std::uint64_t count) {
        auto& entry = entries_[static_cast<std::size_t>(index)];
        entry.start = references_.size();
        entry.count = count;
        references_.insert(references_.end(), members.begin(), members.end());
    }

    std::uint64_t addArray(const Array& list, std::size_t depth) {
        const auto index = openContainer(Kind::Array);
        std::vector<std::uint64_t> members;
        members.reserve(list.count());
        for (const auto& member : list) {
            const auto number = add(member.get(), depth);
            if (number == kFailed) return kFailed;
            members.push_back(number);
        }
        closeContainer(index, members, members.size());
        return index;
    }

    std::uint64_t addDictionary(const Dictionary& dictionary, std::size_t depth) {
        struct Pair {
            std::uint64_t order;
            const String* key;
            const Object* value;
        };
        std::vector<Pair> pairs;
        pairs.reserve(dictionary.count());
        for (const auto& [key, value] : dictionary.entries()) {
            const auto* text = dynamic_cast<const String*>(key.get());
            if (!text) return refuse(key.get());
            pairs.push_back(Pair{orderingHash(text->view()), text, value.get()});
        }
        std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
            return a.order != b.order ? a.order < b.order : a.key->view() < b.key->view();
        });
        const auto index = openContainer(Kind::Dictionary);
        std::vector<std::uint64_t> members;
        members.reserve(2 * pairs.size());
        for (const auto& pair : pairs) members.push_back(add(pair.key, depth));
        for (const auto& pair : pairs) {
            const auto number = add(pair.value, depth);
            if (number == kFailed) return kFailed;
            members.push_back(number);
        }
        closeContainer(index, members, pairs.size());
        return index;
    }

    Data::Bytes layOut() const {
        const std::uint64_t objectCount = entries_.size();
        const auto referenceWidth = widthOf(objectCount - 1);
        Data::Bytes out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        out.reserve(kHeaderSize + arena_.size() + references_.size() * referenceWidth + 10 * entries_.size() +
                    kTrailerSize);
        std::vector<std::uint64_t> offsets;
        offsets.reserve(entries_.size());
        for (const auto& entry : entries_) {
            offsets.push_back(out.size());
            if (entry.isLeaf) {
                const auto bytes = LeafTable::leafBytes(entry, arena_);
                out.insert(out.end(), bytes.begin(), bytes.end());
                continue;
            }
            appendMarker(out, entry.kind, entry.count);
            const auto references = entry.kind == Kind::Dictionary ? 2 * entry.count : entry.count;
            for (std::uint64_t i = 0; i < references; ++i)
                appendBigEndian(out, references_[static_cast<std::size_t>(entry.start + i)], referenceWidth);
        }
        const std::uint64_t tableStart = out.size();
        const auto offsetWidth = widthOf(offsets.back());
        for (const auto offset : offsets) appendBigEndian(out, offset, offsetWidth);
        out.insert(out.end(), 6, 0);  // unused, then the sort version
        out.push_back(static_cast<std::uint8_t>(offsetWidth));
        out.push_back(static_cast<std::uint8_t>(referenceWidth));
        appendBigEndian(out, objectCount, 8);
        appendBigEndian(out, 0, 8);  // the top object
        appendBigEndian(out, tableStart, 8);
        return out;
    }

    std::vector<Entry> entries_;
    std::vector<std::uint64_t> references_;
    std::string arena_;  // the bytes of every distinct leaf
    LeafTable leaves_;
    std::string problem_;
};

}  // namespace

Result<Data::Bytes> write(const Ref<Object>& value) { return Writer().run(value); }

}  // namespace ns::binaryplist
