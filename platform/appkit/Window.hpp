// Windows: a content rectangle with a content view at the root of a view
// tree, a title, a style and a backing store; and sheets, windows attached
// to another window while they are shown on it.
//
// Nothing is drawn. Showing a window hands it to the current presenter
// (AlertPresenter.hpp), which tells a user about it, and so does every
// change in the tree of a shown window, and hiding it. The application keeps
// a window from the first time it is ordered in until it is closed, if it is
// released when closed, else for good (Application::windows); a window
// keeps the sheet attached to it. Windows are used on the main thread.
#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "platform/appkit/ModalResponse.hpp"
#include "platform/foundation/Geometry.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {

class View;
class Window;

enum NSWindowStyleMask : unsigned long {
    NSWindowStyleMaskBorderless = 0,
    NSWindowStyleMaskTitled = 1UL << 0,
    NSWindowStyleMaskClosable = 1UL << 1,
    NSWindowStyleMaskMiniaturizable = 1UL << 2,
    NSWindowStyleMaskResizable = 1UL << 3,
};

enum NSBackingStoreType : unsigned long {
    NSBackingStoreRetained = 0,
    NSBackingStoreNonretained = 1,
    NSBackingStoreBuffered = 2,
};

// The optional methods of a window's delegate, one interface each: a
// delegate implements a method by deriving from its interface, and the
// window tells whether it does by that, where the platform asks
// respondsToSelector:.
class WindowShouldCloseDelegate {
public:
    virtual ~WindowShouldCloseDelegate() = default;
    virtual bool windowShouldClose(const Ref<Window>& sender) = 0;
};

class WindowWillCloseDelegate {
public:
    virtual ~WindowWillCloseDelegate() = default;
    virtual void windowWillClose(const Ref<Window>& window) = 0;
};

class Window final : public Object {
public:
    using SheetCompletionHandler = std::function<void(NSModalResponse returnCode)>;

    Window(Passkey<Window>, Rect contentRect, unsigned long styleMask, NSBackingStoreType backing, bool defer);

    // A hidden window, released when closed, whose content view is an empty
    // view of the content rectangle's size.
    static Ref<Window> withContentRect(Rect contentRect, unsigned long styleMask, NSBackingStoreType backing,
                                       bool defer);

    const Ref<View>& contentView() const noexcept { return contentView_; }
    void setContentView(const Ref<View>& view);
    // Where the window is: its content rectangle, as nothing draws a frame
    // around it here.
    Rect frame() const noexcept { return frame_; }
    unsigned long styleMask() const noexcept { return styleMask_; }
    NSBackingStoreType backingType() const noexcept { return backing_; }
    // Whether its drawing was put off until it is first shown.
    bool isDeferred() const noexcept { return deferred_; }
    const Ref<String>& title() const noexcept { return title_; }
    void setTitle(const Ref<String>& title);

    bool isReleasedWhenClosed() const noexcept { return releasedWhenClosed_; }
    void setReleasedWhenClosed(bool released) { releasedWhenClosed_ = released; }
    // The delegate is not kept: whoever sets it keeps it alive.
    Ref<Object> delegate() const { return delegate_.lock(); }
    void setDelegate(const Ref<Object>& delegate) { delegate_ = delegate; }

    bool isVisible() const noexcept { return visible_; }
    // Shows the window; from now on the application keeps it.
    void makeKeyAndOrderFront(const Ref<Object>& sender);
    void orderFront(const Ref<Object>& sender);
    // Hides the window.
    void orderOut(const Ref<Object>& sender);
    // Tells a delegate that implements it that the window will close, hides
    // the window and, when it is released when closed, has the application
    // let go of it. It does not ask windowShouldClose.
    void close();

    // Attaches sheet to this window and shows it; handler (which may be
    // empty) gets the return code when the sheet ends. While another sheet
    // is attached, sheet waits until that one ends.
    void beginSheet(const Ref<Window>& sheet, SheetCompletionHandler handler);
    // Ends the attached sheet, with NSModalResponseStop or returnCode:
    // detaches and hides it, calls its handler, then shows the next sheet
    // that waits. Anything but the attached sheet is left alone.
    void endSheet(const Ref<Window>& sheet) { endSheet(sheet, NSModalResponseStop); }
    void endSheet(const Ref<Window>& sheet, NSModalResponse returnCode);
    const Ref<Window>& attachedSheet() const noexcept { return attached_.window; }
    // The window this one is attached to as a sheet, or absent.
    Ref<Window> sheetParent() const { return sheetParent_.lock(); }
    bool isSheet() const { return sheetParent() != nullptr; }

    // Gives view the keyboard focus: a view in this window that accepts it,
    // or absent for the window itself. False for any other view.
    bool makeFirstResponder(const Ref<View>& view);
    Ref<View> firstResponder() const { return firstResponder_.lock(); }

    // Called by the views of the window's tree when something in them
    // changed: a shown window is handed to the presenter again.
    void viewDidChange();

    std::string_view className() const override;

private:
    friend class Application;  // the older sheet interface

    struct Sheet {
        Ref<Window> window;
        SheetCompletionHandler handler;
        bool hidesWhenEnded = true;
    };

    void queueSheet(Sheet sheet);
    void attach(Sheet sheet);
    void endAttachedSheet(NSModalResponse returnCode);
    void show();
    Ref<Window> selfWindow() const { return std::static_pointer_cast<Window>(self()); }

    Rect frame_;
    unsigned long styleMask_;
    NSBackingStoreType backing_;
    bool deferred_;
    Ref<View> contentView_;
    Ref<String> title_;
    bool releasedWhenClosed_ = true;
    std::weak_ptr<Object> delegate_;
    bool visible_ = false;
    Sheet attached_;  // no window when none is attached
    std::deque<Sheet> waitingSheets_;
    std::weak_ptr<Window> sheetParent_;
    std::weak_ptr<View> firstResponder_;
};

}  // namespace ns
