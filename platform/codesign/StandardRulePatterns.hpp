// Matchers for the expressions of the resource rules every seal carries:
// the platform's tool writes the same rules into every bundle it signs, and
// so does this one. Each is matched by code equivalent to the expression
// (POSIX extended, anywhere in the path, "^", "$" and "." as without
// REG_NEWLINE), which spares compiling them in every process that reads a
// seal; any other expression is compiled.
#pragma once

#include <string_view>

namespace ns::codesign {

using PathTest = bool (*)(std::string_view path);

// The matcher for one of those expressions; null for any other.
PathTest standardRuleMatcher(std::string_view pattern);

}  // namespace ns::codesign
