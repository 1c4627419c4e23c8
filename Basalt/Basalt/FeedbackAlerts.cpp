// The feedback alerts, their problem-report mail, and the uncaught-exception
// handler.
#include "Basalt/Basalt/FeedbackAlerts.hpp"

#include <cstdlib>
#include <exception>

#include "Basalt/Basalt/Alerts.hpp"
#include "Basalt/Basalt/BuildSettings.hpp"
#include "Basalt/Basalt/Library.hpp"
#include "Basalt/Basalt/Log.hpp"
#include "Basalt/Basalt/MailPieces.hpp"
#include "Basalt/Basalt/Queues.hpp"
#include "Basalt/Basalt/SystemFacts.hpp"
#include "Basalt/Foundation+Halvern/StringTrimming.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/ProcessInfo.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

using ns::operator""_s;

namespace {

constexpr std::size_t kShownInformationLength = 400;

// The problem report as a mailto link. Raises when a fact cannot be
// gathered; with no library instance there are no facts to gather.
ns::Ref<ns::String> problemReportLink(const ns::Ref<ns::String>& message, const ns::Ref<ns::String>& information,
                                      bool fatal, const ns::Ref<ns::String>& attachment) {
    if (!hv) ns::Exception::raise(ns::NSInternalInconsistencyException, "the library has not started");
    const auto subject = makeString("%@ v%@ (%i) Problem Report (License code: %@)", hv->appName(),
                                    hv->appVersionString(), hv->appBuildNumber(), hv->appChecksumSHA());
    const auto body = makeString(
        "Hello\nA %@ error in %@ occured (%@).\n\nBye\n\nP.S. Details: %@\n\n\nP.P.S: Hardware: %@ Software: %@ Admin: "
        "%i%@\n\nPreferences: %@\n",
        fatal ? u"fatal"_s : ns::String::empty(), hv->appName(), message, information, _machineType(),
        ns::ProcessInfo::processInfo()->operatingSystemVersionString(), _isUserAdmin() ? 1 : 0, problemsNote(),
        attachment);
    return mailtoLink(ns::String::withUTF8(kDefaultFeedbackEmail), subject, body);
}

}  // namespace

ns::Ref<ns::String> detail::feedbackDialogText(const ns::Ref<ns::String>& message,
                                               const ns::Ref<ns::String>& information) {
    const auto shown =
        information && information->length() > kShownInformationLength
            ? makeString("%@  \u2026\n(Remaining message omitted)", clamp(information, kShownInformationLength))
            : information;
    return makeString(
        "%@\n\n You can contact our support with detailed information so that we can fix this problem.\n\n"
        "Information: %@",
        message, shown);
}

void alert_feedback(const ns::Ref<ns::String>& message, const ns::Ref<ns::String>& information, bool fatal) {
    hv_log_level(3, "alert_feedback %@ %@", message, information);
    dispatch_sync_main([&] {
        const auto attachment = preferencesAttachment();
        const auto dialog = detail::feedbackDialogText(message, information);
        ns::Ref<ns::String> link;
        try {
            link = problemReportLink(message, information, fatal, attachment);
        } catch (const std::exception&) {
            link = nullptr;
        }
        const auto answer = alert(fatal ? u"Fatal Error"_s : u"Error"_s, dialog, u"Send to support"_s,
                                  fatal ? u"Quit"_s : u"Continue"_s, nullptr);
        if (answer == ns::NSAlertFirstButtonReturn) openLink(link);
        if (fatal) std::exit(1);
    });
}

void alert_feedback_nonfatal(const ns::Ref<ns::String>& message, const ns::Ref<ns::String>& information) {
    alert_feedback(message, information, false);
}

void alert_feedback_fatal(const ns::Ref<ns::String>& message, const ns::Ref<ns::String>& information) {
    alert_feedback(message, information, true);
    std::exit(1);
}

void exceptionHandler(const ns::Exception& exception) {
    // An exception's description is its reason, as the platform's is.
    const auto& description = exception.reason();
    alert_feedback_fatal(exception.name(), makeString(" %@ %@ %@ %@", description, exception.reason(),
                                                      exception.userInfo(), exception.callStackSymbols()));
}

}  // namespace basalt
