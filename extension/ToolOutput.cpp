// The verdict line and the entitlements list in the tool's output.
#include "extension/ToolOutput.hpp"

#include <string>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/FileSystemNames.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Unicode.hpp"

namespace pelloray {

namespace {

constexpr std::u16string_view kVerdict = u": satisfies its Designated Requirement";
constexpr std::u16string_view kExecutableLine = u"Executable=";
constexpr std::u16string_view kExecutableFolder = u"/Contents/MacOS/";
constexpr std::u16string_view kPlistStart = u"<?xml";
constexpr std::u16string_view kSandboxEntitlement = u"com.apple.security.app-sandbox";
constexpr auto kNpos = std::u16string_view::npos;

std::u16string concatenated(std::initializer_list<std::u16string_view> pieces) {
    std::u16string text;
    for (const auto piece : pieces) text.append(piece);
    return text;
}

std::u16string withoutOccurrences(std::u16string_view text, std::u16string_view piece) {
    if (piece.empty()) return std::u16string(text);
    std::u16string rest;
    std::size_t from = 0;
    for (auto at = text.find(piece); at != kNpos; at = text.find(piece, from)) {
        rest.append(text.substr(from, at - from));
        from = at + piece.size();
    }
    return rest.append(text.substr(from));
}

std::u16string withoutLinesBeginning(std::u16string_view text, std::u16string_view prefix) {
    std::u16string rest;
    while (!text.empty()) {
        const auto end = text.find(u'\n');
        const auto line = text.substr(0, end == kNpos ? text.size() : end + 1);
        if (!line.starts_with(prefix)) rest.append(line);
        text.remove_prefix(line.size());
    }
    return rest;
}

// The first property list: from the first "<?xml" up to the second one (or
// the end), which drops whatever came before it.
ns::Ref<ns::Data> firstPropertyList(std::u16string_view text) {
    const auto start = text.find(kPlistStart);
    if (start == kNpos) return nullptr;
    const auto next = text.find(kPlistStart, start + kPlistStart.size());
    const auto bytes = ns::unicode::encodeFileSystemBytes(text.substr(start, next == kNpos ? kNpos : next - start));
    return bytes ? ns::Data::withString(*bytes) : nullptr;
}

}  // namespace

bool signatureVerifies(std::u16string_view output, std::u16string_view path) {
    if (path.empty()) return false;
    const auto verdict = concatenated({path, kVerdict});
    const auto firstInside = output.find(concatenated({path, u"/"}));
    for (auto at = output.find(verdict); at != kNpos && at < firstInside; at = output.find(verdict, at + 1)) {
        const auto end = at + verdict.size();
        const bool wholeLine = (at == 0 || output[at - 1] == u'\n') && (end == output.size() || output[end] == u'\n');
        if (wholeLine) return true;
    }
    return false;
}

SandboxEntitlement sandboxEntitlementIn(std::u16string_view output, std::u16string_view path,
                                        std::u16string_view executable) {
    std::u16string text(output);
    if (!executable.empty() && !path.empty())
        text = withoutOccurrences(text, concatenated({kExecutableLine, path, kExecutableFolder, executable}));
    text = withoutOccurrences(withoutLinesBeginning(text, kExecutableLine), path);

    if (text.find(kPlistStart) == kNpos) return SandboxEntitlement::NoEntitlements;
    const auto plist = firstPropertyList(text);
    if (!plist) return SandboxEntitlement::Unreadable;
    ns::Ref<ns::Error> error;
    const auto entitlements = ns::cast<ns::Dictionary>(ns::PropertyListSerialization::propertyListWithData(
        plist, ns::PropertyListMutability::Immutable, nullptr, &error));
    if (!entitlements || error) return SandboxEntitlement::Unreadable;
    const auto entry = entitlements->objectForKey(kSandboxEntitlement);
    if (!entry) return SandboxEntitlement::Absent;
    const auto number = ns::cast<ns::Number>(entry);
    return number && number->boolValue() ? SandboxEntitlement::True : SandboxEntitlement::NotTrue;
}

}  // namespace pelloray
