// The progress sheet, built in code and kept on its window.
#include "Basalt/AppKit+Halvern/ProgressSheet.hpp"

#include "Basalt/Basalt/Queues.hpp"
#include "Basalt/Foundation+Halvern/ObjectExtensions.hpp"
#include "Basalt/Foundation+Halvern/ResourceLocalization.hpp"
#include "platform/appkit/AppKitVersion.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Font.hpp"
#include "platform/appkit/ProgressIndicator.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

using ns::operator""_s;

namespace {

// The first version with the window's own sheet interface.
constexpr double kWindowSheetsVersion = 1265;

constexpr ns::Rect kSheetContent = ns::makeRect(0, 0, 400, 120);
constexpr ns::Rect kTitleFrame = ns::makeRect(18, 90, 364, 17);
constexpr ns::Rect kDetailFrame = ns::makeRect(18, 65, 364, 17);
constexpr ns::Rect kIndicatorFrame = ns::makeRect(20, 41, 360, 20);
constexpr ns::Rect kWaitFrame = ns::makeRect(18, 14, 364, 17);
constexpr double kTitlePoints = 13;

// The sheet's parts are the window's attached values under their keys.
template <class T>
ns::Ref<T> attached(const ns::Window& window, const ns::Ref<ns::String>& key) {
    return ns::cast<T>(associatedValueForKey(window.self(), key));
}

void attach(const ns::Window& window, const ns::Ref<ns::String>& key, const ns::Ref<ns::Object>& value) {
    setAssociatedValue(window.self(), value, key);
}

// A centred label that a user can neither edit nor select.
ns::Ref<ns::TextField> makeLabel(ns::Rect frame) {
    auto label = std::make_shared<ns::TextField>(frame);
    label->setAlignment(ns::NSTextAlignmentCenter);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    label->setEditable(false);
    label->setSelectable(false);
    return label;
}

void buildAndShow(const ns::Ref<ns::Window>& window, const ns::Ref<ns::String>& title) {
    const auto sheet =
        ns::Window::withContentRect(kSheetContent, ns::NSWindowStyleMaskTitled, ns::NSBackingStoreBuffered, false);
    const auto titleLabel = makeLabel(kTitleFrame);
    const auto detailLabel = makeLabel(kDetailFrame);
    const auto waitLabel = makeLabel(kWaitFrame);
    const auto indicator = std::make_shared<ns::ProgressIndicator>(kIndicatorFrame);
    titleLabel->setStringValue(title);
    detailLabel->setStringValue(ns::String::empty());
    waitLabel->setStringValue(localized(u"Please wait until the operation finishes…"_s));
    titleLabel->setFont(ns::Font::boldSystemFontOfSize(kTitlePoints));
    for (const auto& label : {titleLabel, detailLabel, waitLabel}) sheet->contentView()->addSubview(label);
    sheet->contentView()->addSubview(indicator);
    sheet->setReleasedWhenClosed(true);

    attach(*window, progressDetailInfoKey(), detailLabel);
    attach(*window, progressSheetKey(), sheet);
    attach(*window, progressIndicatorKey(), indicator);

    const auto application = ns::Application::sharedApplication();
    application->activateIgnoringOtherApps(true);
    if (ns::NSAppKitVersionNumber >= kWindowSheetsVersion)
        window->beginSheet(sheet, [](ns::NSModalResponse) {});
    else
        application->beginSheet(sheet, window, nullptr, nullptr);
    indicator->startAnimation(nullptr);
}

void takeAway(const ns::Ref<ns::Window>& window) {
    const auto sheet = attached<ns::Window>(*window, progressSheetKey());
    const auto indicator = attached<ns::ProgressIndicator>(*window, progressIndicatorKey());
    if (indicator) indicator->stopAnimation(nullptr);
    const auto application = ns::Application::sharedApplication();
    application->activateIgnoringOtherApps(true);
    if (ns::NSAppKitVersionNumber >= kWindowSheetsVersion)
        window->endSheet(sheet);
    else
        application->endSheet(sheet);
    if (sheet) sheet->orderOut(nullptr);
    for (const auto* key : {&progressDetailInfoKey(), &progressSheetKey(), &progressIndicatorKey()})
        attach(*window, *key, nullptr);
}

}  // namespace

void beginProgress(const ns::Ref<ns::Window>& window, const ns::Ref<ns::String>& title) {
    if (window) dispatch_async_main([window, title] { buildAndShow(window, title); });
}

void setProgressMessage(const ns::Ref<ns::Window>& window, const ns::Ref<ns::String>& message) {
    if (!window) return;
    dispatch_async_main([window, message] {
        if (const auto detail = attached<ns::TextField>(*window, progressDetailInfoKey()))
            detail->setStringValue(message);
    });
}

void endProgress(const ns::Ref<ns::Window>& window) {
    if (window) dispatch_async_main([window] { takeAway(window); });
}

const ns::Ref<ns::String>& progressSheetKey() {
    static const auto key = u"HVProgressSheet"_s;
    return key;
}

const ns::Ref<ns::String>& progressDetailInfoKey() {
    static const auto key = u"HVProgressDetailInfo"_s;
    return key;
}

const ns::Ref<ns::String>& progressIndicatorKey() {
    static const auto key = u"HVProgressIndicator"_s;
    return key;
}

}  // namespace basalt
