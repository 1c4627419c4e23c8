// Encoding and decoding the journal's records of single writes.
#include "platform/foundation/UserDefaultsRecord.hpp"

#include <bit>
#include <optional>

#include "platform/base/PropertyListScreen.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"

namespace ns::defaultsrecord {

namespace {

enum class Tag : std::uint8_t {
    Removed = 0,
    False = 1,
    True = 2,
    Signed = 3,
    Unsigned = 4,
    Real = 5,
    Date = 6,
    Data = 7,
    Text = 8,
    List = 9,
    Dictionary = 10,
};

void appendTag(std::string& out, Tag tag) { out.push_back(static_cast<char>(tag)); }

void appendLittleEndian(std::string& out, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

void appendText(std::string& out, std::u16string_view units) {
    appendLittleEndian(out, units.size(), 4);
    for (const char16_t unit : units) appendLittleEndian(out, unit, 2);
}

void appendValue(std::string& out, const Object* value) {
    if (!value) {
        appendTag(out, Tag::Removed);
    } else if (const auto* text = dynamic_cast<const String*>(value)) {
        appendTag(out, Tag::Text);
        appendText(out, text->view());
    } else if (const auto* number = dynamic_cast<const Number*>(value)) {
        switch (number->kind()) {
            case Number::Kind::Boolean: appendTag(out, number->boolValue() ? Tag::True : Tag::False); break;
            case Number::Kind::Signed:
                appendTag(out, Tag::Signed);
                appendLittleEndian(out, static_cast<std::uint64_t>(number->integerValue()), 8);
                break;
            case Number::Kind::Unsigned:
                appendTag(out, Tag::Unsigned);
                appendLittleEndian(out, number->unsignedIntegerValue(), 8);
                break;
            case Number::Kind::Double:
                appendTag(out, Tag::Real);
                appendLittleEndian(out, std::bit_cast<std::uint64_t>(number->doubleValue()), 8);
                break;
        }
    } else if (const auto* date = dynamic_cast<const Date*>(value)) {
        appendTag(out, Tag::Date);
        appendLittleEndian(out, std::bit_cast<std::uint64_t>(date->timeIntervalSinceReferenceDate()), 8);
    } else if (const auto* data = dynamic_cast<const Data*>(value)) {
        appendTag(out, Tag::Data);
        appendLittleEndian(out, data->length(), 4);
        out.append(data->view());
    } else if (const auto* list = dynamic_cast<const Array*>(value)) {
        appendTag(out, Tag::List);
        appendLittleEndian(out, list->count(), 4);
        for (const auto& member : *list) appendValue(out, member.get());
    } else {
        const auto& dictionary = dynamic_cast<const Dictionary&>(*value);
        appendTag(out, Tag::Dictionary);
        appendLittleEndian(out, dictionary.count(), 4);
        for (const auto& [key, member] : dictionary.entries()) {
            appendText(out, dynamic_cast<const String&>(*key).view());
            appendValue(out, member.get());
        }
    }
}

// Reads a payload front to back; every read checks that the bytes are there
// and gives nothing when they are not.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool atEnd() const { return at_ == bytes_.size(); }
    bool nextIsRemoval() const { return at_ < bytes_.size() && bytes_[at_] == static_cast<std::uint8_t>(Tag::Removed); }

    std::optional<std::uint64_t> number(std::size_t width) {
        if (bytes_.size() - at_ < width) return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{bytes_[at_ + i]} << (8 * i);
        at_ += width;
        return value;
    }

    Ref<String> text() {
        const auto count = number(4);
        if (!count || (bytes_.size() - at_) / 2 < *count) return nullptr;
        std::u16string units(static_cast<std::size_t>(*count), u'\0');
        for (auto& unit : units) {
            unit = static_cast<char16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
            at_ += 2;
        }
        return String::withUnits(std::move(units));
    }

    Ref<Object> value(std::size_t depth) {
        const auto tag = number(1);
        if (!tag) return nullptr;
        switch (static_cast<Tag>(*tag)) {
            case Tag::False: return Number::numberWithBool(false);
            case Tag::True: return Number::numberWithBool(true);
            case Tag::Signed:
                return eightBytes(
                    [](std::uint64_t bits) { return Number::numberWithInteger(static_cast<std::int64_t>(bits)); });
            case Tag::Unsigned:
                return eightBytes([](std::uint64_t bits) { return Number::numberWithUnsignedInteger(bits); });
            case Tag::Real:
                return eightBytes(
                    [](std::uint64_t bits) { return Number::numberWithDouble(std::bit_cast<double>(bits)); });
            case Tag::Date:
                return eightBytes([](std::uint64_t bits) {
                    return Date::withTimeIntervalSinceReferenceDate(std::bit_cast<double>(bits));
                });
            case Tag::Data: return data();
            case Tag::Text: return text();
            case Tag::List: return depth < plistscreen::kMaximumDepth ? list(depth + 1) : nullptr;
            case Tag::Dictionary: return depth < plistscreen::kMaximumDepth ? dictionary(depth + 1) : nullptr;
            default: return nullptr;  // a removal inside a collection, or an unknown tag
        }
    }

private:
    template <class Make>
    Ref<Object> eightBytes(Make make) {
        const auto bits = number(8);
        return bits ? make(*bits) : nullptr;
    }

    Ref<Object> data() {
        const auto length = number(4);
        if (!length || bytes_.size() - at_ < *length) return nullptr;
        auto data = Data::withBytes(bytes_.data() + at_, static_cast<std::size_t>(*length));
        at_ += static_cast<std::size_t>(*length);
        return data;
    }

    Ref<Object> list(std::size_t depth) {
        const auto count = number(4);
        if (!count || bytes_.size() - at_ < *count) return nullptr;  // each member takes a byte at least
        Array::Storage members;
        members.reserve(static_cast<std::size_t>(*count));
        for (std::uint64_t i = 0; i < *count; ++i) {
            auto member = value(depth);
            if (!member) return nullptr;
            members.push_back(std::move(member));
        }
        return Array::withObjects(std::move(members));
    }

    Ref<Object> dictionary(std::size_t depth) {
        const auto count = number(4);
        if (!count || (bytes_.size() - at_) / 5 < *count) return nullptr;  // a key and a tag at least
        Dictionary::Storage entries;
        entries.reserve(static_cast<std::size_t>(*count));
        for (std::uint64_t i = 0; i < *count; ++i) {
            auto key = text();
            auto member = key ? value(depth) : nullptr;
            if (!member) return nullptr;
            entries.insert_or_assign(std::move(key), std::move(member));
        }
        return Dictionary::withStorage(std::move(entries));
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

}  // namespace

std::string encode(std::uint64_t writer, std::u16string_view key, const Object* value) {
    std::string payload;
    payload.reserve(16 + 2 * key.size());
    appendLittleEndian(payload, writer, 8);
    appendText(payload, key);
    appendValue(payload, value);
    return payload;
}

Result<Record> decode(std::span<const std::uint8_t> payload) {
    Reader reader(payload);
    const auto writer = reader.number(8);
    if (!writer) return fail("record too short");
    Record record{*writer, reader.text(), nullptr};
    if (!record.key) return fail("record cut short in its key");
    if (reader.nextIsRemoval()) {
        (void)reader.number(1);
    } else if (!(record.value = reader.value(0))) {
        return fail("record with a malformed value");
    }
    if (!reader.atEnd()) return fail("record with bytes after its value");
    return record;
}

std::uint64_t writerOf(std::span<const std::uint8_t> payload) { return Reader(payload).number(8).value_or(0); }

}  // namespace ns::defaultsrecord
