// Where the leveled log hands every message to the capture file. No process
// can open a capture file yet, so there is never one to write to; the hook
// keeps its place in the order of destinations until it can.
#include "Basalt/Basalt/Log.hpp"

namespace basalt {

void _hv_log_tologfile(std::int32_t, const ns::Ref<ns::String>&) {}

}  // namespace basalt
