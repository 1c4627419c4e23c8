// Plain alerts through the platform's alert and presenter.
#include "Basalt/Basalt/Alerts.hpp"

#include "Basalt/Basalt/Library.hpp"
#include "Basalt/Basalt/MainThreadAssertion.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

ns::NSModalResponse alert(const ns::Ref<ns::String>& title, const ns::Ref<ns::String>& message,
                          const ns::Ref<ns::String>& first, const ns::Ref<ns::String>& second,
                          const ns::Ref<ns::String>& third) {
    assertOnMainThread("alert");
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
