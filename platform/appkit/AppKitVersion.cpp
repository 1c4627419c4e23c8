// The process-wide application-kit version number.
#include "platform/appkit/AppKitVersion.hpp"

namespace ns {

double NSAppKitVersionNumber = kCurrentAppKitVersionNumber;

}  // namespace ns
