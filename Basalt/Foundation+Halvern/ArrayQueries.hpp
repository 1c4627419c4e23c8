// Questions about a list: membership, emptiness, access that cannot fail,
// and a search by one entry of dictionary-like members.
//
// An absent receiver answers false or absent.
#pragma once

#include <cstddef>

#include "platform/foundation/Object.hpp"

namespace ns {
class Array;
}  // namespace ns

namespace basalt {

// Whether a member is equal to object.
bool contains(const ns::Ref<ns::Array>& list, const ns::Ref<ns::Object>& object);
bool empty(const ns::Ref<ns::Array>& list);
// The member at index; absent when index is not below the count.
ns::Ref<ns::Object> safeObjectAtIndex(const ns::Ref<ns::Array>& list, std::size_t index);
// Whether some member's value for key equals value: a dictionary's entry
// under key, or for any other member its key-value lookup (which raises
// NSUndefinedKeyException for a member without that property). Members
// without a value do not match; the search stops at the first match.
bool containsDictionaryWithKey(const ns::Ref<ns::Array>& list, const ns::Ref<ns::String>& key,
                               const ns::Ref<ns::Object>& value);

}  // namespace basalt
