// The system log over syslog(3), with the sink tests put in its place.
//
// Priorities:
//
//   unified log type   syslog priority
//   fault              LOG_CRIT     a fault is the worst the unified log knows,
//                                   but LOG_ALERT and LOG_EMERG are broadcast
//                                   to every terminal, which no application
//                                   message should be
//   error              LOG_ERR
//   default            LOG_NOTICE   shown by default, like the unified log's
//                                   default messages, and above plain info
//   info               LOG_INFO
//   debug              LOG_DEBUG
//
//   older log level    the syslog priority of the same number: the older
//                      log's eight levels are syslog's, from LOG_EMERG (0)
//                      to LOG_DEBUG (7)
#include "platform/foundation/SystemLog.hpp"

#include <syslog.h>

#include <mutex>
#include <utility>

#include "platform/foundation/Assert.hpp"

namespace ns {

namespace {

constexpr const char* kSourceGroup = "platform/foundation/SystemLog";

static_assert(LOG_EMERG == ASL_LEVEL_EMERG && LOG_ERR == ASL_LEVEL_ERR && LOG_DEBUG == ASL_LEVEL_DEBUG,
              "the older log's levels are syslog's priorities");

struct SinkSlot {
    std::mutex mutex;
    SystemLogSink sink;
};

SinkSlot& sinkSlot() {
    static SinkSlot slot;
    return slot;
}

void write(SystemLogEntry::Log log, int typeOrLevel, int priority, const char* message) {
    if (!message) message = "(null)";
    {
        auto& slot = sinkSlot();
        std::lock_guard lock(slot.mutex);
        if (slot.sink) {
            slot.sink(SystemLogEntry{log, typeOrLevel, priority, message});
            return;
        }
    }
    ::syslog(priority, "%s", message);
}

int syslogPriorityOfType(os_log_type_t type) noexcept {
    switch (type) {
        case OS_LOG_TYPE_FAULT: return LOG_CRIT;
        case OS_LOG_TYPE_ERROR: return LOG_ERR;
        case OS_LOG_TYPE_INFO: return LOG_INFO;
        case OS_LOG_TYPE_DEBUG: return LOG_DEBUG;
        case OS_LOG_TYPE_DEFAULT: break;
    }
    return LOG_NOTICE;  // a value outside the enumeration is written like a default message
}

int syslogPriorityOfLevel(int level) {
    NS_ASSERT(level >= ASL_LEVEL_EMERG && level <= ASL_LEVEL_DEBUG, "asl_log", kSourceGroup);
    return level;
}

}  // namespace

void os_log_with_type(os_log_type_t type, const char* message) {
    write(SystemLogEntry::Log::Unified, type, syslogPriorityOfType(type), message);
}

void asl_log(int level, const char* message) {
    write(SystemLogEntry::Log::Older, level, syslogPriorityOfLevel(level), message);
}

void setSystemLogSink(SystemLogSink sink) {
    auto& slot = sinkSlot();
    std::lock_guard lock(slot.mutex);
    slot.sink = std::move(sink);
}

}  // namespace ns
