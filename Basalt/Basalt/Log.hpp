// The leveled log every report of the library goes through. A message goes,
// in this order, to the capture file (when the application has opened one),
// to the rotating preference slots of its level, and to the system log.
//
// Levels run from 0 (most severe) to 7; the library's own reports use 3.
// Everything here may be called from any thread.
#pragma once

#include <array>
#include <cstdint>

#include "Basalt/Basalt/Constructors.hpp"
#include "Basalt/Basalt/SourceGroups.hpp"
#include "platform/foundation/Assert.hpp"
#include "platform/foundation/SystemLog.hpp"

namespace ns {
class URL;
}  // namespace ns

namespace basalt {

inline constexpr std::int32_t kLogLevelCount = 8;

struct LogLevel {
    const char* name;
    // The type a message of the level has in the unified system log; in the
    // older system log the level is its own level.
    ns::os_log_type_t unifiedLogType;
};

// By level: the names every destination writes, and the system log's view of
// each level. "Info" has the debug type, not the info type, on purpose: the
// two least severe levels are one kind of message in the unified log.
inline constexpr std::array<LogLevel, kLogLevelCount> kLogLevels = {{
    {"Emergency", ns::OS_LOG_TYPE_FAULT},
    {"Alert", ns::OS_LOG_TYPE_FAULT},
    {"Critical", ns::OS_LOG_TYPE_FAULT},
    {"Error", ns::OS_LOG_TYPE_ERROR},
    {"Warning", ns::OS_LOG_TYPE_DEFAULT},
    {"Notice", ns::OS_LOG_TYPE_DEFAULT},
    {"Info", ns::OS_LOG_TYPE_DEBUG},
    {"Debug", ns::OS_LOG_TYPE_DEBUG},
}};

// A formatted message, to every destination in turn; hv_log_level has
// checked the level.
void _hv_log_message(std::int32_t level, const ns::Ref<ns::String>& message);

// Logs the text of format with arguments (as makeString builds it) at level.
// A level outside 0 to 7 stops the process before anything is formatted or
// written.
template <class... Arguments>
void hv_log_level(std::int32_t level, const ns::FormatText& format, const Arguments&... arguments) {
    NS_ASSERT(level >= 0, "hv_log_level", kBasaltGroup);
    NS_ASSERT(level < 8, "hv_log_level", kBasaltGroup);
    _hv_log_message(level, makeString(format, arguments...));
}

// Stores message in the next slot of the application's own ring of records,
// "basalt_logtoprefs_pos0" to "basalt_logtoprefs_pos42" in the preference
// store. The library never writes there itself.
void log_to_prefs(const ns::Ref<ns::String>& message);

// Stores message in the next of the level's ten slots,
// "basalt_asl_lev<level>_pos0" to "..._pos9".
void _hv_log_toprefs(std::int32_t level, const ns::Ref<ns::String>& message);

// Copies every message logged from now on into the file at url, one line
// each: "Mar 03 14:05  Pelloray[512] <Error>: the message\n", the day as
// "MMM dd" in en_US and the time in the user's short style, from two
// readings of the clock, then the application's name, the process
// identifier and the level's name. A missing file is made empty; an
// existing one longer than maximumSize bytes (0: no limit) first keeps only
// its last maximumSize bytes, cut at a byte, not a line. During the run the
// file grows without limit. Capture stays on until the process ends; a
// second call stops the process with the assertion "!logfileHandle". A file
// that cannot be opened is logged at level 3 and leaves capture off.
void hv_log_enablecapturetofile(const ns::Ref<ns::URL>& url, std::uint64_t maximumSize);

// Appends the line of message to the capture file, when one is open. Lines
// are whole whatever the threads; a line with no UTF-8 form (an unpaired
// surrogate) is left out and reported at level 3 everywhere but in the
// capture file.
void _hv_log_tologfile(std::int32_t level, const ns::Ref<ns::String>& message);

}  // namespace basalt
