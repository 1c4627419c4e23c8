// The shared font manager.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

class FontManager final : public Object {
public:
    static Ref<FontManager> sharedFontManager();

    std::string_view className() const override;
};

}  // namespace ns
