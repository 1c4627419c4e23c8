// Text containers.
#include "platform/appkit/TextContainer.hpp"

namespace ns {

Ref<TextContainer> TextContainer::withContainerSize(Size size) {
    return std::make_shared<TextContainer>(Passkey<TextContainer>(), size);
}

std::string_view TextContainer::className() const { return "NSTextContainer"; }

}  // namespace ns
