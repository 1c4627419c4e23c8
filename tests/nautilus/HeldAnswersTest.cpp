// The answers held ahead of the browser: each given out once, the oldest
// giving way at the bound, none older than the lifetime.
#include <chrono>

#include <gtest/gtest.h>

#include "integrations/nautilus/HeldAnswers.hpp"

namespace {

using namespace std::chrono_literals;
using pelloray::nautilus::HeldAnswers;

class HeldAnswersTest : public ::testing::Test {
protected:
    // The emblem given out for path, or "none".
    std::string take(const std::string& path, HeldAnswers::Clock::duration later = 0s) {
        const auto answer = held_.take(path, start_ + later);
        return answer ? answer->emblem : "none";
    }
    void add(const std::string& path, const std::string& emblem, HeldAnswers::Clock::duration later = 0s) {
        held_.add(path, HeldAnswers::Answer{emblem, 7}, start_ + later);
    }

    const HeldAnswers::Clock::time_point start_ = HeldAnswers::Clock::now();
    HeldAnswers held_{3, 5s};
};

TEST_F(HeldAnswersTest, AnAnswerIsGivenOutOnceWithItsFingerprint) {
    add("/f/A.app", "green");
    const auto answer = held_.take("/f/A.app", start_);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->emblem, "green");
    EXPECT_EQ(answer->fingerprint, 7U);
    EXPECT_EQ(take("/f/A.app"), "none");
    EXPECT_EQ(take("/f/Never.app"), "none");
    EXPECT_EQ(held_.size(), 0U);
}

TEST_F(HeldAnswersTest, TheOldestGivesWayAtTheBound) {
    add("/f/A.app", "green");
    add("/f/B.app", "yellow", 1s);
    add("/f/C.app", "red", 2s);
    // A later answer for a path held replaces it, and counts as new.
    add("/f/A.app", "red", 3s);
    add("/f/D.app", "green", 4s);
    EXPECT_EQ(held_.size(), 3U);
    EXPECT_FALSE(held_.contains("/f/B.app"));
    EXPECT_EQ(take("/f/A.app", 4s), "red");
    EXPECT_EQ(take("/f/C.app", 4s), "red");
    EXPECT_EQ(take("/f/D.app", 4s), "green");
}

TEST_F(HeldAnswersTest, NoneIsGivenOutOrKeptPastItsLifetime) {
    add("/f/A.app", "green");
    add("/f/B.app", "green", 3s);
    EXPECT_EQ(take("/f/A.app", 5s + 1ms), "none");
    EXPECT_EQ(held_.size(), 1U);
    held_.expire(start_ + 8s + 1ms);
    EXPECT_EQ(held_.size(), 0U);
}

}  // namespace
