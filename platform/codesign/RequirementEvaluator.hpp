// Evaluating a decoded code requirement against one piece of signed code:
// its identifier and code directory hashes, its certificate chain (none for
// ad-hoc code), its Info.plist and its entitlements.
//
// What Linux cannot know evaluates to false: user trust settings
// ("anchor trusted", "certificate N trusted"), notarization tickets, and
// named anchors or code. "anchor apple" is a chain to a recognised Apple root
// whose leaf belongs to Apple itself (organisation "Apple Inc.");
// "anchor apple generic" is any chain to a recognised Apple root.
#pragma once

#include <string>
#include <vector>

#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/Certificate.hpp"
#include "platform/codesign/Plist.hpp"
#include "platform/codesign/Requirement.hpp"

namespace ns::codesign {

struct RequirementContext {
    std::string identifier;
    std::vector<Bytes> codeDirectoryHashes;           // full hashes of the code's code directories
    const std::vector<Certificate>* chain = nullptr;  // leaf first, anchor last; null for ad-hoc code
    plist_t infoPlist = nullptr;
    plist_t entitlements = nullptr;
    std::uint8_t platform = 0;
};

bool satisfies(const RequirementExpression& expression, const RequirementContext& context);

// Comparison of requirement values: runs of digits compare by number, so
// "10.10" is greater than "10.9"; everything else by byte.
int compareNaturally(std::string_view left, std::string_view right);

}  // namespace ns::codesign
