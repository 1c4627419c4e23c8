// Boxed numbers: signed and unsigned 64-bit integers, doubles and booleans.
// Equality and order are numeric across kinds and exact, as the platform's
// are: the integer 2^53 + 1 is not equal to the double 2^53, and true is 1.
// Not-a-number is equal to no number; equal numbers hash alike.
#pragma once

#include <cstdint>

#include "platform/foundation/Object.hpp"

namespace ns {

class Number final : public Object {
public:
    enum class Kind { Boolean, Signed, Unsigned, Double };

    static Ref<Number> numberWithBool(bool value);
    static Ref<Number> numberWithInteger(std::int64_t value);
    static Ref<Number> numberWithUnsignedInteger(std::uint64_t value);
    static Ref<Number> numberWithDouble(double value);
    static Ref<Number> numberWithFloat(float value) { return numberWithDouble(value); }

    Kind kind() const noexcept { return kind_; }
    bool isBoolean() const noexcept { return kind_ == Kind::Boolean; }
    bool isIntegral() const noexcept { return kind_ != Kind::Double; }

    bool boolValue() const noexcept;
    std::int64_t integerValue() const noexcept;
    std::uint64_t unsignedIntegerValue() const noexcept;
    double doubleValue() const noexcept;
    float floatValue() const noexcept { return static_cast<float>(doubleValue()); }
    // The description: "1", "-3", "2.5", "1e+20"; booleans as "1" and "0".
    Ref<String> stringValue() const { return description(); }

    std::string_view className() const override;
    Ref<String> description() const override;
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    ComparisonResult compare(const Object& other) const override;

    // The value in each form the accessors answer.
    struct Bits {
        std::int64_t signedValue = 0;
        std::uint64_t unsignedValue = 0;
        double doubleValue = 0;
    };
    Number(Passkey<Number>, Kind kind, Bits bits) : kind_(kind), bits_(bits) {}

private:
    Kind kind_;
    Bits bits_;
};

}  // namespace ns
