// Any text as the name of a stored preference: the text is the key, and
// these read and write the value stored under it in the standard
// preference store. Each call asks the platform for the store anew, so they
// work before the library has started.
//
// Getters read as absent (0 for numbers) when the key is missing or holds
// another kind of value. Setting an absent object removes the key. An absent
// key reads as nothing and writes nothing.
#pragma once

#include <cstdint>

#include "platform/foundation/Object.hpp"

namespace ns {
class Array;
class Dictionary;
class URL;
}  // namespace ns

namespace basalt {

ns::Ref<ns::Array> defaultArray(const ns::Ref<ns::String>& key);
void setDefaultArray(const ns::Ref<ns::String>& key, const ns::Ref<ns::Array>& value);

ns::Ref<ns::Dictionary> defaultDict(const ns::Ref<ns::String>& key);
void setDefaultDict(const ns::Ref<ns::String>& key, const ns::Ref<ns::Dictionary>& value);

ns::Ref<ns::Object> defaultObject(const ns::Ref<ns::String>& key);
void setDefaultObject(const ns::Ref<ns::String>& key, const ns::Ref<ns::Object>& value);

// A stored number reads as its text.
ns::Ref<ns::String> defaultString(const ns::Ref<ns::String>& key);
void setDefaultString(const ns::Ref<ns::String>& key, const ns::Ref<ns::String>& value);

// A stored text holding an absolute path reads as a file URL.
ns::Ref<ns::URL> defaultURL(const ns::Ref<ns::String>& key);
void setDefaultURL(const ns::Ref<ns::String>& key, const ns::Ref<ns::URL>& value);

// A stored text holding an integer reads as that integer.
std::int64_t defaultInt(const ns::Ref<ns::String>& key);
void setDefaultInt(const ns::Ref<ns::String>& key, std::int64_t value);

float defaultFloat(const ns::Ref<ns::String>& key);
void setDefaultFloat(const ns::Ref<ns::String>& key, float value);

}  // namespace basalt
