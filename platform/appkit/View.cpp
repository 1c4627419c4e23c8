// The view tree.
#include "platform/appkit/View.hpp"

#include <algorithm>
#include <deque>

#include "platform/appkit/Window.hpp"
#include "platform/foundation/Exception.hpp"

namespace ns {

void View::setFrame(Rect frame) {
    if (frame == frame_) return;
    frame_ = frame;
    didChange();
}

void View::addSubview(const Ref<View>& view) {
    if (!view) Exception::raise(NSInvalidArgumentException, "-[NSView addSubview:]: nil view");
    if (isDescendantOf(*view))
        Exception::raise(NSInvalidArgumentException, "-[NSView addSubview:]: a view cannot be its own subview");
    view->removeFromSuperview();
    subviews_.push_back(view);
    view->superview_ = selfView();
    didChange();
}

void View::removeFromSuperview() {
    const auto parent = superview();
    if (!parent) return;
    auto& siblings = parent->subviews_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), selfView()), siblings.end());
    superview_.reset();
    parent->didChange();
}

Ref<Window> View::window() const {
    const View* root = this;
    for (auto parent = superview(); parent; parent = parent->superview()) root = parent.get();
    return root->window_.lock();
}

bool View::isDescendantOf(const View& view) const {
    if (this == &view) return true;
    for (auto parent = superview(); parent; parent = parent->superview())
        if (parent.get() == &view) return true;
    return false;
}

Ref<View> View::viewWithTag(long tag) const {
    std::deque<Ref<View>> level{selfView()};
    while (!level.empty()) {
        auto view = std::move(level.front());
        level.pop_front();
        if (view->tag_ == tag) return view;
        level.insert(level.end(), view->subviews_.begin(), view->subviews_.end());
    }
    return nullptr;
}

std::string_view View::className() const { return "NSView"; }

void View::didChange() const {
    if (const auto shownIn = window()) shownIn->viewDidChange();
}

}  // namespace ns
