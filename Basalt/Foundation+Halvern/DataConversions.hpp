// Byte data turned into values: text of an encoding nobody gave, JSON
// values, and a changeable copy.
//
// Failures answer absent and are logged at level 3. The input in a failure
// line is the data's description when the data is at most 1024 bytes long;
// longer data is described by its first 1024 bytes and its length, so that a
// line never grows with its input. An absent receiver gives absent and logs
// nothing.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Array;
class Data;
class Dictionary;
class MutableData;
}  // namespace ns

namespace basalt {

// The bytes as text. From application-kit version 1343 on, the platform's
// detection is asked first (StringEncoding.hpp). Then bytes that begin with
// a UTF-16 byte-order mark are read as UTF-16, in that order. Then, in
// turn, UTF-8, ISO Latin 1, ASCII and UTF-16; as ISO Latin 1 takes any
// byte, the search ends there. Empty data is the empty text. Were there no
// text, "Error: could not create string from data %@" would be logged.
ns::Ref<ns::String> string(const ns::Ref<ns::Data>& data);
// The list or dictionary the JSON text stands for, immutable all through;
// a bare value at the top is no JSON text. Otherwise logs "Error: JSON read
// fails! input %@ dict %@ err %@" with the data, the value read and the
// reader's error, and answers absent.
ns::Ref<ns::Object> JSONObject(const ns::Ref<ns::Data>& data);
// JSONObject when it is a list; otherwise also logs "Error: JSON read
// fails! input is class %@ instead of array" with the class of what was
// read ((null) when nothing was).
ns::Ref<ns::Array> JSONArray(const ns::Ref<ns::Data>& data);
// The same for a dictionary: "... instead of dictionary".
ns::Ref<ns::Dictionary> JSONDictionary(const ns::Ref<ns::Data>& data);
ns::Ref<ns::MutableData> mutableObject(const ns::Ref<ns::Data>& data);

}  // namespace basalt
