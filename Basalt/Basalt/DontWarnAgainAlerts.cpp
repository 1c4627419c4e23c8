// Don't-warn-again alerts and their suppression records.
#include "Basalt/Basalt/DontWarnAgainAlerts.hpp"

#include "Basalt/Basalt/Constructors.hpp"
#include "Basalt/Basalt/Library.hpp"
#include "Basalt/Basalt/Queues.hpp"
#include "Basalt/Foundation+Halvern/PreferenceAccessors.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Thread.hpp"

namespace basalt {

namespace {

struct Warning {
    ns::Ref<ns::String> title, message, button, checkboxTitle;
};

// Shows the warning unless the record under key suppresses it, and records
// whether the user asked not to see it again.
void warnUnlessSuppressed(const ns::Ref<ns::String>& key, const Warning& warning) {
    if (defaultInt(key) != 0) return;
    const auto alert = ns::Alert::alert();
    alert->setMessageText(warning.title);
    alert->setInformativeText(warning.message);
    alert->addButtonWithTitle(warning.button);
    alert->setShowsSuppressionButton(true);
    alert->suppressionButton()->setTitle(warning.checkboxTitle);
    ns::Application::sharedApplication()->activateIgnoringOtherApps(true);
    alert->runModal();
    setDefaultInt(key, alert->suppressionButton()->state() == ns::NSControlStateValueOn ? 1 : 0);
}

// At once on the main thread, else later on the main queue.
void onMainThread(Block block) {
    if (ns::Thread::isMainThread())
        block();
    else
        dispatch_async_main(std::move(block));
}

}  // namespace

void alert_dontwarnagain_version(const ns::Ref<ns::String>& identifier, const ns::Ref<ns::String>& title,
                                 const ns::Ref<ns::String>& message, const ns::Ref<ns::String>& button,
                                 const ns::Ref<ns::String>& checkboxTitle) {
    onMainThread([=] {
        // The version is read when the alert is due, as the key is made.
        warnUnlessSuppressed(makeString("_%@_%@_asked", identifier, hv ? hv->appVersionString() : nullptr),
                             {title, message, button, checkboxTitle});
    });
}

void alert_dontwarnagain_ever(const ns::Ref<ns::String>& identifier, const ns::Ref<ns::String>& title,
                              const ns::Ref<ns::String>& message, const ns::Ref<ns::String>& button,
                              const ns::Ref<ns::String>& checkboxTitle) {
    onMainThread([=] {
        warnUnlessSuppressed(makeString("_%@_asked", identifier), {title, message, button, checkboxTitle});
    });
}

}  // namespace basalt
