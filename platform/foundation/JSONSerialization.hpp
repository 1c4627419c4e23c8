// JSON to and from the object model, over nlohmann-json.
//
// How JSON maps into our values, both ways:
//
//   JSON            value                     notes
//   object          Dictionary                keys are Strings; a repeated key keeps its last value
//   array           Array
//   string          String                    UTF-8 in the data, UTF-16 in the String
//   true, false     Number (Boolean)          written back as true and false
//   integer         Number (Signed)           Unsigned when beyond the signed 64-bit range
//   other number    Number (Double)           integers beyond 64 bits read as Double too
//   null            Null::null()
//
// Writing takes the same classes (changeable or not) and writes compact JSON
// in UTF-8: no white space, dictionary keys in ascending order of their
// UTF-8 bytes, "/" written as "\/", integers and integral doubles below 2^63
// in magnitude without a fraction ("3", not "3.0"), other doubles in the
// shortest form that reads back the same ("0.1", "1e+300").
//
// Failures follow the platform: an object JSON cannot represent (a date, a
// dictionary key that is not a String, a number that is not finite, a
// top-level value that is not a list or a dictionary without
// FragmentsAllowed) raises NSInvalidArgumentException, as a programming
// error; a text with an unpaired surrogate, which has no UTF-8 form, and
// nesting deeper than kMaximumJSONDepth give absent with an error. Reading
// accepts UTF-8 (a leading byte-order mark is skipped); bad input gives
// absent with an error in NSCocoaErrorDomain, code 3840, whose debug
// description says what is wrong where. Outside input costs memory in
// proportion to its size and no more: nesting is bounded as above, numbers
// by kMaximumJSONNumberLength, and the error's text stays short whatever
// the input (JSONScreen.hpp).
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

class Data;
class Error;

// Containers and texts nested deeper than this are refused both ways, so that
// neither outside input nor a runaway structure can exhaust the stack.
inline constexpr std::size_t kMaximumJSONDepth = 512;
// Numbers longer than this are refused in reading, far beyond the digits
// any double or 64-bit integer needs.
inline constexpr std::size_t kMaximumJSONNumberLength = 1000;

enum JSONReadingOptions : unsigned {
    NSJSONReadingMutableContainers = 1U << 0,
    NSJSONReadingMutableLeaves = 1U << 1,
    NSJSONReadingFragmentsAllowed = 1U << 2,
};

enum JSONWritingOptions : unsigned {
    NSJSONWritingFragmentsAllowed = 1U << 2,
    NSJSONWritingWithoutEscapingSlashes = 1U << 3,
};

class JSONSerialization {
public:
    // The value in data; absent with *error (when asked for) when data is
    // not JSON. Raises NSInvalidArgumentException for absent data.
    static Ref<Object> JSONObjectWithData(const Ref<Data>& data, unsigned options, Ref<Error>* error);
    // The JSON text of object as UTF-8 bytes.
    static Ref<Data> dataWithJSONObject(const Ref<Object>& object, unsigned options, Ref<Error>* error);
    // Whether dataWithJSONObject without options would write object without
    // raising.
    static bool isValidJSONObject(const Ref<Object>& object);
};

}  // namespace ns
