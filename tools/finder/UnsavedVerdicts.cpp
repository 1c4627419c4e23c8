// Verdict keys read back as the bundles they were made for.
#include "tools/finder/UnsavedVerdicts.hpp"

#include "extension/VerdictKey.hpp"
#include "platform/foundation/FileSystemNames.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Unicode.hpp"
#include "tools/finder/Escaping.hpp"

namespace pelloray::finder {

namespace {

std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string describeUnsavedPreferences(const std::vector<ns::Ref<ns::String>>& unsavedKeys) {
    std::vector<std::u16string_view> bundles;
    for (const auto& key : unsavedKeys)
        if (const auto bundle = bundlePathOfVerdictKey(key->view())) bundles.push_back(*bundle);
    const std::size_t others = unsavedKeys.size() - bundles.size();
    if (bundles.empty()) {
        return "the extension could not save its preferences" +
               (others == 0 ? std::string() : " (" + counted(others, "setting", "settings") + ")");
    }

    std::string line = "verdicts not saved: ";
    for (std::size_t i = 0; i < bundles.size() && i < kMaximumBundlesNamed; ++i) {
        const auto bytes = ns::unicode::encodeFileSystemBytes(bundles[i]).value_or(ns::unicode::encodeUTF8(bundles[i]));
        line += (i == 0 ? "" : ", ") + escapedForReading(bytes);
    }
    if (bundles.size() > kMaximumBundlesNamed)
        line += ", and " + counted(bundles.size() - kMaximumBundlesNamed, "more bundle", "more bundles");
    if (others != 0) line += " (and " + counted(others, "other setting", "other settings") + ")";
    return line;
}

}  // namespace pelloray::finder
