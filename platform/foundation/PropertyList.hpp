// Property-list serialization: XML and binary property lists to and from the
// object model (text, integer, real, boolean, date, data, list, dictionary).
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

class Data;
class Error;

enum class PropertyListFormat { XML = 100, Binary = 200 };

// Read options: unchangeable values, changeable collections, or changeable
// collections and texts and data.
enum class PropertyListMutability { Immutable = 0, MutableContainers = 1, MutableContainersAndLeaves = 2 };

class PropertyListSerialization {
public:
    // The value in data, XML or binary. Absent on failure, with *error (when
    // asked for) describing it; *format (when asked for) tells which encoding
    // was read.
    static Ref<Object> propertyListWithData(const Ref<Data>& data, PropertyListMutability options,
                                            PropertyListFormat* format, Ref<Error>* error);
    // Absent, with *error, when plist holds a value no property list can, or
    // one the format cannot spell (XML holds neither U+0000 nor dates outside
    // the years 1 to 9999).
    static Ref<Data> dataWithPropertyList(const Ref<Object>& plist, PropertyListFormat format, Ref<Error>* error);
    // True when plist and everything in it are property-list values: texts
    // (any UTF-16 code units, U+0000 included), numbers, data, finite dates,
    // and lists and dictionaries keyed by text, nested at most 512 deep.
    static bool propertyListIsValid(const Ref<Object>& plist);
    // A copy all the way down, its collections (and with
    // MutableContainersAndLeaves its texts and data) changeable as asked;
    // absent when plist is not a valid property list.
    static Ref<Object> propertyListDeepCopy(const Ref<Object>& plist, PropertyListMutability options);
};

}  // namespace ns
