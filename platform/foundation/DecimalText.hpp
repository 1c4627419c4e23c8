// The shortest decimal text that reads back as the same double, as the
// platform's descriptions print numbers: "1", "2.5", "1e+20".
#pragma once

#include <charconv>
#include <string>

namespace ns {

inline std::string shortestDecimalText(double value) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

}  // namespace ns
