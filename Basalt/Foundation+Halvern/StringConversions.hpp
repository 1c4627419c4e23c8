// Conversions and accessors that let library code treat strings like its
// other values: the UTF-8 bytes, the source-code literal, the text itself,
// and changeable and unchangeable copies.
//
// An absent receiver gives absent.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Data;
class MutableString;
}  // namespace ns

namespace basalt {

// The text in UTF-8; an unpaired surrogate, which has no UTF-8 form, becomes
// U+FFFD.
ns::Ref<ns::Data> data(const ns::Ref<ns::String>& text);
// The text as a literal by the format "@\"%@\"": at-sign, quote, the text
// unchanged (quotes and backslashes are not escaped), quote.
ns::Ref<ns::String> literalString(const ns::Ref<ns::String>& text);
// The very same object.
ns::Ref<ns::String> stringValue(const ns::Ref<ns::String>& text);
// A new changeable copy.
ns::Ref<ns::MutableString> mutableObject(const ns::Ref<ns::String>& text);
// A new unchangeable copy of a changeable text.
ns::Ref<ns::String> immutableObject(const ns::Ref<ns::MutableString>& text);

}  // namespace basalt
