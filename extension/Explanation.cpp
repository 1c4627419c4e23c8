// The reason for a red or yellow badge, from both probes.
#include "extension/Explanation.hpp"

#include <string>

#include "extension/CodesignProbe.hpp"
#include "extension/ToolOutput.hpp"
#include "extension/VerdictKey.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/Unicode.hpp"

namespace pelloray {

namespace {

using namespace std::string_view_literals;

// The tool's words about path: the rest of the line that begins
// "<path>: " (the path may hold line feeds), else its first line that says
// anything.
std::u16string toolSays(std::u16string_view output, std::u16string_view path) {
    const std::u16string prefix = std::u16string(path) + u": ";
    for (auto at = output.find(prefix); at != std::u16string_view::npos; at = output.find(prefix, at + 1)) {
        if (at != 0 && output[at - 1] != u'\n') continue;
        const auto said = output.substr(at + prefix.size());
        return std::u16string(said.substr(0, said.find(u'\n')));
    }
    const auto start = output.find_first_not_of(u'\n');
    if (start == std::u16string_view::npos) return u"the code-signing tool said nothing";
    const auto first = output.substr(start);
    return std::u16string(first.substr(0, first.find(u'\n')));
}

ns::Ref<ns::String> withoutAnswer(const ProbeResult& probe, const ns::Ref<ns::String>& tool) {
    if (probe.outcome == ProbeResult::Outcome::CannotStart)
        return ns::String::withUnits(u"the code-signing tool " + std::u16string(tool->view()) + u" cannot be started");
    return ns::String::withUnits(u"the code-signing tool was interrupted"sv);
}

std::u16string_view sandboxSays(SandboxEntitlement entitlement) {
    switch (entitlement) {
        case SandboxEntitlement::NoEntitlements:
            return u"signed without entitlements: the sandbox entitlement is missing";
        case SandboxEntitlement::Unreadable: return u"the entitlements cannot be read";
        case SandboxEntitlement::Absent: return u"the sandbox entitlement com.apple.security.app-sandbox is missing";
        case SandboxEntitlement::NotTrue: return u"the sandbox entitlement com.apple.security.app-sandbox is not true";
        case SandboxEntitlement::True:
            return u"the signature verifies and the bundle is sandboxed now: its verdict was made before it was";
    }
    return u"";
}

}  // namespace

ns::Ref<ns::String> explainVerdict(const ns::Ref<ns::String>& tool, const ns::Ref<ns::URL>& app) {
    const auto path = app->path();
    const auto signing = runCodesignProbe(tool, {u"--verify", u"-v"}, app);
    if (signing.outcome != ProbeResult::Outcome::Finished) return withoutAnswer(signing, tool);
    if (!signatureVerifies(signing.text->view(), path->view()))
        return ns::String::withUnits(toolSays(signing.text->view(), path->view()));

    const auto entitlements = runCodesignProbe(tool, {u"-d", u"--entitlements", u":-"}, app);
    if (entitlements.outcome != ProbeResult::Outcome::Finished) return withoutAnswer(entitlements, tool);
    const auto executable = ns::unicode::decodeUTF8(bundleVersionAt(path).executable).value_or(std::u16string());
    return ns::String::withUnits(
        sandboxSays(sandboxEntitlementIn(entitlements.text->view(), path->view(), executable)));
}

}  // namespace pelloray
