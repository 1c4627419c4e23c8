// The designated requirement of a signed image: the one its requirement set
// holds, or, when it holds none, the one implied. Ad-hoc code is designated
// by its code directory hashes; code signed with a certificate by its
// identifier and its leaf certificate.
#pragma once

#include "platform/base/Result.hpp"
#include "platform/codesign/Requirement.hpp"
#include "platform/codesign/SignedImage.hpp"

namespace ns::codesign {

struct DesignatedRequirement {
    RequirementExpression expression;
    bool implicit = false;  // not written in the signature
};

// Fails when the requirement set or its designated requirement is malformed.
Result<DesignatedRequirement> designatedRequirementOf(const SignedImage& image);

}  // namespace ns::codesign
