// The region a layout manager lays text out in: a width at which lines
// break, and a height.
#pragma once

#include "platform/foundation/Geometry.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {

class TextContainer final : public Object {
public:
    TextContainer(Passkey<TextContainer>, Size size) : size_(size) {}

    static Ref<TextContainer> withContainerSize(Size size);

    Size containerSize() const noexcept { return size_; }
    void setContainerSize(Size size) { size_ = size; }

    std::string_view className() const override;

private:
    Size size_;
};

}  // namespace ns
