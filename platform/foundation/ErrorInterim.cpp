// A minimal Error so that the file manager links before the full error
// objects are merged; it gives way to Error.cpp, and is deleted with its arrival.
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

Error::Error(Ref<String> domain, long code, Ref<Dictionary> userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)) {}

Ref<Error> Error::errorWithDomain(std::u16string_view domain, long code, Ref<Dictionary> userInfo) {
    return std::make_shared<Error>(String::withUnits(std::u16string(domain)), code, std::move(userInfo));
}

Ref<Error> Error::errorWithDescription(std::u16string_view domain, long code, const Ref<String>& debugDescription) {
    auto userInfo = MutableDictionary::dictionary();
    if (debugDescription) userInfo->setObject(debugDescription, NSDebugDescriptionErrorKey);
    return errorWithDomain(domain, code, userInfo);
}

Ref<String> Error::localizedDescription() const {
    if (userInfo_)
        if (auto text = userInfo_->objectForKeyAs<String>(NSLocalizedDescriptionKey)) return text;
    return String::withUTF8Lossy("The operation couldn't be completed. (" + utf8(domain_) + " error " +
                                 std::to_string(code_) + ".)");
}

std::string_view Error::className() const { return "NSError"; }

Ref<String> Error::description() const {
    return String::withUTF8Lossy("Error Domain=" + utf8(domain_) + " Code=" + std::to_string(code_) + " \"" +
                                 utf8(localizedDescription()) + "\"");
}

}  // namespace ns
