// The support mail and the maker's web destinations.
#include "Basalt/Basalt/BuildSettings.hpp"
#include "Basalt/Basalt/Constructors.hpp"
#include "Basalt/Basalt/Library.hpp"
#include "Basalt/Basalt/MailPieces.hpp"
#include "Basalt/Basalt/SystemFacts.hpp"
#include "Basalt/Foundation+Halvern/StringEscaping.hpp"
#include "Basalt/Foundation+Halvern/StringPieces.hpp"
#include "Basalt/Foundation+Halvern/StringReplacing.hpp"
#include "platform/appkit/Event.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/CaseMapping.hpp"
#include "platform/foundation/ProcessInfo.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace basalt {

using ns::operator""_s;

namespace {

ns::Ref<ns::String> bundleEntry(std::u16string_view key) {
    return bundle ? ns::cast<ns::String>(bundle->objectForInfoDictionaryKey(key)) : nullptr;
}

ns::Ref<ns::String> feedbackAddress() {
    const auto entry = bundleEntry(u"FeedbackEmail");
    return entry ? entry : ns::String::withUTF8(kDefaultFeedbackEmail);
}

// The application's name as the maker's pages spell it: in lower case, up to
// its first white space and its first "-".
ns::Ref<ns::String> pageName(const ns::Ref<ns::String>& name) {
    if (!name) return nullptr;
    const auto lower = ns::String::withUnits(ns::unicode::lowercase(name->view()));
    const auto word = words(lower)->objectAtIndexAs<ns::String>(0);
    return split(word, u"-"_s)->objectAtIndexAs<ns::String>(0);
}

// A text that is already a valid URL opens as it stands: escaping it again
// would turn its escapes ("%20") into others ("%2520") and its fragment into
// part of the path. Anything else is escaped first.
void openPage(const ns::Ref<ns::String>& text) {
    if (!text || text->isEmpty()) return;
    const auto url = ns::URL::URLWithString(text);
    openLink(url && !url->components().scheme.empty() ? text : escaped(text));
}

}  // namespace

void Basalt::sendSupportRequestMail(const ns::Ref<ns::String>& text) const {
    const bool optionHeld = (ns::Event::modifierFlags() & ns::NSEventModifierFlagOption) != 0;
    const auto attachment = optionHeld ? preferencesAttachment() : ns::String::empty();
    const auto subject = makeString("%@ v%@ (%i) Support Request (License code: %@)", appName(), appVersionString(),
                                    appBuildNumber(), appChecksumSHA());
    const auto body =
        makeString("%@\n\n\n\nP.S: Hardware: %@ Software: %@%@\n%@", text, _machineType(),
                   ns::ProcessInfo::processInfo()->operatingSystemVersionString(), problemsNote(), attachment);
    openLink(mailtoLink(feedbackAddress(), subject, body));
}

void Basalt::openURL(std::uint8_t choice) const {
    switch (choice) {
        case 1: sendSupportRequestMail(u"<Insert Support Request Here>"_s); return;
        case 2:
            openLink(
                mailtoLink(feedbackAddress(), makeString("%@ Beta Versions", appName()),
                           makeString("Hello\nI would like to test upcoming beta versions of %@.\nBye\n", appName())));
            return;
        case 3: {
            const auto page = bundleEntry(u"VendorProductPage");
            openPage(page ? page : makeString("%s%@/", kProductPageBaseURL, pageName(appName())));
            return;
        }
        case 4: openPage(bundleEntry(u"StoreProductPage")); return;
        case 5: {
            const auto store = bundleEntry(u"StoreProductPage");
            if (store)
                openPage(makeString("%@&at=%s", replaced(store, u"https"_s, u"macappstore"_s), kStoreAffiliateToken));
            return;
        }
        case 6: openPage(bundleEntry(u"MacupdateProductPage")); return;
        default: return;
    }
}

}  // namespace basalt
