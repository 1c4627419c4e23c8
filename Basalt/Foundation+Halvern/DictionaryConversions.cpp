// Encoded forms and derived copies of dictionaries, each copy made from the
// receiver's entries in one step.
#include "Basalt/Foundation+Halvern/DictionaryConversions.hpp"

#include <initializer_list>

#include "Basalt/Foundation+Halvern/EncodingReports.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Set.hpp"

namespace basalt {

namespace {

// The entries of dictionary without those under the present members of keys.
template <class Keys>
ns::Ref<ns::Dictionary> withoutKeys(const ns::Dictionary& dictionary, const Keys& keys) {
    auto entries = dictionary.entries();
    for (const auto& key : keys)
        if (key) entries.erase(key);
    return ns::Dictionary::withStorage(std::move(entries));
}

}  // namespace

ns::Ref<ns::Data> JSONData(const ns::Ref<ns::Dictionary>& dictionary) {
    return dictionary ? detail::reportedJSONData(dictionary) : nullptr;
}

ns::Ref<ns::Data> XMLData(const ns::Ref<ns::Dictionary>& dictionary) {
    return dictionary ? detail::reportedXMLData(dictionary) : nullptr;
}

ns::Ref<ns::MutableDictionary> mutableObject(const ns::Ref<ns::Dictionary>& dictionary) {
    return dictionary ? ns::MutableDictionary::withDictionary(*dictionary) : nullptr;
}

ns::Ref<ns::Dictionary> immutableObject(const ns::Ref<ns::MutableDictionary>& dictionary) {
    return dictionary ? ns::Dictionary::withStorage(dictionary->entries()) : nullptr;
}

ns::Ref<ns::Dictionary> dictionaryByAddingValue(const ns::Ref<ns::Dictionary>& dictionary,
                                                const ns::Ref<ns::Object>& value, const ns::Ref<ns::Object>& key) {
    if (!dictionary) return nullptr;
    const auto copy = ns::MutableDictionary::withDictionary(*dictionary);
    if (value)
        copy->setObject(value, key);
    else
        copy->removeObjectForKey(key);
    return immutableObject(copy);
}

ns::Ref<ns::Dictionary> dictionaryByRemovingKey(const ns::Ref<ns::Dictionary>& dictionary,
                                                const ns::Ref<ns::Object>& key) {
    return dictionary ? withoutKeys(*dictionary, std::initializer_list<ns::Ref<ns::Object>>{key}) : nullptr;
}

ns::Ref<ns::Dictionary> dictionaryByRemovingKeys(const ns::Ref<ns::Dictionary>& dictionary,
                                                 const ns::Ref<ns::Array>& keys) {
    if (!dictionary) return nullptr;
    return withoutKeys(*dictionary, keys ? keys->objects() : ns::Array::Storage());
}

ns::Ref<ns::Dictionary> dictionaryByRemovingKeys(const ns::Ref<ns::Dictionary>& dictionary,
                                                 const ns::Ref<ns::Set>& keys) {
    if (!dictionary) return nullptr;
    return withoutKeys(*dictionary, keys ? keys->members() : ns::Set::Storage());
}

}  // namespace basalt
