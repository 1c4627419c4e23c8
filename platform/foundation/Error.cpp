// Error objects: construction, the localized text and the platform's
// one-line description.
#include "platform/foundation/Error.hpp"

#include <string>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

// The texts the platform shows for the codes this layer reports, when the
// error carries no localized description of its own.
Ref<String> standardDescription(std::u16string_view domain, long code) {
    if (domain == NSCocoaErrorDomain && code == NSPropertyListReadCorruptError)
        return u"The data couldn\u2019t be read because it isn\u2019t in the correct format."_s;
    if (domain == NSCocoaErrorDomain && code == NSPropertyListWriteInvalidError)
        return u"The data couldn\u2019t be written because it isn\u2019t in the correct format."_s;
    std::u16string text(u"The operation couldn\u2019t be completed. (");
    text.append(domain);
    text.append(u" error ");
    const std::string number = std::to_string(code);
    text.append(number.begin(), number.end());
    text.append(u".)");
    return String::withUnits(std::move(text));
}

}  // namespace

Error::Error(Passkey<Error>, Ref<String> domain, long code, Ref<Dictionary> userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(userInfo ? std::move(userInfo) : Dictionary::dictionary()) {}

Ref<Error> Error::errorWithDomain(std::u16string_view domain, long code, Ref<Dictionary> userInfo) {
    return std::make_shared<Error>(Passkey<Error>(), String::withUnits(domain), code, std::move(userInfo));
}

Ref<Error> Error::errorWithDescription(std::u16string_view domain, long code, const Ref<String>& debugDescription) {
    auto userInfo = debugDescription
                        ? Dictionary::withEntries({{String::withUnits(NSDebugDescriptionErrorKey), debugDescription}})
                        : Dictionary::dictionary();
    return errorWithDomain(domain, code, std::move(userInfo));
}

Ref<String> Error::localizedDescription() const {
    if (auto text = userInfo_->objectForKeyAs<String>(NSLocalizedDescriptionKey)) return text;
    return standardDescription(domain_ ? domain_->view() : std::u16string_view(), code_);
}

std::string_view Error::className() const { return "NSError"; }

Ref<String> Error::description() const {
    std::u16string text(u"Error Domain=");
    text.append(domain_ ? domain_->view() : u"(null)");
    text.append(u" Code=");
    const std::string number = std::to_string(code_);
    text.append(number.begin(), number.end());
    text.append(u" \"");
    text.append(localizedDescription()->view());
    text.append(u"\"");
    if (userInfo_->count() > 0) {
        text.append(u" UserInfo={");
        bool first = true;
        const auto keys = userInfo_->sortedKeys();
        for (const auto& key : *keys) {
            if (!first) text.append(u", ");
            first = false;
            text.append(key->description()->view());
            text.append(u"=");
            text.append(userInfo_->objectForKey(key)->description()->view());
        }
        text.append(u"}");
    }
    return String::withUnits(std::move(text));
}

}  // namespace ns
