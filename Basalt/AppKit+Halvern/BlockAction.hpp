// Controls that run a block when activated: the block is carried by a
// BlockWrapper that the control keeps, attached under its own key, and that
// is the control's target.
#pragma once

#include <functional>

#include "platform/foundation/Object.hpp"

namespace ns {
class Control;
}  // namespace ns

namespace basalt {

class BlockWrapper final : public ns::Object {
public:
    // Takes the control that fired.
    using Block = std::function<void(const ns::Ref<ns::Object>& sender)>;

    const Block& block() const noexcept { return block_; }
    // Keeps a copy of block.
    void setBlock(Block block) { block_ = std::move(block); }
    // Calls the block with sender; nothing without a block.
    void invoke(const ns::Ref<ns::Object>& sender);

    std::string_view className() const override;

private:
    Block block_;
};

// Gives the control a new wrapper of block (which may be empty), attached
// under "Halvern_NSControl_BlockAction" in place of any earlier one, as its
// target, with invoke as its action.
void setActionBlock(const ns::Ref<ns::Control>& control, BlockWrapper::Block block);
// The block set last, or an empty one.
BlockWrapper::Block actionBlock(const ns::Ref<ns::Control>& control);

}  // namespace basalt
