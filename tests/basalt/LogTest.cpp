// The leveled log: what each level writes to the system log in both platform
// generations, messages formatted once and never again, the order of the
// destinations, and levels outside 0 to 7 that stop the process before
// anything happens. The system log is read through the stand-in's sink;
// HOME points at a fresh folder, so the preference slots are this test's own.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Basalt/Basalt.hpp"
#include "Basalt/Foundation+Halvern.hpp"
#include "platform/appkit/AppKitVersion.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/SystemLog.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/TemporaryFolder.hpp"

using namespace basalt;
using ns::operator""_s;

namespace {

struct Recorded {
    ns::SystemLogEntry::Log log;
    int typeOrLevel;
    std::string message;
};

// Fresh preferences and a recording system log, at one application-kit
// version.
class Log : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override {
        if (const char* home = std::getenv("HOME")) previousHome_ = home;
        setenv("HOME", home_.path().c_str(), 1);
        ns::UserDefaults::resetStandardUserDefaults();
        ns::NSAppKitVersionNumber = GetParam();
        ns::setSystemLogSink([this](const ns::SystemLogEntry& entry) {
            recorded_.push_back({entry.log, entry.typeOrLevel, std::string(entry.message)});
        });
    }
    void TearDown() override {
        ns::setSystemLogSink({});
        ns::NSAppKitVersionNumber = ns::kCurrentAppKitVersionNumber;
        ns::UserDefaults::resetStandardUserDefaults();
        setenv("HOME", previousHome_.c_str(), 1);
    }

    bool unifiedLog() const { return GetParam() >= 1504; }

    std::vector<Recorded> recorded_;

private:
    testing_support::TemporaryFolder home_;
    std::string previousHome_;
};

std::string versionName(const testing::TestParamInfo<double>& info) {
    return "AppKit" + std::to_string(static_cast<int>(info.param));
}

// The stored value of the level's slot that holds message, or "".
std::string slotHolding(int level, const std::string& message) {
    for (int slot = 0; slot < 10; ++slot) {
        auto value = ns::utf8(defaultString(makeString("basalt_asl_lev%i_pos%i", level, slot)));
        const std::string ending = " message: " + message;
        if (value.size() >= ending.size() && value.compare(value.size() - ending.size(), ending.size(), ending) == 0)
            return value;
    }
    return "";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(PlatformGenerations, Log, testing::Values(ns::kCurrentAppKitVersionNumber, 1504.0, 1503.0),
                         versionName);

TEST_P(Log, EachLevelReachesTheSystemLogWithItsSeverity) {
    const ns::os_log_type_t unifiedTypes[] = {
        ns::OS_LOG_TYPE_FAULT,   ns::OS_LOG_TYPE_FAULT,   ns::OS_LOG_TYPE_FAULT, ns::OS_LOG_TYPE_ERROR,
        ns::OS_LOG_TYPE_DEFAULT, ns::OS_LOG_TYPE_DEFAULT, ns::OS_LOG_TYPE_DEBUG, ns::OS_LOG_TYPE_DEBUG,
    };
    for (int level = 0; level < 8; ++level) hv_log_level(level, "message of level %i", level);

    ASSERT_EQ(recorded_.size(), 8u);
    for (int level = 0; level < 8; ++level) {
        SCOPED_TRACE(level);
        const auto& entry = recorded_[static_cast<std::size_t>(level)];
        EXPECT_EQ(entry.message, "message of level " + std::to_string(level));
        if (unifiedLog()) {
            EXPECT_EQ(entry.log, ns::SystemLogEntry::Log::Unified);
            EXPECT_EQ(entry.typeOrLevel, unifiedTypes[level]);
        } else {
            EXPECT_EQ(entry.log, ns::SystemLogEntry::Log::Older);
            EXPECT_EQ(entry.typeOrLevel, level);
        }
    }
}

TEST_P(Log, MessagesAreFormattedOnceAndReachTheSystemLogAsUTF8) {
    hv_log_level(3, "Error: JSON read fails! input %@ dict %@ err %@", u"{\"a\""_s, nullptr,
                 ns::Number::numberWithInteger(3840));
    hv_log_level(3, "%@", u"100% of %d items, %s and %@ %%"_s);
    hv_log_level(5, "%@", u"caf\u00E9 \U0001F600\nsecond line"_s);
    hv_log_level(6, "%@", ns::String::withUnits(u"lone \xD800 surrogate"));
    hv_log_level(4, "");

    const std::string expected[] = {
        "Error: JSON read fails! input {\"a\" dict (null) err 3840",
        "100% of %d items, %s and %@ %%",
        "caf\xC3\xA9 \xF0\x9F\x98\x80\nsecond line",
        "lone \xEF\xBF\xBD surrogate",
        "",
    };
    ASSERT_EQ(recorded_.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(recorded_[i].message, expected[i]);
}

TEST_P(Log, EachMessageIsInItsSlotBeforeItReachesTheSystemLog) {
    std::vector<std::string> storedFirst;
    ns::setSystemLogSink(
        [&](const ns::SystemLogEntry& entry) { storedFirst.push_back(slotHolding(3, std::string(entry.message))); });
    hv_log_level(3, "Error: first %i", 1);
    hv_log_level(3, "Error: second %i", 2);

    ASSERT_EQ(storedFirst.size(), 2u);
    EXPECT_NE(storedFirst[0], "");
    EXPECT_NE(storedFirst[1], "");
}

// The spy's description tells whether formatting began; the sink tells
// whether the system log was reached. Either would add a line to standard
// error, and the expectation allows only the assertion's.
class FormattingSpy final : public ns::Object {
public:
    ns::Ref<ns::String> description() const override {
        std::fputs("formatted\n", stderr);
        return u"spy"_s;
    }
};

TEST(LogDeathTest, LevelsOutsideZeroToSevenStopTheProcessBeforeAnythingHappens) {
    const auto spy = std::make_shared<FormattingSpy>();
    const auto stopsAlone = [&](int level, const char* condition) {
        EXPECT_DEATH(
            {
                ns::setSystemLogSink([](const ns::SystemLogEntry&) { std::fputs("system log\n", stderr); });
                hv_log_level(level, "%@", spy);
            },
            std::string("^Assertion failed: \\(") + condition + "\\), function hv_log_level, file Basalt/Basalt\\.\n$")
            << level;
    };
    stopsAlone(8, "level < 8");
    stopsAlone(100, "level < 8");
    stopsAlone(-1, "level >= 0");
}
