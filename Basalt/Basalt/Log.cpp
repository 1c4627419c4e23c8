// The leveled log: hands each formatted message to the capture file, the
// preference slots and the system log, in that order.
#include "Basalt/Basalt/Log.hpp"

#include <string>

#include "platform/appkit/AppKitVersion.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

namespace {

// The first application kit of the platform generation with the unified log.
constexpr double kUnifiedLogAppKitVersion = 1504;

void toSystemLog(std::int32_t level, const ns::Ref<ns::String>& message) {
    const std::string text = message->UTF8String();
    if (ns::NSAppKitVersionNumber >= kUnifiedLogAppKitVersion) {
        ns::os_log_with_type(kLogLevels[static_cast<std::size_t>(level)].unifiedLogType, text.c_str());
    } else {
        ns::asl_log(level, text.c_str());
    }
}

}  // namespace

void _hv_log_message(std::int32_t level, const ns::Ref<ns::String>& message) {
    _hv_log_tologfile(level, message);
    _hv_log_toprefs(level, message);
    toSystemLog(level, message);
}

}  // namespace basalt
