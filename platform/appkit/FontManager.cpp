// The shared font manager.
#include "platform/appkit/FontManager.hpp"

namespace ns {

Ref<FontManager> FontManager::sharedFontManager() {
    static const auto instance = std::make_shared<FontManager>();
    return instance;
}

std::string_view FontManager::className() const { return "NSFontManager"; }

}  // namespace ns
