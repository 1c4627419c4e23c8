// Conversions of text to bytes, to its literal, and between the changeable
// and unchangeable forms.
#include "Basalt/Foundation+Halvern/StringConversions.hpp"

#include "Basalt/Basalt/Constructors.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Unicode.hpp"

namespace basalt {

ns::Ref<ns::Data> data(const ns::Ref<ns::String>& text) {
    if (!text) return nullptr;
    const std::string bytes = ns::unicode::encodeUTF8(text->view());
    return ns::Data::withBytes(bytes.data(), bytes.size());
}

ns::Ref<ns::String> literalString(const ns::Ref<ns::String>& text) {
    return text ? makeString("@\"%@\"", text) : nullptr;
}

ns::Ref<ns::String> stringValue(const ns::Ref<ns::String>& text) { return text; }

ns::Ref<ns::MutableString> mutableObject(const ns::Ref<ns::String>& text) {
    return text ? ns::MutableString::withString(text->view()) : nullptr;
}

ns::Ref<ns::String> immutableObject(const ns::Ref<ns::MutableString>& text) {
    return text ? ns::String::withUnits(text->units()) : nullptr;
}

}  // namespace basalt
