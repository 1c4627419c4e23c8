// Threads as objects with identity: the one object of the running thread and
// the one of the main thread, so that code can ask whether it runs on the
// main thread by comparing the two.
//
// The main thread is the process's first thread, the one that runs main.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

class Thread final : public Object {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    explicit Thread(Passkey, bool isMain) : isMain_(isMain) {}

    // The same object for every call on one thread.
    static Ref<Thread> currentThread();
    static Ref<Thread> mainThread();
    // Whether the calling thread is the main thread.
    static bool isMainThread();

    std::string_view className() const override;
    Ref<String> description() const override;  // "<NSThread: 0x...>{number = 1, name = main}"

private:
    bool isMain_;
};

}  // namespace ns
