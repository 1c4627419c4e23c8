// Points in time and their plain UTC description.
#include "platform/foundation/Date.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>

#include "platform/foundation/String.hpp"

namespace ns {

Ref<Date> Date::date() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return withTimeIntervalSince1970(std::chrono::duration<double>(now).count());
}

Ref<Date> Date::withTimeIntervalSinceReferenceDate(double seconds) {
    return std::make_shared<Date>(Passkey<Date>(), seconds);
}

Ref<Date> Date::withTimeIntervalSince1970(double seconds) {
    return withTimeIntervalSinceReferenceDate(seconds - kTimeIntervalSince1970);
}

Ref<Date> Date::dateByAddingTimeInterval(double seconds) const {
    return withTimeIntervalSinceReferenceDate(sinceReferenceDate_ + seconds);
}

std::string_view Date::className() const { return "NSDate"; }

Ref<String> Date::description() const {
    const auto seconds = static_cast<std::time_t>(std::floor(timeIntervalSince1970()));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d +0000", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return String::withUTF8Lossy(buffer);
}

bool Date::isEqual(const Object& other) const {
    const auto* date = dynamic_cast<const Date*>(&other);
    return date && date->sinceReferenceDate_ == sinceReferenceDate_;
}

std::size_t Date::hash() const { return std::hash<double>{}(sinceReferenceDate_); }

ComparisonResult Date::compare(const Object& other) const {
    const auto* date = dynamic_cast<const Date*>(&other);
    if (!date) return Object::compare(other);
    if (sinceReferenceDate_ < date->sinceReferenceDate_) return ComparisonResult::Ascending;
    if (sinceReferenceDate_ > date->sinceReferenceDate_) return ComparisonResult::Descending;
    return ComparisonResult::Same;
}

}  // namespace ns
