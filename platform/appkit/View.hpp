// Views: rectangles in their superview's coordinates (origin at the lower
// left, y growing upward) that hold subviews in order, carry a tag, and
// belong to the window whose content view is at the root of their tree.
//
// Views are plain objects: nothing draws them. A view tells its window when
// something in it changes, so that the presenter showing the window can show
// the change (Window.hpp). They are used on the main thread, as the
// platform's are.
#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/Geometry.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {

class Window;

class View : public Object {
public:
    explicit View(Rect frame) : frame_(frame) {}

    Rect frame() const noexcept { return frame_; }
    void setFrame(Rect frame);
    void setFrameSize(Size size) { setFrame(Rect{frame_.origin, size}); }

    // A plain view's tag is -1; controls start at 0.
    long tag() const noexcept { return tag_; }
    void setTag(long tag) { tag_ = tag; }

    const std::vector<Ref<View>>& subviews() const noexcept { return subviews_; }
    // Adds view at the end, taking it from its earlier superview. A view
    // cannot hold itself or a view above it: NSInvalidArgumentException.
    void addSubview(const Ref<View>& view);
    void removeFromSuperview();
    Ref<View> superview() const { return superview_.lock(); }
    // The window whose content view is at the root of this tree, or absent.
    Ref<Window> window() const;
    bool isDescendantOf(const View& view) const;

    // The nearest view with tag, the receiver included: the receiver, then
    // the views one level below it in order, then two levels below, and so
    // on. Absent when there is none.
    Ref<View> viewWithTag(long tag) const;

    // Whether the view can take the keyboard focus (Window::makeFirstResponder).
    virtual bool acceptsFirstResponder() const { return false; }

    std::string_view className() const override;

protected:
    View(Rect frame, long tag) : frame_(frame), tag_(tag) {}

    // Tells the window, if the view is in one, that something shown changed.
    void didChange() const;

private:
    friend class Window;  // makes its content view the root of its tree

    Ref<View> selfView() const { return std::static_pointer_cast<View>(self()); }

    Rect frame_;
    long tag_ = -1;
    std::vector<Ref<View>> subviews_;
    std::weak_ptr<View> superview_;
    std::weak_ptr<Window> window_;  // set on the root of a window's tree
};

}  // namespace ns
