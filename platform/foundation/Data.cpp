// Byte data: slices, descriptions and changes.
#include "platform/foundation/Data.hpp"

#include <functional>

#include "platform/foundation/Exception.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

Data::Bytes copyOf(const void* bytes, std::size_t length) {
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    return {first, first + length};
}

}  // namespace

Ref<Data> Data::data() { return withBytes(Bytes()); }

Ref<Data> Data::withBytes(Bytes bytes) { return std::make_shared<Data>(Passkey<Data>(), std::move(bytes)); }

Ref<Data> Data::withBytes(const void* bytes, std::size_t length) { return withBytes(copyOf(bytes, length)); }

Ref<Data> Data::subdataWithRange(Range range) const {
    if (range.location > bytes_.size() || range.length > bytes_.size() - range.location)
        Exception::raise(NSRangeException, "-[NSData subdataWithRange:]: range {" + std::to_string(range.location) +
                                               ", " + std::to_string(range.length) + "} exceeds data length " +
                                               std::to_string(bytes_.size()));
    return withBytes(bytes_.data() + range.location, range.length);
}

std::string_view Data::className() const { return "NSData"; }

Ref<String> Data::description() const {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string out(u"<");
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i > 0 && i % 4 == 0) out.push_back(u' ');
        out.push_back(kDigits[bytes_[i] >> 4]);
        out.push_back(kDigits[bytes_[i] & 0xF]);
    }
    out.push_back(u'>');
    return String::withUnits(std::move(out));
}

bool Data::isEqual(const Object& other) const {
    const auto* data = dynamic_cast<const Data*>(&other);
    return data && data->bytes_ == bytes_;
}

std::size_t Data::hash() const { return std::hash<std::string_view>{}(view().substr(0, 80)); }

Ref<Object> Data::copy() const { return self(); }

Ref<MutableData> MutableData::data() { return std::make_shared<MutableData>(Passkey<MutableData>(), Bytes()); }

Ref<MutableData> MutableData::withBytes(const void* bytes, std::size_t length) {
    return std::make_shared<MutableData>(Passkey<MutableData>(), copyOf(bytes, length));
}

Ref<MutableData> MutableData::withData(const Data& other) {
    return std::make_shared<MutableData>(Passkey<MutableData>(), other.storage());
}

void MutableData::appendBytes(const void* bytes, std::size_t length) {
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    bytes_.insert(bytes_.end(), first, first + length);
}

std::string_view MutableData::className() const { return "NSMutableData"; }

Ref<Object> MutableData::copy() const { return Data::withBytes(bytes_); }

}  // namespace ns
