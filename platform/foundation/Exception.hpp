// The platform exception: a name, a reason, user info and the call stack at
// the point it was made. Raised for platform errors such as range errors,
// undefined keys and launch failures.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "platform/foundation/Object.hpp"

namespace ns {

class Array;
class Dictionary;

inline constexpr std::u16string_view NSGenericException = u"NSGenericException";
inline constexpr std::u16string_view NSInvalidArgumentException = u"NSInvalidArgumentException";
inline constexpr std::u16string_view NSRangeException = u"NSRangeException";
inline constexpr std::u16string_view NSInternalInconsistencyException = u"NSInternalInconsistencyException";
inline constexpr std::u16string_view NSUndefinedKeyException = u"NSUndefinedKeyException";

class Exception : public std::exception {
public:
    Exception(Ref<String> name, Ref<String> reason, Ref<Dictionary> userInfo = nullptr);

    [[noreturn]] static void raise(std::u16string_view name, const Ref<String>& reason);
    [[noreturn]] static void raise(std::u16string_view name, std::string_view reasonUTF8);

    const Ref<String>& name() const noexcept { return name_; }
    const Ref<String>& reason() const noexcept { return reason_; }
    const Ref<Dictionary>& userInfo() const noexcept { return userInfo_; }
    // One line per frame, innermost first.
    const Ref<Array>& callStackSymbols() const noexcept { return callStackSymbols_; }

    const char* what() const noexcept override { return what_.c_str(); }

private:
    Ref<String> name_;
    Ref<String> reason_;
    Ref<Dictionary> userInfo_;
    Ref<Array> callStackSymbols_;
    std::string what_;
};

}  // namespace ns
