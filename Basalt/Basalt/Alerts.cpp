// Plain alerts through the platform's alert and presenter.
#include "Basalt/Basalt/Alerts.hpp"

#include "Basalt/Basalt/Library.hpp"
#include "Basalt/Basalt/SourceGroups.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/foundation/Assert.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Thread.hpp"

namespace basalt {

ns::NSModalResponse alert(const ns::Ref<ns::String>& title, const ns::Ref<ns::String>& message,
                          const ns::Ref<ns::String>& first, const ns::Ref<ns::String>& second,
                          const ns::Ref<ns::String>& third) {
    NS_ASSERT_TEXT(ns::Thread::currentThread() == ns::Thread::mainThread(),
                   "[NSThread currentThread] == [NSThread mainThread]", "alert", kBasaltGroup);
    ns::Application::sharedApplication()->activateIgnoringOtherApps(true);
    const auto panel = ns::Alert::alert();
    panel->setMessageText(title);
    panel->setInformativeText(message);
    for (const auto* button : {&first, &second, &third})
        if (*button) panel->addButtonWithTitle(*button);
    return panel->runModal();
}

ns::NSModalResponse alert_apptitled(const ns::Ref<ns::String>& message, const ns::Ref<ns::String>& first,
                                    const ns::Ref<ns::String>& second, const ns::Ref<ns::String>& third) {
    return alert(hv ? hv->appName() : nullptr, message, first, second, third);
}

}  // namespace basalt
