// The binary property-list reader. The screen has already checked every
// offset, length, reference and kind and the depth, so the reader follows
// references from the top object without checking them again; what is left
// to refuse is a one-byte text that is not UTF-8.
#include <algorithm>
#include <bit>
#include <string>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/BinaryPropertyList.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"

namespace ns::binaryplist {

namespace {

class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, PropertyListMutability mutability)
        : bytes_(bytes), mutability_(mutability) {
        const std::size_t trailer = bytes_.size() - kTrailerSize;
        offsetWidth_ = bytes_[trailer + 6];
        referenceWidth_ = bytes_[trailer + 7];
        top_ = unsignedAt(trailer + 16, 8);
        tableStart_ = static_cast<std::size_t>(unsignedAt(trailer + 24, 8));
    }

    Result<Ref<Object>> run() {
        auto value = object(top_);
        if (!value) return fail("Text that is not valid UTF-8");
        return value;
    }

private:
    bool containersMutable() const { return mutability_ != PropertyListMutability::Immutable; }
    bool leavesMutable() const { return mutability_ == PropertyListMutability::MutableContainersAndLeaves; }

    std::uint64_t unsignedAt(std::size_t at, std::size_t width) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) value = (value << 8) | bytes_[at + i];
        return value;
    }

    // The length in the marker's low bits, or in the integer that follows;
    // at moves to the contents.
    std::uint64_t count(std::uint8_t marker, std::size_t& at) const {
        if ((marker & 0xF) != 0xF) return marker & 0xF;
        const std::size_t width = std::size_t{1} << (bytes_[at] & 0xF);
        const auto value = unsignedAt(at + 1, width);
        at += 1 + width;
        return value;
    }

    std::uint64_t reference(std::size_t at, std::uint64_t index) const {
        return unsignedAt(at + static_cast<std::size_t>(index) * referenceWidth_, referenceWidth_);
    }

    // Keys are unchangeable texts whatever the mutability asked for.
    Ref<Object> object(std::uint64_t index, bool isKey = false) {
        auto at = static_cast<std::size_t>(
            unsignedAt(tableStart_ + static_cast<std::size_t>(index) * offsetWidth_, offsetWidth_));
        const std::uint8_t marker = bytes_[at++];
        switch (kindOf(marker)) {
            case Kind::Simple: return Number::numberWithBool(marker == 0x09);
            case Kind::Integer: return integer(marker, at);
            case Kind::Real:
                if ((marker & 0xF) == 2)
                    return Number::numberWithDouble(
                        std::bit_cast<float>(static_cast<std::uint32_t>(unsignedAt(at, 4))));
                return Number::numberWithDouble(std::bit_cast<double>(unsignedAt(at, 8)));
            case Kind::Date: return Date::withTimeIntervalSinceReferenceDate(std::bit_cast<double>(unsignedAt(at, 8)));
            default: break;
        }
        const auto length = count(marker, at);  // moves at to the contents
        switch (kindOf(marker)) {
            case Kind::Data: return data(length, at);
            case Kind::ASCIIString: return asciiText(length, at, isKey);
            case Kind::UTF16String: return utf16Text(length, at, isKey);
            case Kind::Array: return array(length, at);
            default: return dictionary(length, at);
        }
    }

    Ref<Object> integer(std::uint8_t marker, std::size_t at) const {
        const std::size_t width = std::size_t{1} << (marker & 0xF);
        if (width == 16) {  // the upper half is zero
            const auto value = unsignedAt(at + 8, 8);
            if (value > INT64_MAX) return Number::numberWithUnsignedInteger(value);
            return Number::numberWithInteger(static_cast<std::int64_t>(value));
        }
        // Up to four bytes are unsigned, eight signed.
        return Number::numberWithInteger(static_cast<std::int64_t>(unsignedAt(at, width)));
    }

    Ref<Object> data(std::uint64_t length, std::size_t at) const {
        const auto* start = bytes_.data() + at;
        if (!leavesMutable()) return Data::withBytes(start, static_cast<std::size_t>(length));
        auto data = MutableData::data();
        data->appendBytes(start, static_cast<std::size_t>(length));
        return data;
    }

    Ref<Object> utf16Text(std::uint64_t length, std::size_t at, bool isKey) const {
        std::u16string units(static_cast<std::size_t>(length), u'\0');
        for (auto& unit : units) {
            unit = static_cast<char16_t>(bytes_[at] << 8 | bytes_[at + 1]);
            at += 2;
        }
        return text(std::move(units), isKey);
    }

    Ref<Object> text(std::u16string units, bool isKey) const {
        if (leavesMutable() && !isKey) return MutableString::withString(units);
        return String::withUnits(std::move(units));
    }

    // One byte per character: ASCII as the format says, though some writers
    // put UTF-8 there.
    Ref<Object> asciiText(std::uint64_t length, std::size_t at, bool isKey) const {
        const std::string_view bytes(reinterpret_cast<const char*>(bytes_.data() + at),
                                     static_cast<std::size_t>(length));
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            return text(std::u16string(bytes.begin(), bytes.end()), isKey);
        const auto decoded = String::withUTF8(bytes);
        return decoded ? text(decoded->units(), isKey) : nullptr;
    }

    Ref<Object> array(std::uint64_t members, std::size_t at) {
        Array::Storage objects;
        objects.reserve(static_cast<std::size_t>(members));
        for (std::uint64_t i = 0; i < members; ++i) {
            auto member = object(reference(at, i));
            if (!member) return nullptr;
            objects.push_back(std::move(member));
        }
        if (containersMutable()) return MutableArray::withObjects(std::move(objects));
        return Array::withObjects(std::move(objects));
    }

    Ref<Object> dictionary(std::uint64_t pairs, std::size_t at) {
        Dictionary::Storage entries;
        entries.reserve(static_cast<std::size_t>(pairs));
        for (std::uint64_t i = 0; i < pairs; ++i) {
            auto key = object(reference(at, i), true);
            auto value = key ? object(reference(at, pairs + i)) : nullptr;
            if (!value) return nullptr;
            entries.insert_or_assign(std::move(key), std::move(value));
        }
        if (containersMutable()) return MutableDictionary::withStorage(std::move(entries));
        return Dictionary::withStorage(std::move(entries));
    }

    std::span<const std::uint8_t> bytes_;
    PropertyListMutability mutability_;
    std::size_t offsetWidth_ = 0;
    std::size_t referenceWidth_ = 0;
    std::uint64_t top_ = 0;
    std::size_t tableStart_ = 0;
};

}  // namespace

Result<Ref<Object>> read(std::span<const std::uint8_t> screened, PropertyListMutability mutability) {
    return Reader(screened, mutability).run();
}

}  // namespace ns::binaryplist
