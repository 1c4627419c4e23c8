// Text stores and the layout managers they keep.
#include "platform/appkit/TextStorage.hpp"

#include <algorithm>

#include "platform/appkit/LayoutManager.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

Ref<TextStorage> TextStorage::withString(const Ref<String>& string) {
    if (!string) Exception::raise(NSInvalidArgumentException, "-[NSTextStorage initWithString:]: nil argument");
    return std::make_shared<TextStorage>(Passkey<TextStorage>(), cast<String>(string->copy()));
}

void TextStorage::addLayoutManager(const Ref<LayoutManager>& manager) {
    if (!manager || std::find(managers_.begin(), managers_.end(), manager) != managers_.end()) return;
    managers_.push_back(manager);
    manager->setTextStorage(std::static_pointer_cast<TextStorage>(self()));
}

void TextStorage::removeLayoutManager(const Ref<LayoutManager>& manager) {
    const auto found = std::find(managers_.begin(), managers_.end(), manager);
    if (found == managers_.end()) return;
    manager->setTextStorage(nullptr);
    managers_.erase(found);
}

std::string_view TextStorage::className() const { return "NSTextStorage"; }

void TextStorage::processEditing() {
    for (const auto& manager : managers_) manager->invalidateLayout();
}

}  // namespace ns
