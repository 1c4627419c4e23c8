// Compiling code requirements from the text of the requirement language
// ("identifier com.example.tool and anchor apple generic"), as given to -R
// and -r, into the expression trees that are encoded and evaluated. What
// requirementText writes, this reads back to the same tree.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/codesign/Requirement.hpp"

namespace ns::codesign {

// One requirement expression; fails with the reason and where it stopped.
Result<RequirementExpression> parseRequirement(std::string_view text);

// A requirement set: one or more "type => requirement" entries, the type
// being host, guest, designated, library, plugin or a number.
Result<std::vector<std::pair<std::uint32_t, RequirementExpression>>> parseRequirementSet(std::string_view text);

// The DER content of a dotted object identifier ("1.2.840.113635.100.6.1.9").
Result<Bytes> objectIdentifierContent(std::string_view dotted);

}  // namespace ns::codesign
