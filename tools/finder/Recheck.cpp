// The extension's store, opened as the extension opens it: through its
// bundle, which names the store.
#include "tools/finder/Recheck.hpp"

#include <vector>

#include "extension/VerdictKey.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace pelloray::finder {

ns::Result<std::size_t> forgetVerdicts(const std::string& extensionBundle,
                                       const std::unordered_set<std::u16string>& bundlePaths) {
    const auto bundle = ns::Bundle::bundleWithPath(ns::String::withFileSystemRepresentation(extensionBundle));
    if (!bundle || !bundle->bundleIdentifier()) return ns::fail(extensionBundle + " is not an extension bundle");
    ns::Bundle::setMainBundle(bundle);
    const auto defaults = ns::UserDefaults::standardUserDefaults();

    std::vector<ns::Ref<ns::String>> forgotten;
    const auto entries = defaults->dictionaryRepresentation();
    for (const auto& [key, value] : entries->entries()) {
        const auto text = ns::cast<ns::String>(key);
        const auto path = text ? bundlePathOfVerdictKey(text->view()) : std::nullopt;
        if (path && bundlePaths.contains(std::u16string(*path))) forgotten.push_back(text);
    }
    for (const auto& key : forgotten) defaults->removeObjectForKey(key->view());
    const bool saved = defaults->synchronize();
    ns::UserDefaults::resetStandardUserDefaults();
    ns::Bundle::setMainBundle(nullptr);
    if (!saved)
        return ns::fail("the stored verdicts cannot be removed: " + ns::utf8(defaults->filePath()) +
                        " cannot be written");
    return forgotten.size();
}

}  // namespace pelloray::finder
