// The reads this library makes of libplist trees, and screened parsing of
// property lists from outside.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <plist/plist.h>

#include "platform/base/PlistTree.hpp"
#include "platform/codesign/Bytes.hpp"

namespace ns::codesign {

using Plist = PlistNode;

// The size of the largest property list read unless a caller says otherwise.
inline constexpr std::size_t kMaximumPlistBytes = 16u << 20;

// XML or binary; null when the bytes are not a property list that passes
// the screen, or are larger than maximumBytes.
Plist parsePlist(ByteView bytes, std::size_t maximumBytes = kMaximumPlistBytes);
std::string plistToXml(plist_t node);

plist_t dictionaryItem(plist_t dictionary, const std::string& key);  // null unless a dictionary with that key
std::optional<std::string> stringValue(plist_t node);
std::optional<bool> boolValue(plist_t node);
std::optional<Bytes> dataValue(plist_t node);
// Calls visit for each entry of a dictionary, in the dictionary's order.
void forEachEntry(plist_t dictionary, const std::function<void(const std::string&, plist_t)>& visit);
bool isDictionary(plist_t node);

}  // namespace ns::codesign
