// A test's own home folder and system log: HOME points at a fresh folder, so
// the preference store and its log slots are the test's alone, and every
// message that would reach the system log is recorded instead.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/SystemLog.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/ScopedVariable.hpp"
#include "support/TemporaryFolder.hpp"

class IsolatedLog {
public:
    IsolatedLog() : home_("HOME", folder_.path().string()) {
        ns::UserDefaults::resetStandardUserDefaults();
        ns::setSystemLogSink([this](const ns::SystemLogEntry& entry) {
            const std::lock_guard lock(mutex_);
            messages_.emplace_back(entry.message);
        });
    }
    ~IsolatedLog() {
        ns::setSystemLogSink({});
        ns::UserDefaults::resetStandardUserDefaults();
    }
    IsolatedLog(const IsolatedLog&) = delete;
    IsolatedLog& operator=(const IsolatedLog&) = delete;

    const std::filesystem::path& home() const { return folder_.path(); }
    std::vector<std::string> messages() const {
        const std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    testing_support::TemporaryFolder folder_;
    testing_support::ScopedVariable home_;
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};
