// Free functions that build common values in one call: formatted text,
// key-by-key descriptions, temporary folders, rectangles, colours and random
// numbers. Predicates have their own header.
#pragma once

#include <cstdint>

#include "platform/foundation/Format.hpp"
#include "platform/foundation/String.hpp"

namespace ns {
class Array;
class Color;
class Value;
}  // namespace ns

namespace basalt {

// Formatted text by the platform's format syntax; the one way the library
// composes messages, keys and paths. "%@" of an absent object is "(null)".
template <class... Arguments>
ns::Ref<ns::String> makeString(const ns::FormatText& format, const Arguments&... arguments) {
    return ns::stringWithFormat(format, arguments...);
}

// For each key in order: a line feed, the key, ": " and the description of
// the object's value for the key ("(null)" when absent).
ns::Ref<ns::String> makeDescription(const ns::Ref<ns::Object>& object, const ns::Ref<ns::Array>& keys);

// A new, empty folder, readable only by its owner, named after the running
// bundle's identifier with six unique characters, in the user's temporary
// folder; absent when it cannot be made.
ns::Ref<ns::String> makeTempFolder();

ns::Ref<ns::Value> makeRectValue(double x, double y, double width, double height);
// Components from 0 to 1.
ns::Ref<ns::Color> makeColor(double red, double green, double blue, double alpha);
// Components from 0 to 255, alpha included.
ns::Ref<ns::Color> makeColor255(double red, double green, double blue, double alpha);

// A number from a to b, both ends included, from the C library's random().
double generateRandomFloatBetween(double a, double b);
std::int32_t generateRandomIntBetween(std::int32_t a, std::int32_t b);

}  // namespace basalt
