// Text written into the fixtures' XML property lists.
#pragma once

#include <string>

namespace testing_support {

// The text as an XML property list's character data.
inline std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

}  // namespace testing_support
