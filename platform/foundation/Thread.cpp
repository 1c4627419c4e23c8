// Thread objects: one per thread, the main one told by the kernel's thread
// identifier, which equals the process identifier on the first thread.
#include "platform/foundation/Thread.hpp"

#include <unistd.h>

#include "platform/foundation/Format.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

Ref<Thread> Thread::mainThread() {
    static const auto main = std::make_shared<Thread>(Passkey(), true);
    return main;
}

Ref<Thread> Thread::currentThread() {
    if (isMainThread()) return mainThread();
    thread_local const auto current = std::make_shared<Thread>(Passkey(), false);
    return current;
}

bool Thread::isMainThread() { return ::gettid() == ::getpid(); }

std::string_view Thread::className() const { return "NSThread"; }

Ref<String> Thread::description() const {
    return stringWithFormat(isMain_ ? "<NSThread: %p>{number = 1, name = main}" : "<NSThread: %p>{name = (null)}",
                            static_cast<const void*>(this));
}

}  // namespace ns
