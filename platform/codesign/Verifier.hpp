// Verifying signed code on disk, a bundle or a single file, every slice: the
// signature's structure, the CMS signature and its chain, the special slots,
// every code page, the sealed resources and the nested code they name, then
// the designated requirement and any explicit ones. The first failure found
// decides the verdict.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/codesign/CodeImages.hpp"
#include "platform/codesign/Requirement.hpp"
#include "platform/codesign/ResourceCheck.hpp"
#include "platform/codesign/TrustPolicy.hpp"
#include "platform/codesign/Verdict.hpp"

namespace ns::codesign {

namespace verification {
// Bundles inside bundles, levels deep; real products nest three or four.
inline constexpr unsigned kMaximumNesting = 64;
}  // namespace verification

enum class NestedStage { Prepared, Validated };

struct VerificationOptions {
    TrustPolicy policy = TrustPolicy::apple();
    std::time_t now = std::time(nullptr);
    unsigned nestingLimit = verification::kMaximumNesting;  // how many more levels of nested code are followed
    // Nested code that fails gives its own verdict, naming it, rather than
    // the outer seal's "file modified".
    bool deep = false;
    // The stricter checks: nothing unsealed beside the content folder, no
    // link out of the bundle, no data after a signature, no version 1 seal.
    bool strict = false;
    std::optional<Architecture> architecture;                 // only this slice of a universal file
    std::vector<RequirementExpression> explicitRequirements;  // each must hold as well
    std::function<void(NestedStage stage, const std::string& path)> onNestedCode;
};

struct VerificationResult {
    Verdict verdict = Verdict::Valid;
    std::string architecture;  // the slice at fault, for universal files
    std::vector<ResourceIssue> resourceIssues;
    std::string resourceFolder;  // what the issues' paths are relative to
    std::string reason;          // a developer's explanation of the verdict
    std::string subcomponent;    // the nested code whose verdict this is
    // Set when the code is valid: whether the explicit requirements hold too.
    bool explicitRequirementsSatisfied = true;
};

VerificationResult verifyCode(const std::string& path, const VerificationOptions& options = {});

// How verification reports on nested code at path: a framework by its
// version folder (Kit.framework/Versions/A), anything else by its path.
std::string nestedCodeName(const std::string& path);

}  // namespace ns::codesign
