// Points in time, as seconds since the reference date 2001-01-01 00:00:00 UTC.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

class Date final : public Object {
public:
    // Seconds between 1970-01-01 and the reference date.
    static constexpr double kTimeIntervalSince1970 = 978307200.0;

    Date(Passkey<Date>, double sinceReferenceDate) : sinceReferenceDate_(sinceReferenceDate) {}

    static Ref<Date> date();  // now
    static Ref<Date> withTimeIntervalSinceReferenceDate(double seconds);
    static Ref<Date> withTimeIntervalSince1970(double seconds);

    double timeIntervalSinceReferenceDate() const noexcept { return sinceReferenceDate_; }
    double timeIntervalSince1970() const noexcept { return sinceReferenceDate_ + kTimeIntervalSince1970; }
    Ref<Date> dateByAddingTimeInterval(double seconds) const;

    std::string_view className() const override;
    // "2024-05-01 13:45:10 +0000", in UTC.
    Ref<String> description() const override;
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    ComparisonResult compare(const Object& other) const override;

private:
    double sinceReferenceDate_;
};

}  // namespace ns
