// Log records in preference slots: the value's form, both rings wrapping
// after their last slot, counters of their own per ring, many threads
// sharing a ring, and a new run that starts every ring at slot 0 again.
//
// The counters belong to the process, so a test that runs after others finds
// them anywhere in their rings; tests locate where their first record went
// and check the rest from there. The restart case runs a second process.
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Basalt/Basalt.hpp"
#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/ChildTest.hpp"
#include "support/TemporaryFolder.hpp"

using namespace basalt;
using ns::operator""_s;

namespace {

constexpr const char* kChildVariable = "PELLORAY_LOG_SLOTS_TEST_CHILD";

// One ring of slots: how a record is written to it and what its keys are.
struct Ring {
    int slots;
    std::function<void(const ns::Ref<ns::String>&)> write;
    std::function<ns::Ref<ns::String>(int slot)> key;
};

Ring levelRing(std::int32_t level) {
    return {10, [level](const ns::Ref<ns::String>& message) { _hv_log_toprefs(level, message); },
            [level](int slot) { return makeString("basalt_asl_lev%i_pos%i", level, slot); }};
}

const Ring kFreeFormRing{43, log_to_prefs, [](int slot) { return makeString("basalt_logtoprefs_pos%i", slot); }};

void PrintTo(const Ring& ring, std::ostream* out) { *out << "a ring of " << ring.slots << " slots"; }

std::string valueAt(const Ring& ring, int slot) { return ns::utf8(defaultString(ring.key(slot))); }

// The message part of a slot's value, "" when the slot is empty.
std::string messageAt(const Ring& ring, int slot) {
    static const std::string marker = " message: ";
    const auto value = valueAt(ring, slot);
    const auto at = value.find(marker);
    return at == std::string::npos ? "" : value.substr(at + marker.size());
}

// The slot of the ring that holds message, or -1.
int slotOf(const Ring& ring, const std::string& message) {
    for (int slot = 0; slot < ring.slots; ++slot)
        if (messageAt(ring, slot) == message) return slot;
    return -1;
}

class LogToPreferences : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* home = std::getenv("HOME")) previousHome_ = home;
        setenv("HOME", home_.path().c_str(), 1);
        ns::UserDefaults::resetStandardUserDefaults();
    }
    void TearDown() override {
        ns::UserDefaults::resetStandardUserDefaults();
        setenv("HOME", previousHome_.c_str(), 1);
    }

    testing_support::TemporaryFolder home_;
    std::string previousHome_;
};

class LogRings : public LogToPreferences, public ::testing::WithParamInterface<Ring> {};

std::string ringName(const testing::TestParamInfo<Ring>& info) {
    return info.param.slots == kFreeFormRing.slots ? "FreeForm" : "LevelThree";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(BothRings, LogRings, testing::Values(levelRing(3), kFreeFormRing), ringName);

TEST_F(LogToPreferences, TheValueHoldsTheDateInUTCAndTheMessageAsItStands) {
    const char* previousZone = std::getenv("TZ");
    const std::string zone = previousZone ? previousZone : "";
    setenv("TZ", "XYZ-05:45", 1);  // 5 hours 45 minutes east of UTC, needing no zone database
    tzset();
    const auto before = static_cast<std::time_t>(ns::Date::date()->timeIntervalSince1970());
    _hv_log_toprefs(4, u"Warning: disk 95% full, %d\nsee: date: message: "_s);
    const auto after = static_cast<std::time_t>(ns::Date::date()->timeIntervalSince1970());
    previousZone ? setenv("TZ", zone.c_str(), 1) : unsetenv("TZ");
    tzset();

    const Ring ring = levelRing(4);
    std::string value;
    for (int slot = 0; slot < ring.slots && value.empty(); ++slot) value = valueAt(ring, slot);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(value, parts,
                                 std::regex("date: (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) \\+0000 "
                                            "message: Warning: disk 95% full, %d\nsee: date: message: ")))
        << value;
    std::tm utc{};
    ASSERT_NE(strptime(parts[1].str().c_str(), "%Y-%m-%d %H:%M:%S", &utc), nullptr);
    const auto written = timegm(&utc);
    EXPECT_GE(written, before);
    EXPECT_LE(written, after);
}

TEST_P(LogRings, TheRecordAfterTheLastSlotGoesToTheFirstOneAgain) {
    const Ring& ring = GetParam();
    for (int record = 0; record <= ring.slots; ++record) ring.write(makeString("record %i", record));

    const int first = slotOf(ring, "record 1") - 1;  // record 0 has been overwritten by now
    ASSERT_GE(first, -1) << "record 1 is in no slot";
    for (int record = 1; record <= ring.slots; ++record) {
        EXPECT_EQ(messageAt(ring, (first + ring.slots + record) % ring.slots), "record " + std::to_string(record));
    }
    EXPECT_EQ(defaultString(ring.key(ring.slots)), nullptr) << "a slot past the last";
}

TEST_P(LogRings, ThreadsLoggingAtOnceTakeEverySlotInTurn) {
    const Ring& ring = GetParam();
    ring.write(u"before"_s);
    const int before = slotOf(ring, "before");
    ASSERT_NE(before, -1);

    constexpr int kThreads = 8;
    const int recordsEach = ring.slots * 25;  // all of them together fill the ring a whole number of times
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int record = 0; record < recordsEach; ++record)
                ring.write(makeString("thread %i record %i", t, record));
        });
    }
    for (auto& thread : threads) thread.join();
    ring.write(u"after"_s);

    EXPECT_EQ(slotOf(ring, "after"), (before + 1) % ring.slots) << "a counter lost or repeated a step";
    for (int slot = 0; slot < ring.slots; ++slot) {
        const auto message = messageAt(ring, slot);
        EXPECT_TRUE(message == "after" || message.starts_with("thread ")) << slot << ": " << message;
    }
    EXPECT_EQ(defaultString(ring.key(ring.slots)), nullptr) << "a slot past the last";
}

TEST_F(LogToPreferences, EachRingAdvancesOnlyItsOwnCounter) {
    const Ring five = levelRing(5);
    five.write(u"five a"_s);
    kFreeFormRing.write(u"free a"_s);
    const int fiveAt = slotOf(five, "five a");
    const int freeAt = slotOf(kFreeFormRing, "free a");
    ASSERT_NE(fiveAt, -1);
    ASSERT_NE(freeAt, -1);

    for (int level : {0, 1, 2, 3, 4, 6, 7}) _hv_log_toprefs(level, u"another level"_s);
    five.write(u"five b"_s);
    kFreeFormRing.write(u"free b"_s);

    EXPECT_EQ(messageAt(five, (fiveAt + 1) % five.slots), "five b");
    EXPECT_EQ(messageAt(kFreeFormRing, (freeAt + 1) % kFreeFormRing.slots), "free b");
}

// A message may hold U+0000 (a name read from outside, say); it is stored
// whole, and the records after it are stored as well.
TEST_F(LogToPreferences, AMessageHoldingNulIsStoredWholeAndStopsNothing) {
    const auto withNul = ns::String::withUnits(std::u16string_view(u"name \0 with nul", 15));
    EXPECT_NO_THROW(hv_log_level(3, "Error: cannot open %@", withNul));
    EXPECT_NO_THROW(log_to_prefs(withNul));
    hv_log_level(3, "%@", u"the record after it"_s);
    ns::UserDefaults::resetStandardUserDefaults();  // read again from disk

    const std::string expected("Error: cannot open name \0 with nul", 34);
    EXPECT_NE(slotOf(levelRing(3), expected), -1);
    EXPECT_NE(slotOf(kFreeFormRing, expected.substr(19)), -1);
    EXPECT_NE(slotOf(levelRing(3), "the record after it"), -1);
    EXPECT_TRUE(ns::UserDefaults::standardUserDefaults()->synchronize());
}

TEST_F(LogToPreferences, ANewRunStartsEveryRingAtSlotZero) {
    const Ring three = levelRing(3);
    const Ring five = levelRing(5);
    // What an earlier run that ended at slot 5 of each ring left behind.
    for (int slot = 0; slot <= 5; ++slot) {
        for (const Ring* ring : {&three, &five, &kFreeFormRing})
            setDefaultString(ring->key(slot), u"date: earlier message: earlier run"_s);
    }
    ns::UserDefaults::resetStandardUserDefaults();  // saved for the next run to read

    ASSERT_EQ(testing_support::runTestInChild("LogToPreferencesChild.LogsOneRun", {std::string(kChildVariable) + "=1"}),
              0);
    ns::UserDefaults::resetStandardUserDefaults();  // read what that run saved

    EXPECT_EQ(messageAt(three, 0), "run record 10");
    for (int slot = 1; slot < three.slots; ++slot)
        EXPECT_EQ(messageAt(three, slot), "run record " + std::to_string(slot));
    EXPECT_EQ(messageAt(five, 0), "run record of level 5");
    EXPECT_EQ(messageAt(five, 1), "earlier run");
    EXPECT_EQ(messageAt(kFreeFormRing, 0), "run free-form record");
    EXPECT_EQ(messageAt(kFreeFormRing, 1), "earlier run");
}

// The second run of ANewRunStartsEveryRingAtSlotZero, in a process of its
// own; its store is saved when it exits.
TEST(LogToPreferencesChild, LogsOneRun) {
    if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs only as a child of ANewRunStartsEveryRingAtSlotZero";
    for (int record = 0; record <= 10; ++record) _hv_log_toprefs(3, makeString("run record %i", record));
    _hv_log_toprefs(5, u"run record of level 5"_s);
    log_to_prefs(u"run free-form record"_s);
}

TEST(LogToPreferencesDeathTest, LevelsOutsideZeroToSevenStopTheProcess) {
    EXPECT_DEATH(_hv_log_toprefs(8, u"too low"_s),
                 "Assertion failed: \\(level < 8\\), function _hv_log_toprefs, file Basalt/Basalt\\.");
    EXPECT_DEATH(_hv_log_toprefs(-1, u"too high"_s),
                 "Assertion failed: \\(level >= 0\\), function _hv_log_toprefs, file Basalt/Basalt\\.");
}
