// The shortest decimal text that reads back as the same double, laid out as
// the platform's number descriptions are: plain notation ("100000", "0.001")
// unless the decimal exponent is below -4 or at least 17, then scientific
// ("1e+20", "1.5e-07"). Not-a-number is "nan", infinities "inf" and "-inf".
#pragma once

#include <string>

namespace ns {

std::string shortestDecimalText(double value);

}  // namespace ns
