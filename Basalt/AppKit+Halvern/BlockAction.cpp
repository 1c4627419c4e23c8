// Block actions of controls.
#include "Basalt/AppKit+Halvern/BlockAction.hpp"

#include "platform/appkit/Control.hpp"
#include "platform/foundation/AssociatedObjects.hpp"

namespace basalt {

namespace {

// The key is this text's address, which no other attachment uses.
constexpr char kBlockActionKey[] = "Halvern_NSControl_BlockAction";

}  // namespace

void BlockWrapper::invoke(const ns::Ref<ns::Object>& sender) {
    if (block_) block_(sender);
}

std::string_view BlockWrapper::className() const { return "BlockWrapper"; }

void setActionBlock(const ns::Ref<ns::Control>& control, BlockWrapper::Block block) {
    if (!control) return;
    const auto wrapper = std::make_shared<BlockWrapper>();
    wrapper->setBlock(std::move(block));
    ns::setAssociatedObject(*control, kBlockActionKey, wrapper);
    control->setTarget(wrapper);
    control->setAction(ns::selector(&BlockWrapper::invoke));
}

BlockWrapper::Block actionBlock(const ns::Ref<ns::Control>& control) {
    if (!control) return {};
    const auto wrapper = ns::cast<BlockWrapper>(ns::associatedObject(*control, kBlockActionKey));
    return wrapper ? wrapper->block() : BlockWrapper::Block();
}

}  // namespace basalt
