// The assertion of the alerts that they run on the main thread, named as
// the library names it.
#pragma once

#include "Basalt/Basalt/SourceGroups.hpp"
#include "platform/foundation/Assert.hpp"
#include "platform/foundation/Thread.hpp"

namespace basalt {

inline void assertOnMainThread(const char* function) {
    NS_ASSERT_TEXT(ns::Thread::currentThread() == ns::Thread::mainThread(),
                   "[NSThread currentThread] == [NSThread mainThread]", function, kBasaltGroup);
}

}  // namespace basalt
