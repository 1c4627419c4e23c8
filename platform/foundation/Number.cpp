// Boxed numbers: conversions, descriptions and numeric equality.
#include "platform/foundation/Number.hpp"

#include <cmath>
#include <functional>
#include <limits>

#include "platform/foundation/DecimalText.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

// Every 64-bit integer and every double is exactly a long double here, so
// comparing two numbers as long doubles is exact, as the platform compares a
// wide integer with a double: 2^53 + 1 is not 2^53.
static_assert(std::numeric_limits<long double>::digits >= 64, "long double must hold every 64-bit integer exactly");

long double exactValue(const Number& number) {
    switch (number.kind()) {
        case Number::Kind::Boolean:
        case Number::Kind::Unsigned: return static_cast<long double>(number.unsignedIntegerValue());
        case Number::Kind::Signed: return static_cast<long double>(number.integerValue());
        case Number::Kind::Double: return number.doubleValue();
    }
    return 0;
}

// -1, 0 or 1 as a is below, equal to or above b. Not-a-number orders below
// every other number and the same as itself, so that sorting stays a strict
// weak order; it is equal to nothing all the same (see isEqual).
int numericOrder(const Number& a, const Number& b) {
    const long double x = exactValue(a), y = exactValue(b);
    const bool xIsNaN = std::isnan(x), yIsNaN = std::isnan(y);
    if (xIsNaN || yIsNaN) return xIsNaN == yIsNaN ? 0 : xIsNaN ? -1 : 1;
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

Ref<Number> Number::numberWithBool(bool value) {
    static const auto yes = std::make_shared<Number>(Passkey<Number>(), Kind::Boolean, Bits{1, 1, 1});
    static const auto no = std::make_shared<Number>(Passkey<Number>(), Kind::Boolean, Bits{0, 0, 0});
    return value ? yes : no;
}

Ref<Number> Number::numberWithInteger(std::int64_t value) {
    return std::make_shared<Number>(Passkey<Number>(), Kind::Signed,
                                    Bits{value, static_cast<std::uint64_t>(value), static_cast<double>(value)});
}

Ref<Number> Number::numberWithUnsignedInteger(std::uint64_t value) {
    return std::make_shared<Number>(Passkey<Number>(), Kind::Unsigned,
                                    Bits{static_cast<std::int64_t>(value), value, static_cast<double>(value)});
}

Ref<Number> Number::numberWithDouble(double value) {
    // Casting a double outside the integer range is undefined; clamp first.
    const double clamped = std::isnan(value) ? 0 : std::fmax(std::fmin(value, 9.2e18), -9.2e18);
    const auto asSigned = static_cast<std::int64_t>(clamped);
    const auto asUnsigned =
        value >= 0 && value < 1.8e19 ? static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(asSigned);
    return std::make_shared<Number>(Passkey<Number>(), Kind::Double, Bits{asSigned, asUnsigned, value});
}

bool Number::boolValue() const noexcept {
    return kind_ == Kind::Double ? bits_.doubleValue != 0 : bits_.unsignedValue != 0;
}

std::int64_t Number::integerValue() const noexcept { return bits_.signedValue; }

std::uint64_t Number::unsignedIntegerValue() const noexcept { return bits_.unsignedValue; }

double Number::doubleValue() const noexcept { return bits_.doubleValue; }

std::string_view Number::className() const { return kind_ == Kind::Boolean ? "__NSCFBoolean" : "NSNumber"; }

Ref<String> Number::description() const {
    switch (kind_) {
        case Kind::Boolean:
        case Kind::Unsigned: return String::withUTF8Lossy(std::to_string(bits_.unsignedValue));
        case Kind::Signed: return String::withUTF8Lossy(std::to_string(bits_.signedValue));
        case Kind::Double: return String::withUTF8Lossy(shortestDecimalText(bits_.doubleValue));
    }
    return String::empty();
}

bool Number::isEqual(const Object& other) const {
    const auto* number = dynamic_cast<const Number*>(&other);
    // Not-a-number is equal to no number, itself included.
    return number && numericOrder(*this, *number) == 0 && !std::isnan(exactValue(*this));
}

std::size_t Number::hash() const {
    // Equal numbers hash alike whatever their kinds: a whole number in the
    // 64-bit integer range hashes as that integer, any other double by value.
    const long double value = exactValue(*this);
    constexpr long double kSignedLowest = -0x1p63L, kUnsignedEnd = 0x1p64L;
    if (value == std::trunc(value) && value >= kSignedLowest && value < kUnsignedEnd) {
        const auto bits = value < 0 ? static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                                    : static_cast<std::uint64_t>(value);
        return std::hash<std::uint64_t>{}(bits);
    }
    return std::isnan(value) ? 0 : std::hash<double>{}(bits_.doubleValue);
}

ComparisonResult Number::compare(const Object& other) const {
    const auto* number = dynamic_cast<const Number*>(&other);
    if (!number) return Object::compare(other);
    return static_cast<ComparisonResult>(numericOrder(*this, *number));
}

}  // namespace ns
