// Windows, their sheets, and what the presenter is told about them.
#include "platform/appkit/Window.hpp"

#include "platform/appkit/AlertPresenter.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/View.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

Window::Window(Passkey<Window>, Rect contentRect, unsigned long styleMask, NSBackingStoreType backing, bool defer)
    : frame_(contentRect), styleMask_(styleMask), backing_(backing), deferred_(defer), title_(String::empty()) {}

Ref<Window> Window::withContentRect(Rect contentRect, unsigned long styleMask, NSBackingStoreType backing, bool defer) {
    auto window = std::make_shared<Window>(Passkey<Window>(), contentRect, styleMask, backing, defer);
    window->setContentView(std::make_shared<View>(makeRect(0, 0, contentRect.size.width, contentRect.size.height)));
    return window;
}

void Window::setContentView(const Ref<View>& view) {
    if (contentView_) contentView_->window_.reset();
    contentView_ = view;
    if (contentView_) {
        contentView_->removeFromSuperview();
        contentView_->window_ = selfWindow();
    }
    viewDidChange();
}

void Window::setTitle(const Ref<String>& title) {
    title_ = title ? cast<String>(title->copy()) : String::empty();
    viewDidChange();
}

void Window::makeKeyAndOrderFront(const Ref<Object>& sender) { orderFront(sender); }

void Window::orderFront(const Ref<Object>&) {
    if (!isSheet()) Application::sharedApplication()->keepWindow(selfWindow());
    show();
}

void Window::orderOut(const Ref<Object>&) {
    if (!visible_) return;
    visible_ = false;
    AlertPresenter::current()->hideWindow(selfWindow());
}

void Window::close() {
    const auto window = selfWindow();  // the application may hold the last reference
    const auto told = delegate();
    if (auto* closing = dynamic_cast<WindowWillCloseDelegate*>(told.get())) closing->windowWillClose(window);
    orderOut(nullptr);
    if (releasedWhenClosed_) Application::sharedApplication()->letGoOfWindow(window);
}

void Window::beginSheet(const Ref<Window>& sheet, SheetCompletionHandler handler) {
    queueSheet(Sheet{sheet, std::move(handler), true});
}

void Window::endSheet(const Ref<Window>& sheet, NSModalResponse returnCode) {
    if (sheet && sheet == attached_.window) endAttachedSheet(returnCode);
}

bool Window::makeFirstResponder(const Ref<View>& view) {
    if (view && (view->window() != selfWindow() || !view->acceptsFirstResponder())) return false;
    firstResponder_ = view;
    return true;
}

void Window::viewDidChange() {
    if (visible_) AlertPresenter::current()->updateWindow(selfWindow());
}

std::string_view Window::className() const { return "NSWindow"; }

void Window::queueSheet(Sheet sheet) {
    if (!sheet.window || sheet.window.get() == this)
        Exception::raise(NSInvalidArgumentException, "-[NSWindow beginSheet:completionHandler:]: no sheet to show");
    if (attached_.window)
        waitingSheets_.push_back(std::move(sheet));
    else
        attach(std::move(sheet));
}

void Window::attach(Sheet sheet) {
    attached_ = std::move(sheet);
    attached_.window->sheetParent_ = selfWindow();
    attached_.window->show();
}

void Window::endAttachedSheet(NSModalResponse returnCode) {
    const auto ended = std::move(attached_);
    attached_ = Sheet{};
    ended.window->sheetParent_.reset();
    if (ended.hidesWhenEnded) ended.window->orderOut(nullptr);
    if (ended.handler) ended.handler(returnCode);
    if (!attached_.window && !waitingSheets_.empty()) {
        auto next = std::move(waitingSheets_.front());
        waitingSheets_.pop_front();
        attach(std::move(next));
    }
}

void Window::show() {
    if (visible_) return;
    visible_ = true;
    AlertPresenter::current()->showWindow(selfWindow());
}

}  // namespace ns
