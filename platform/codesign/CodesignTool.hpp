// The codesign program's work: running each form of its command line and
// reporting in the platform tool's shape. Verdicts and descriptions go to
// standard error, echoing each path as given; entitlements and requirements
// go to standard output. Exit statuses are the platform's, the same on every
// path: 0 success, 1 failure, 2 usage, 3 a requirement not satisfied.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace ns::codesign {

namespace exit_status {
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;
inline constexpr int kUsage = 2;
inline constexpr int kRequirementFailed = 3;
}  // namespace exit_status

// Runs the tool on the arguments after the program name; answers its exit status.
int runCodesign(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace ns::codesign
