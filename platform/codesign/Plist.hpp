// A thin owner of libplist trees, the reads this library makes of them, and
// guarded parsing of property lists from outside.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <plist/plist.h>

#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/PropertyListGuard.hpp"

namespace ns::codesign {

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Plist = std::unique_ptr<void, PlistDeleter>;

// XML or binary; null when the bytes are not a property list or are beyond the limits.
Plist parsePlist(ByteView bytes, const PropertyListLimits& limits = {});
std::string plistToXml(plist_t node);

plist_t dictionaryItem(plist_t dictionary, const std::string& key);  // null unless a dictionary with that key
std::optional<std::string> stringValue(plist_t node);
std::optional<bool> boolValue(plist_t node);
std::optional<Bytes> dataValue(plist_t node);
// Calls visit for each entry of a dictionary, in the dictionary's order.
void forEachEntry(plist_t dictionary, const std::function<void(const std::string&, plist_t)>& visit);
bool isDictionary(plist_t node);

}  // namespace ns::codesign
