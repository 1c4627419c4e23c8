// finder's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/Result.hpp"
#include "tools/finder/ItemPrinter.hpp"

namespace pelloray::finder {

extern const char* const kUsage;

enum class ColourChoice { Auto, Always, Never };

struct Options {
    bool help = false;
    bool version = false;
    OutputForm form = OutputForm::Readable;
    ColourChoice colour = ColourChoice::Auto;
    bool includeHidden = false;
    bool badgedOnly = false;
    std::string badge;   // only items with this badge, when not empty
    std::string failOn;  // "red" or "yellow", when not empty
    bool explain = false;
    bool recheck = false;
    unsigned jobs = 0;  // 0: one per usable processor
    std::string extensionBundle;
    std::vector<std::string> folders;
};

// The options, or why the command line is not understood.
ns::Result<Options> parseOptions(int argc, char** argv);

}  // namespace pelloray::finder
