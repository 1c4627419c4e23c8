// One run of the code-signing tool on a bundle, with what it printed on
// either stream collected as one text.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "platform/foundation/Object.hpp"

namespace ns {
class URL;
}

namespace pelloray {

// The most of the tool's output a probe keeps; the rest is read and
// dropped, so the tool still runs to its end.
inline constexpr std::size_t kMaximumProbeOutputBytes = std::size_t{1} << 20;

struct ProbeResult {
    enum class Outcome {
        Finished,     // the tool ran and exited: its text is its answer
        CannotStart,  // the tool could not be started (no program, no pipe, no process)
        Interrupted,  // a signal ended the tool: what it printed is no answer
    };
    Outcome outcome = Outcome::CannotStart;
    // Read as file names are: the tool echoes names byte for byte, and a
    // name may be any bytes, so bytes that are not UTF-8 stay as lone
    // surrogates (String::withFileSystemRepresentation). Absent when the tool
    // did not finish.
    ns::Ref<ns::String> text;
};

// Runs tool with the options, then the bundle's path, in the folder that
// holds the bundle. Reads the output to its end before waiting for the exit.
ProbeResult runCodesignProbe(const ns::Ref<ns::String>& tool, std::initializer_list<std::u16string_view> options,
                             const ns::Ref<ns::URL>& app);

}  // namespace pelloray
