// Reading the code-signing tool's answers out of what it printed. The tool
// echoes the path it was given, and in some lines names inside the bundle
// (its executable, changed files), all of which the bundle's author
// chooses; so an answer counts only in the form the tool itself gives it,
// never as a phrase found somewhere in the text.
#pragma once

#include <string_view>

#include "platform/foundation/Object.hpp"

namespace pelloray {

// True when the output of "--verify -v" holds the tool's own verdict line
// for exactly path, "<path>: satisfies its Designated Requirement", whole on
// a line, and before the first name of something inside the bundle
// ("<path>/..."): the tool states its verdict before any such name, so a
// verdict line after one is part of a name.
bool signatureVerifies(std::u16string_view output, std::u16string_view path);

// What the output of "-d --entitlements :-" says of the sandbox
// entitlement "com.apple.security.app-sandbox".
enum class SandboxEntitlement {
    NoEntitlements,  // the output holds no property list
    Unreadable,      // the list is not a dictionary, or cannot be parsed
    Absent,          // the list has no such entry
    NotTrue,         // the entry is false, 0, or not a boolean or a number
    True,            // the entry is a boolean true or a number other than 0
};

// First the tool's echoes are removed: the line naming the executable
// (whose name, when known, may hold line feeds), every other line beginning
// with "Executable=", and every occurrence of path. Then the list is the
// text from the first "<?xml" up to the second (or the end).
SandboxEntitlement sandboxEntitlementIn(std::u16string_view output, std::u16string_view path,
                                        std::u16string_view executable);

inline bool isSandboxed(std::u16string_view output, std::u16string_view path, std::u16string_view executable) {
    return sandboxEntitlementIn(output, path, executable) == SandboxEntitlement::True;
}

}  // namespace pelloray
