// The application-kit version number that code checks to choose between
// older and newer platform behaviour.
#pragma once

namespace ns {

// A current version (that of macOS 14). Tests lower it to exercise the
// older paths.
inline constexpr double kCurrentAppKitVersionNumber = 2487;
extern double NSAppKitVersionNumber;

}  // namespace ns
