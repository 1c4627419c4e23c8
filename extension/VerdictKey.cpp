// Forming the verdict key of a bundle.
#include "extension/VerdictKey.hpp"

#include "Basalt/Basalt.hpp"
#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace {

// A name that would reach outside Contents/MacOS, or cut the path short,
// names no executable of this bundle.
bool isUsableExecutableName(const ns::String& name) {
    const auto units = name.view();
    return units != u"." && units != u".." && units.find(u'/') == std::u16string_view::npos &&
           units.find(u'\0') == std::u16string_view::npos;
}

}  // namespace

ns::Ref<ns::String> verdictKeyForApp(const ns::Ref<ns::URL>& app) {
    const auto path = app ? app->path() : nullptr;
    if (!path) return nullptr;
    // The Info.plist is outside input: a FIFO or a device there must not
    // block the request or fill memory.
    const auto info = ns::Data::dataWithContentsOfFile(path->stringByAppendingPathComponent(u"Contents/Info.plist"),
                                                       ns::FileReading::RegularFileOnly);
    if (!info) return nullptr;
    const auto plist = ns::cast<ns::Dictionary>(ns::PropertyListSerialization::propertyListWithData(
        info, ns::PropertyListMutability::Immutable, nullptr, nullptr));
    if (!plist) return nullptr;
    const auto executable = plist->objectForKeyAs<ns::String>(u"CFBundleExecutable");
    if (!executable || !isUsableExecutableName(*executable)) return nullptr;
    const auto executablePath =
        path->stringByAppendingPathComponent(u"Contents/MacOS")->stringByAppendingPathComponent(executable->view());
    const std::uint64_t size = ns::FileManager::defaultManager()->sizeOfItemAtPath(executablePath);
    return basalt::makeString("%@%@%llu", path, basalt::SHA1(info), size);
}
