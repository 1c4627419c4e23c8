// Decoding text and JSON from byte data, with the failure lines.
#include "Basalt/Foundation+Halvern/DataConversions.hpp"

#include <string>

#include "Basalt/Basalt/Log.hpp"
#include "platform/appkit/AppKitVersion.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/StringEncoding.hpp"

namespace basalt {

namespace {

// The first application kit of the platform generation that detects text
// encodings by itself.
constexpr double kEncodingDetectionAppKitVersion = 1343;
constexpr std::size_t kLoggedBytes = 1024;

constexpr ns::NSStringEncoding kFallbackEncodings[] = {ns::NSUTF8StringEncoding, ns::NSISOLatin1StringEncoding,
                                                       ns::NSASCIIStringEncoding, ns::NSUnicodeStringEncoding};

// What a failure line says of its input: the data, or for long data its
// beginning and its length.
ns::Ref<ns::Object> loggedInput(const ns::Ref<ns::Data>& data) {
    if (data->length() <= kLoggedBytes) return data;
    return makeString("%@... (%llu bytes)", data->subdataWithRange({0, kLoggedBytes}),
                      static_cast<unsigned long long>(data->length()));
}

bool beginsWithUTF16ByteOrderMark(const ns::Data& data) {
    return data.view().starts_with("\xFF\xFE") || data.view().starts_with("\xFE\xFF");
}

// JSONObject of data when it is a Kind; otherwise the class line too.
template <class Kind>
ns::Ref<Kind> jsonOfKind(const ns::Ref<ns::Data>& data, const char* classLine) {
    if (!data) return nullptr;
    const auto value = JSONObject(data);
    if (auto ofKind = ns::cast<Kind>(value)) return ofKind;
    hv_log_level(3, classLine, value ? ns::String::withUTF8(value->className()) : nullptr);
    return nullptr;
}

}  // namespace

ns::Ref<ns::String> string(const ns::Ref<ns::Data>& data) {
    if (!data) return nullptr;
    if (ns::NSAppKitVersionNumber >= kEncodingDetectionAppKitVersion) {
        ns::Ref<ns::String> detected;
        if (ns::stringEncodingForData(*data, &detected) != 0) return detected;
    }
    // ISO Latin 1 would take these bytes too, and give "ÿþ" for the mark.
    if (beginsWithUTF16ByteOrderMark(*data))
        if (auto text = ns::stringWithData(*data, ns::NSUnicodeStringEncoding)) return text;
    for (const auto encoding : kFallbackEncodings)
        if (auto text = ns::stringWithData(*data, encoding)) return text;
    hv_log_level(3, "Error: could not create string from data %@", loggedInput(data));
    return nullptr;
}

ns::Ref<ns::Object> JSONObject(const ns::Ref<ns::Data>& data) {
    if (!data) return nullptr;
    ns::Ref<ns::Error> error;
    auto value = ns::JSONSerialization::JSONObjectWithData(data, 0, &error);
    if (value && !error) return value;
    hv_log_level(3, "Error: JSON read fails! input %@ dict %@ err %@", loggedInput(data), value, error);
    return nullptr;
}

ns::Ref<ns::Array> JSONArray(const ns::Ref<ns::Data>& data) {
    return jsonOfKind<ns::Array>(data, "Error: JSON read fails! input is class %@ instead of array");
}

ns::Ref<ns::Dictionary> JSONDictionary(const ns::Ref<ns::Data>& data) {
    return jsonOfKind<ns::Dictionary>(data, "Error: JSON read fails! input is class %@ instead of dictionary");
}

ns::Ref<ns::MutableData> mutableObject(const ns::Ref<ns::Data>& data) {
    return data ? ns::MutableData::withData(*data) : nullptr;
}

}  // namespace basalt
