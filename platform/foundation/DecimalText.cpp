// Shortest round-trip digits from the standard library, laid out by the
// exponent.
#include "platform/foundation/DecimalText.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace ns {

namespace {

// Exponents in [kLowestPlainExponent, kFirstScientificExponent) are written
// without an exponent.
constexpr int kLowestPlainExponent = -4;
constexpr int kFirstScientificExponent = 17;

}  // namespace

std::string shortestDecimalText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";

    // "-d.ddde+XX": the shortest digits that read back as value.
    char buffer[40];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const auto e = scientific.find('e');
    int exponent = 0;
    std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1), scientific.data() + scientific.size(),
                    exponent);
    if (exponent < kLowestPlainExponent || exponent >= kFirstScientificExponent) return std::string(scientific);

    const bool negative = scientific.front() == '-';
    std::string digits;
    for (const char c : scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.') digits.push_back(c);

    std::string out = negative ? "-" : "";
    if (exponent < 0) {
        out.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
        return out;
    }
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= integerDigits) return out.append(digits).append(integerDigits - digits.size(), '0');
    return out.append(digits, 0, integerDigits).append(".").append(digits, integerDigits);
}

}  // namespace ns
