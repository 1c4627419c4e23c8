// Running a call that might block for good (a read of a FIFO, of a device)
// so that blocking fails the test instead of hanging the whole suite.
#pragma once

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include <gtest/gtest.h>

namespace testing_support {

// Runs work on another thread and answers what it answers. If it has not
// returned within 20 seconds, the test fails and the process ends, as the
// blocked thread can be neither stopped nor joined.
template <class Work>
auto withoutHanging(const std::string& what, Work work) {
    auto pending = std::async(std::launch::async, std::move(work));
    if (pending.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << what << " blocked";
        std::quick_exit(1);
    }
    return pending.get();
}

}  // namespace testing_support
