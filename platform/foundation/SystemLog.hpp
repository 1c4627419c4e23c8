// The system log: the unified log, whose messages carry a type, and the older
// log, whose messages carry a level from 0 to 7. Both are written to syslog(3)
// with the priority that matches their severity (the table is in
// SystemLog.cpp). Tests replace syslog with a sink that receives what a call
// would have written.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace ns {

// The unified log's message types.
enum os_log_type_t : std::uint8_t {
    OS_LOG_TYPE_DEFAULT = 0x00,
    OS_LOG_TYPE_INFO = 0x01,
    OS_LOG_TYPE_DEBUG = 0x02,
    OS_LOG_TYPE_ERROR = 0x10,
    OS_LOG_TYPE_FAULT = 0x11,
};

// The older log's levels, most severe first.
inline constexpr int ASL_LEVEL_EMERG = 0;
inline constexpr int ASL_LEVEL_ALERT = 1;
inline constexpr int ASL_LEVEL_CRIT = 2;
inline constexpr int ASL_LEVEL_ERR = 3;
inline constexpr int ASL_LEVEL_WARNING = 4;
inline constexpr int ASL_LEVEL_NOTICE = 5;
inline constexpr int ASL_LEVEL_INFO = 6;
inline constexpr int ASL_LEVEL_DEBUG = 7;

// Writes message (UTF-8; null writes "(null)") to the unified log's default
// log object with the type. The message is always the argument of "%s",
// never a format, so "%" in it is written as it stands.
void os_log_with_type(os_log_type_t type, const char* message);

// Writes message to the older log at level, in the same way. A level outside
// 0 to 7 is a programming error.
void asl_log(int level, const char* message);

// One message as it would reach syslog.
struct SystemLogEntry {
    enum class Log { Unified, Older };
    Log log;
    int typeOrLevel;           // the os_log_type_t of a unified message, the level of an older one
    int priority;              // the syslog priority it is written with
    std::string_view message;  // valid only during the call of the sink
};

using SystemLogSink = std::function<void(const SystemLogEntry&)>;

// Sends every message to sink instead of syslog; an empty sink sends them to
// syslog again. The sink is called for one message at a time, from whichever
// thread logs, so a sink that only records needs no lock of its own; it must
// not write to the system log itself.
void setSystemLogSink(SystemLogSink sink);

}  // namespace ns
