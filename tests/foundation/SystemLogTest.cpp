// The system log stand-in: the priority of every type and level, messages
// that are never read as formats (also at syslog itself), the sink that
// tests put in syslog's place, and the levels the older log refuses.
#include <syslog.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/SystemLog.hpp"

using namespace ns;

namespace {

struct Recorded {
    SystemLogEntry::Log log;
    int typeOrLevel;
    int priority;
    std::string message;
};

class SystemLog : public ::testing::Test {
protected:
    void SetUp() override {
        setSystemLogSink([this](const SystemLogEntry& entry) {
            recorded_.push_back({entry.log, entry.typeOrLevel, entry.priority, std::string(entry.message)});
        });
    }
    void TearDown() override { setSystemLogSink({}); }

    std::vector<Recorded> recorded_;
};

}  // namespace

TEST_F(SystemLog, EachTypeAndLevelHasItsSyslogPriority) {
    struct Case {
        os_log_type_t type;
        int priority;
    };
    const Case types[] = {
        {OS_LOG_TYPE_FAULT, LOG_CRIT}, {OS_LOG_TYPE_ERROR, LOG_ERR},   {OS_LOG_TYPE_DEFAULT, LOG_NOTICE},
        {OS_LOG_TYPE_INFO, LOG_INFO},  {OS_LOG_TYPE_DEBUG, LOG_DEBUG},
    };
    for (const auto& c : types) os_log_with_type(c.type, "unified");
    const int levels[] = {LOG_EMERG, LOG_ALERT, LOG_CRIT, LOG_ERR, LOG_WARNING, LOG_NOTICE, LOG_INFO, LOG_DEBUG};
    for (int level = ASL_LEVEL_EMERG; level <= ASL_LEVEL_DEBUG; ++level) asl_log(level, "older");

    ASSERT_EQ(recorded_.size(), std::size(types) + std::size(levels));
    for (std::size_t i = 0; i < std::size(types); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recorded_[i].log, SystemLogEntry::Log::Unified);
        EXPECT_EQ(recorded_[i].typeOrLevel, types[i].type);
        EXPECT_EQ(recorded_[i].priority, types[i].priority);
        EXPECT_EQ(recorded_[i].message, "unified");
    }
    for (int level = 0; level <= ASL_LEVEL_DEBUG; ++level) {
        const auto& entry = recorded_[std::size(types) + static_cast<std::size_t>(level)];
        SCOPED_TRACE(level);
        EXPECT_EQ(entry.log, SystemLogEntry::Log::Older);
        EXPECT_EQ(entry.typeOrLevel, level);
        EXPECT_EQ(entry.priority, levels[level]);
        EXPECT_EQ(entry.message, "older");
    }
}

TEST_F(SystemLog, MessagesReachTheSinkAsTheyStand) {
    const char* const messages[] = {"100% of %d, %s and %@ %%", "", "line one\nline two",
                                    "caf\xC3\xA9 \xF0\x9F\x98\x80"};
    for (const char* message : messages) {
        os_log_with_type(OS_LOG_TYPE_ERROR, message);
        asl_log(ASL_LEVEL_ERR, message);
    }
    os_log_with_type(OS_LOG_TYPE_DEFAULT, nullptr);

    ASSERT_EQ(recorded_.size(), 2 * std::size(messages) + 1);
    for (std::size_t i = 0; i < std::size(messages); ++i) {
        EXPECT_EQ(recorded_[2 * i].message, messages[i]);
        EXPECT_EQ(recorded_[2 * i + 1].message, messages[i]);
    }
    EXPECT_EQ(recorded_.back().message, "(null)");
}

// syslog can copy what it writes to standard error; that copy shows what
// syslog made of the message, which the sink cannot.
TEST_F(SystemLog, SyslogWritesPercentSignsAsTheyStand) {
    setSystemLogSink({});
    const std::string message = "pelloray system log test: 100%% done, %d items";
    ::openlog("pelloray-test", LOG_PERROR, LOG_USER);
    testing::internal::CaptureStderr();
    os_log_with_type(OS_LOG_TYPE_DEBUG, message.c_str());
    asl_log(ASL_LEVEL_DEBUG, message.c_str());
    const std::string copied = testing::internal::GetCapturedStderr();
    ::openlog(nullptr, 0, LOG_USER);  // closelog alone keeps the options
    ::closelog();

    EXPECT_EQ(copied, "pelloray-test: " + message + "\n" + "pelloray-test: " + message + "\n");
    EXPECT_TRUE(recorded_.empty()) << "the removed sink was still called";
}

TEST_F(SystemLog, TheSinkIsCalledForOneMessageAtATime) {
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    int calls = 0;  // unguarded on purpose: the stand-in serialises the calls
    setSystemLogSink([&](const SystemLogEntry&) {
        if (inside.fetch_add(1) != 0) overlapped = true;
        ++calls;
        inside.fetch_sub(1);
    });
    constexpr int kThreads = 8;
    constexpr int kMessagesEach = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kMessagesEach; ++i) {
                if (t % 2)
                    os_log_with_type(OS_LOG_TYPE_DEBUG, "unified");
                else
                    asl_log(ASL_LEVEL_DEBUG, "older");
            }
        });
    }
    for (auto& thread : threads) thread.join();

    EXPECT_FALSE(overlapped);
    EXPECT_EQ(calls, kThreads * kMessagesEach);
}

TEST(SystemLogDeathTest, TheOlderLogRefusesLevelsOutsideZeroToSeven) {
    const char* expected =
        "Assertion failed: \\(level >= ASL_LEVEL_EMERG && level <= ASL_LEVEL_DEBUG\\), function asl_log, "
        "file platform/foundation/SystemLog\\.";
    EXPECT_DEATH(asl_log(8, "too low a severity"), expected);
    EXPECT_DEATH(asl_log(-1, "too high a severity"), expected);
}
