// Dictionaries turned into encoded data and into copies: changeable and
// unchangeable ones, and ones with a key added or removed. The literal text
// of a dictionary is in ValueLiterals.hpp, its property-style reads in
// DictionaryProperties.hpp.
//
// None of these changes the dictionary; an absent receiver gives absent.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Array;
class Data;
class Dictionary;
class MutableDictionary;
class Set;
}  // namespace ns

namespace basalt {

// Compact JSON (JSONSerialization.hpp tells how values map). Keys must be
// texts and values representable in JSON, or NSInvalidArgumentException is
// raised; when the encoder answers no data or an error, logs "Error: JSON
// write fails! input %@ data %@ err %@" at level 3 and answers absent.
ns::Ref<ns::Data> JSONData(const ns::Ref<ns::Dictionary>& dictionary);
// An XML property list (version 1.0); when the encoder fails, logs
// "Error: XML write fails! input %@ data %@ err %@" at level 3 and answers
// absent.
ns::Ref<ns::Data> XMLData(const ns::Ref<ns::Dictionary>& dictionary);
ns::Ref<ns::MutableDictionary> mutableObject(const ns::Ref<ns::Dictionary>& dictionary);
ns::Ref<ns::Dictionary> immutableObject(const ns::Ref<ns::MutableDictionary>& dictionary);

// A copy in which key maps to value; with an absent value, a copy without
// key. An absent key raises NSInvalidArgumentException when there is a
// value to store under it.
ns::Ref<ns::Dictionary> dictionaryByAddingValue(const ns::Ref<ns::Dictionary>& dictionary,
                                                const ns::Ref<ns::Object>& value, const ns::Ref<ns::Object>& key);
// A copy without key; keys the dictionary lacks change nothing.
ns::Ref<ns::Dictionary> dictionaryByRemovingKey(const ns::Ref<ns::Dictionary>& dictionary,
                                                const ns::Ref<ns::Object>& key);
// A copy without any of keys.
ns::Ref<ns::Dictionary> dictionaryByRemovingKeys(const ns::Ref<ns::Dictionary>& dictionary,
                                                 const ns::Ref<ns::Array>& keys);
ns::Ref<ns::Dictionary> dictionaryByRemovingKeys(const ns::Ref<ns::Dictionary>& dictionary,
                                                 const ns::Ref<ns::Set>& keys);

}  // namespace basalt
