// Boxed numbers: conversions, descriptions and numeric equality.
#include "platform/foundation/Number.hpp"

#include <charconv>
#include <cmath>
#include <functional>

#include "platform/foundation/String.hpp"

namespace ns {

namespace {

// -1, 0 or 1 as a is below, equal to or above b, exactly for every pair of
// integers and by double precision when either is a double.
int numericOrder(const Number& a, const Number& b) {
    if (a.isIntegral() && b.isIntegral()) {
        const bool aNegative = a.kind() != Number::Kind::Unsigned && a.integerValue() < 0;
        const bool bNegative = b.kind() != Number::Kind::Unsigned && b.integerValue() < 0;
        if (aNegative != bNegative) return aNegative ? -1 : 1;
        if (aNegative) {
            const auto x = a.integerValue(), y = b.integerValue();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const auto x = a.unsignedIntegerValue(), y = b.unsignedIntegerValue();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const double x = a.doubleValue(), y = b.doubleValue();
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

Ref<Number> Number::numberWithBool(bool value) {
    static const auto yes = std::make_shared<Number>(Kind::Boolean, Bits{1, 1, 1});
    static const auto no = std::make_shared<Number>(Kind::Boolean, Bits{0, 0, 0});
    return value ? yes : no;
}

Ref<Number> Number::numberWithInteger(std::int64_t value) {
    return std::make_shared<Number>(Kind::Signed,
                                    Bits{value, static_cast<std::uint64_t>(value), static_cast<double>(value)});
}

Ref<Number> Number::numberWithUnsignedInteger(std::uint64_t value) {
    return std::make_shared<Number>(Kind::Unsigned,
                                    Bits{static_cast<std::int64_t>(value), value, static_cast<double>(value)});
}

Ref<Number> Number::numberWithDouble(double value) {
    // Casting a double outside the integer range is undefined; clamp first.
    const double clamped = std::isnan(value) ? 0 : std::fmax(std::fmin(value, 9.2e18), -9.2e18);
    const auto asSigned = static_cast<std::int64_t>(clamped);
    const auto asUnsigned =
        value >= 0 && value < 1.8e19 ? static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(asSigned);
    return std::make_shared<Number>(Kind::Double, Bits{asSigned, asUnsigned, value});
}

bool Number::boolValue() const noexcept {
    return kind_ == Kind::Double ? bits_.doubleValue != 0 : bits_.unsignedValue != 0;
}

std::int64_t Number::integerValue() const noexcept { return bits_.signedValue; }

std::uint64_t Number::unsignedIntegerValue() const noexcept { return bits_.unsignedValue; }

double Number::doubleValue() const noexcept { return bits_.doubleValue; }

std::string_view Number::className() const { return kind_ == Kind::Boolean ? "__NSCFBoolean" : "NSNumber"; }

Ref<String> Number::description() const {
    char buffer[64];
    std::to_chars_result written{};
    switch (kind_) {
        case Kind::Boolean:
        case Kind::Unsigned: written = std::to_chars(buffer, buffer + sizeof buffer, bits_.unsignedValue); break;
        case Kind::Signed: written = std::to_chars(buffer, buffer + sizeof buffer, bits_.signedValue); break;
        case Kind::Double:
            if (std::isnan(bits_.doubleValue)) return u"nan"_s;
            if (std::isinf(bits_.doubleValue)) return bits_.doubleValue > 0 ? u"inf"_s : u"-inf"_s;
            written = std::to_chars(buffer, buffer + sizeof buffer, bits_.doubleValue);
            break;
    }
    return String::withUnits(std::u16string(buffer, written.ptr));
}

bool Number::isEqual(const Object& other) const {
    const auto* number = dynamic_cast<const Number*>(&other);
    return number && numericOrder(*this, *number) == 0;
}

std::size_t Number::hash() const {
    const double value = bits_.doubleValue;
    // Equal numbers of different kinds must hash alike.
    if (isIntegral() || (value == std::trunc(value) && std::fabs(value) < 9.2e18))
        return std::hash<std::uint64_t>{}(isIntegral() ? bits_.unsignedValue
                                                       : static_cast<std::uint64_t>(bits_.signedValue));
    return std::hash<double>{}(value);
}

ComparisonResult Number::compare(const Object& other) const {
    const auto* number = dynamic_cast<const Number*>(&other);
    if (!number) return Object::compare(other);
    return static_cast<ComparisonResult>(numericOrder(*this, *number));
}

}  // namespace ns
