// Error objects: a domain, a code and user info, as operations that report
// their failure in detail hand back.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

class Dictionary;

inline constexpr std::u16string_view NSCocoaErrorDomain = u"NSCocoaErrorDomain";
inline constexpr std::u16string_view NSPOSIXErrorDomain = u"NSPOSIXErrorDomain";
inline constexpr std::u16string_view NSDebugDescriptionErrorKey = u"NSDebugDescription";
inline constexpr std::u16string_view NSLocalizedDescriptionKey = u"NSLocalizedDescription";

// Codes of the Cocoa domain that the platform layer reports.
inline constexpr long NSPropertyListReadCorruptError = 3840;
inline constexpr long NSPropertyListWriteInvalidError = 3852;

class Error final : public Object {
public:
    // Absent user info is taken as an empty dictionary.
    Error(Passkey<Error>, Ref<String> domain, long code, Ref<Dictionary> userInfo);

    static Ref<Error> errorWithDomain(std::u16string_view domain, long code, Ref<Dictionary> userInfo);
    // An error whose user info holds a debug description.
    static Ref<Error> errorWithDescription(std::u16string_view domain, long code, const Ref<String>& debugDescription);

    const Ref<String>& domain() const noexcept { return domain_; }
    long code() const noexcept { return code_; }
    const Ref<Dictionary>& userInfo() const noexcept { return userInfo_; }  // never absent
    // The user info's NSLocalizedDescription, else the platform's text for
    // the domain and code.
    Ref<String> localizedDescription() const;

    std::string_view className() const override;
    // "Error Domain=D Code=N \"...\" UserInfo={...}"
    Ref<String> description() const override;

private:
    Ref<String> domain_;
    long code_;
    Ref<Dictionary> userInfo_;
};

}  // namespace ns
