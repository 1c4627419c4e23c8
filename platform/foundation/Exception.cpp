// The platform exception and its call-stack capture.
#include "platform/foundation/Exception.hpp"

#include <execinfo.h>

#include <cstdlib>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

Ref<Array> captureCallStack() {
    constexpr int kMaximumFrames = 128;
    void* frames[kMaximumFrames];
    const int count = backtrace(frames, kMaximumFrames);
    char** symbols = backtrace_symbols(frames, count);
    auto result = MutableArray::array();
    // Frame 0 is this function, frame 1 the exception's constructor.
    for (int i = 2; symbols && i < count; ++i) result->addObject(String::withUTF8Lossy(symbols[i]));
    std::free(symbols);
    return result;
}

}  // namespace

Exception::Exception(Ref<String> name, Ref<String> reason, Ref<Dictionary> userInfo)
    : name_(std::move(name)),
      reason_(std::move(reason)),
      userInfo_(std::move(userInfo)),
      callStackSymbols_(captureCallStack()),
      what_(utf8(name_) + ": " + utf8(reason_)) {}

void Exception::raise(std::u16string_view name, const Ref<String>& reason) {
    throw Exception(String::withUnits(name), reason);
}

void Exception::raise(std::u16string_view name, std::string_view reasonUTF8) {
    raise(name, String::withUTF8Lossy(reasonUTF8));
}

}  // namespace ns
