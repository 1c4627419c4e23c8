// Preference accessors keyed by name, over the standard preference store.
#include "Basalt/Foundation+Halvern/PreferenceAccessors.hpp"

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace basalt {

namespace {

ns::Ref<ns::UserDefaults> store() { return ns::UserDefaults::standardUserDefaults(); }

}  // namespace

ns::Ref<ns::Array> defaultArray(const ns::Ref<ns::String>& key) {
    return key ? store()->arrayForKey(key->view()) : nullptr;
}

void setDefaultArray(const ns::Ref<ns::String>& key, const ns::Ref<ns::Array>& value) {
    if (key) store()->setObject(value, key->view());
}

ns::Ref<ns::Dictionary> defaultDict(const ns::Ref<ns::String>& key) {
    return key ? store()->dictionaryForKey(key->view()) : nullptr;
}

void setDefaultDict(const ns::Ref<ns::String>& key, const ns::Ref<ns::Dictionary>& value) {
    if (key) store()->setObject(value, key->view());
}

ns::Ref<ns::Object> defaultObject(const ns::Ref<ns::String>& key) {
    return key ? store()->objectForKey(key->view()) : nullptr;
}

void setDefaultObject(const ns::Ref<ns::String>& key, const ns::Ref<ns::Object>& value) {
    if (key) store()->setObject(value, key->view());
}

ns::Ref<ns::String> defaultString(const ns::Ref<ns::String>& key) {
    return key ? store()->stringForKey(key->view()) : nullptr;
}

void setDefaultString(const ns::Ref<ns::String>& key, const ns::Ref<ns::String>& value) {
    if (key) store()->setObject(value, key->view());
}

ns::Ref<ns::URL> defaultURL(const ns::Ref<ns::String>& key) { return key ? store()->URLForKey(key->view()) : nullptr; }

void setDefaultURL(const ns::Ref<ns::String>& key, const ns::Ref<ns::URL>& value) {
    if (key) store()->setURL(value, key->view());
}

std::int64_t defaultInt(const ns::Ref<ns::String>& key) { return key ? store()->integerForKey(key->view()) : 0; }

void setDefaultInt(const ns::Ref<ns::String>& key, std::int64_t value) {
    if (key) store()->setInteger(value, key->view());
}

float defaultFloat(const ns::Ref<ns::String>& key) { return key ? store()->floatForKey(key->view()) : 0; }

void setDefaultFloat(const ns::Ref<ns::String>& key, float value) {
    if (key) store()->setFloat(value, key->view());
}

}  // namespace basalt
