// Text storage, comparison, searching, conversions and changes in place.
#include "platform/foundation/String.hpp"

#include <charconv>
#include <climits>
#include <cmath>
#include <functional>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Assert.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns {

namespace {

[[noreturn]] void raiseRange(std::string_view operation, std::size_t location, std::size_t length, std::size_t limit) {
    Exception::raise(NSRangeException, std::string(operation) + ": range {" + std::to_string(location) + ", " +
                                           std::to_string(length) + "} out of bounds; string length " +
                                           std::to_string(limit));
}

void checkRange(std::string_view operation, Range range, std::size_t limit) {
    if (range.location > limit || range.length > limit - range.location)
        raiseRange(operation, range.location, range.length, limit);
}

bool isAsciiSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The leading number of text as ASCII: white space skipped, then the longest
// run of characters that may belong to a number.
std::string numericPrefix(std::u16string_view text, bool allowFraction) {
    std::size_t i = 0;
    while (i < text.size() && isAsciiSpace(text[i])) ++i;
    std::string out;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) out.push_back(static_cast<char>(text[i++]));
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool digit = c >= u'0' && c <= u'9';
        const bool fraction =
            allowFraction && (c == u'.' || c == u'e' || c == u'E' ||
                              ((c == u'+' || c == u'-') && !out.empty() && (out.back() == 'e' || out.back() == 'E')));
        if (!digit && !fraction) break;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

}  // namespace

Ref<String> String::empty() { return withUnits(std::u16string()); }

Ref<String> String::withUnits(std::u16string&& units) {
    return std::make_shared<String>(Passkey<String>(), std::move(units));
}

Ref<String> String::withUnits(std::u16string_view units) {
    return std::make_shared<String>(Passkey<String>(), std::u16string(units));
}

Ref<String> String::withUTF8(std::string_view utf8) {
    auto units = unicode::decodeUTF8(utf8);
    if (!units) return nullptr;
    return withUnits(std::move(*units));
}

Ref<String> String::withUTF8Lossy(std::string_view utf8) { return withUnits(unicode::decodeUTF8Lossy(utf8)); }

char16_t String::characterAtIndex(std::size_t index) const {
    if (index >= units_.size()) raiseRange("-[NSString characterAtIndex:]", index, 1, units_.size());
    return units_[index];
}

std::string String::UTF8String() const { return unicode::encodeUTF8(units_); }

bool String::canBeConvertedToUTF8() const noexcept { return unicode::isWellFormed(units_); }

bool String::hasPrefix(std::u16string_view prefix) const noexcept {
    return !prefix.empty() && view().starts_with(prefix);
}

bool String::hasSuffix(std::u16string_view suffix) const noexcept {
    return !suffix.empty() && view().ends_with(suffix);
}

Range String::rangeOfString(std::u16string_view other) const noexcept {
    if (other.empty()) return {NSNotFound, 0};
    const auto at = units_.find(other);
    if (at == std::u16string::npos) return {NSNotFound, 0};
    return {at, other.size()};
}

bool String::containsString(std::u16string_view other) const noexcept {
    return rangeOfString(other).location != NSNotFound;
}

Ref<String> String::substringWithRange(Range range) const {
    checkRange("-[NSString substringWithRange:]", range, units_.size());
    return withUnits(units_.substr(range.location, range.length));
}

Ref<String> String::substringFromIndex(std::size_t index) const {
    if (index > units_.size()) raiseRange("-[NSString substringFromIndex:]", index, 0, units_.size());
    return withUnits(units_.substr(index));
}

Ref<String> String::substringToIndex(std::size_t index) const {
    if (index > units_.size()) raiseRange("-[NSString substringToIndex:]", 0, index, units_.size());
    return withUnits(units_.substr(0, index));
}

Ref<String> String::stringByAppendingString(std::u16string_view other) const {
    std::u16string joined;
    joined.reserve(units_.size() + other.size());
    joined.append(units_).append(other);
    return withUnits(std::move(joined));
}

Ref<Array> String::componentsSeparatedByString(std::u16string_view separator) const {
    if (separator.empty())
        Exception::raise(NSInvalidArgumentException, "-[NSString componentsSeparatedByString:]: empty separator");
    Array::Storage pieces;
    std::size_t start = 0;
    for (;;) {
        const auto at = units_.find(separator, start);
        if (at == std::u16string::npos) break;
        pieces.push_back(withUnits(units_.substr(start, at - start)));
        start = at + separator.size();
    }
    pieces.push_back(withUnits(units_.substr(start)));
    return Array::withObjects(std::move(pieces));
}

long long String::longLongValue() const noexcept {
    std::string digits = numericPrefix(units_, false);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.erase(0, 1);
    if (digits.empty()) return 0;
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    (void)end;
    if (error == std::errc::result_out_of_range || magnitude > static_cast<unsigned long long>(LLONG_MAX))
        return negative ? LLONG_MIN : LLONG_MAX;
    return negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
}

double String::doubleValue() const noexcept {
    std::string text = numericPrefix(units_, true);
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    double value = 0;
    // from_chars takes the longest valid prefix, so "1e" reads as 1.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool String::boolValue() const noexcept {
    std::size_t i = 0;
    while (i < units_.size() && isAsciiSpace(units_[i])) ++i;
    if (i < units_.size() && (units_[i] == u'+' || units_[i] == u'-')) ++i;
    while (i < units_.size() && units_[i] == u'0') ++i;
    if (i >= units_.size()) return false;
    const char16_t c = units_[i];
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

std::string_view String::className() const { return "NSString"; }

Ref<String> String::description() const { return selfString(); }

bool String::isEqual(const Object& other) const {
    const auto* text = dynamic_cast<const String*>(&other);
    return text && text->units_ == units_;
}

std::size_t String::hash() const { return std::hash<std::u16string_view>{}(units_); }

ComparisonResult String::compare(const Object& other) const {
    const auto* text = dynamic_cast<const String*>(&other);
    if (!text) return Object::compare(other);
    const int order = units_.compare(text->units_);
    return order < 0 ? ComparisonResult::Ascending : order > 0 ? ComparisonResult::Descending : ComparisonResult::Same;
}

Ref<Object> String::valueForKey(const String& key) const {
    if (key.view() == u"length") return Number::numberWithUnsignedInteger(units_.size());
    return Object::valueForKey(key);
}

Ref<Object> String::copy() const { return self(); }

Ref<MutableString> MutableString::withString(std::u16string_view units) {
    return std::make_shared<MutableString>(Passkey<MutableString>(), std::u16string(units));
}

void MutableString::insertString(std::u16string_view other, std::size_t index) {
    if (index > units_.size()) raiseRange("-[NSMutableString insertString:atIndex:]", index, 0, units_.size());
    units_.insert(index, other);
}

void MutableString::deleteCharactersInRange(Range range) {
    checkRange("-[NSMutableString deleteCharactersInRange:]", range, units_.size());
    units_.erase(range.location, range.length);
}

void MutableString::replaceCharactersInRange(Range range, std::u16string_view replacement) {
    checkRange("-[NSMutableString replaceCharactersInRange:withString:]", range, units_.size());
    units_.replace(range.location, range.length, replacement);
}

std::size_t MutableString::replaceOccurrencesOfString(std::u16string_view target, std::u16string_view replacement,
                                                      Range range) {
    checkRange("-[NSMutableString replaceOccurrencesOfString:withString:options:range:]", range, units_.size());
    if (target.empty()) return 0;
    std::u16string result(units_, 0, range.location);
    std::size_t count = 0;
    std::size_t at = range.location;
    while (at < range.end()) {
        const auto found = units_.find(target, at);
        if (found == std::u16string::npos || found + target.size() > range.end()) break;
        result.append(units_, at, found - at).append(replacement);
        at = found + target.size();
        ++count;
    }
    result.append(units_, at);
    units_ = std::move(result);
    return count;
}

std::string_view MutableString::className() const { return "NSMutableString"; }

Ref<Object> MutableString::copy() const { return String::withUnits(units_); }

Ref<String> operator""_s(const char16_t* units, std::size_t length) {
    return String::withUnits(std::u16string_view(units, length));
}

Ref<String> operator""_s(const char* utf8, std::size_t length) {
    auto text = String::withUTF8(std::string_view(utf8, length));
    NS_ASSERT(text, "operator\"\"_s", "platform/foundation/String");
    return text;
}

std::string utf8(const Ref<String>& text) { return text ? text->UTF8String() : std::string(); }

}  // namespace ns
