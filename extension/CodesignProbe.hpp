// One run of the code-signing tool on a bundle, with everything it printed
// on either stream collected as one text.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/foundation/Object.hpp"

namespace ns {
class URL;
}

struct ProbeResult {
    bool launched = false;     // false when the tool could not be started
    ns::Ref<ns::String> text;  // absent when the output is not UTF-8
};

// Runs tool with the options, then the bundle's path, in the folder that
// holds the bundle. Reads the output to its end before waiting for the exit.
ProbeResult runCodesignProbe(const ns::Ref<ns::String>& tool, std::initializer_list<std::u16string_view> options,
                             const ns::Ref<ns::URL>& app);
