// The shared pieces of the library's mails.
#include "Basalt/Basalt/MailPieces.hpp"

#include "Basalt/Basalt/Constructors.hpp"
#include "Basalt/Basalt/Library.hpp"
#include "Basalt/Foundation+Halvern/FileContents.hpp"
#include "Basalt/Foundation+Halvern/URLConversions.hpp"
#include "Basalt/Foundation+Halvern/URLOpening.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Base64.hpp"
#include "platform/foundation/CharacterSet.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/PercentEncoding.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

namespace {

// What a query value may hold as it is: the query's characters without the
// ones that separate its parts ("&", "=", "?") and "+", which some readers
// take for a blank.
const ns::CharacterSet& queryValueCharacters() {
    static const auto characters = ns::CharacterSet::characterSetWithCharactersInString(
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$'()*,;:@/");
    return *characters;
}

std::u16string queryValue(const ns::Ref<ns::String>& text) {
    return ns::percent::encode(makeString("%@", text)->view(), queryValueCharacters());
}

}  // namespace

ns::Ref<ns::String> mailtoLink(const ns::Ref<ns::String>& recipient, const ns::Ref<ns::String>& subject,
                               const ns::Ref<ns::String>& body) {
    return ns::String::withUnits(u"mailto:" + queryValue(recipient) + u"?subject=" + queryValue(subject) + u"&body=" +
                                 queryValue(body));
}

ns::Ref<ns::String> preferencesAttachment() {
    const auto file = hv ? contents(hv->prefsURL()) : nullptr;
    return file ? ns::base64EncodedString(*file) : nullptr;
}

ns::Ref<ns::String> problemsNote() {
    const auto reports = hv ? hv->appCrashLogs() : nullptr;
    const long count = reports ? static_cast<long>(reports->count()) : 0;
    return count > 0 ? makeString(" Problems: %li", count) : ns::String::empty();
}

void openLink(const ns::Ref<ns::String>& link) {
    if (link && !link->isEmpty()) open(URL(link));
}

}  // namespace basalt
