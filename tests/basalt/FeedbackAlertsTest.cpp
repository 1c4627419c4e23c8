// Feedback alerts and the uncaught-exception handler, shown by a started
// library in a child process: the dialog, the buttons' effects, the
// problem-report mail compared with what its format produces, and the exit
// status of fatal alerts.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Basalt/Basalt.hpp"
#include "Basalt/Basalt/BuildSettings.hpp"
#include "Basalt/Basalt/FeedbackAlerts.hpp"
#include "Basalt/Basalt/SystemFacts.hpp"
#include "basalt/LibraryScenario.hpp"
#include "basalt/MailLinks.hpp"
#include "platform/foundation/Base64.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/ProcessInfo.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/String.hpp"

using library_scenario::Outcome;
using library_scenario::Runner;
using library_scenario::Settings;

LIBRARY_SCENARIO(Feedback) {
    basalt::alert_feedback(ns::String::withUTF8("Disk is full"), ns::String::withUTF8(argument),
                           std::getenv("PELLORAY_FATAL") != nullptr);
}

// The alert from a background thread, while the main thread serves its run
// loop.
LIBRARY_SCENARIO(FeedbackFromBackground) {
    std::atomic<bool> done{false};
    std::thread([&] {
        basalt::alert_feedback_nonfatal(ns::String::withUTF8("Disk is full"), ns::String::withUTF8(argument));
        done = true;
    }).detach();
    ns::RunLoop::mainRunLoop()->runUntil([&] { return done.load(); }, std::chrono::seconds(20));
}

LIBRARY_SCENARIO(Uncaught) {
    if (argument == "thread") {
        std::thread([] { throw std::runtime_error("disk on fire"); }).detach();
        ns::RunLoop::mainRunLoop()->run();
    }
    try {
        throw ns::Exception(
            ns::String::withUTF8("TestException"), ns::String::withUTF8("Something broke"),
            ns::Dictionary::withEntries({{ns::String::withUTF8("key"), ns::String::withUTF8("value")}}));
    } catch (...) {
        std::terminate();  // with the exception still current, as when nothing catches it
    }
}

namespace {

constexpr const char* kDialogNote =
    "\n\n You can contact our support with detailed information so that we can fix this problem.\n\nInformation: ";

const test_bundle::InfoEntries kPelloray = {
    {"CFBundleIdentifier", "com.example.pelloray"},
    {"CFBundleName", "Pelloray"},
    {"CFBundleShortVersionString", "2.1"},
    {"CFBundleVersion", "512"},
    {"CFBundleExecutable", "Pelloray"},
    {"FeedbackEmail", "not-for-reports@example.com"},
};

// The parts of a problem report's link, decoded.
struct Mail {
    std::string recipient, subject, body;
};

Mail readMail(const std::string& link) {
    const auto parts = mail_links::cut(link);
    return {mail_links::decoded(parts.recipient), mail_links::decoded(parts.subject), mail_links::decoded(parts.body)};
}

// The report's body up to its attachment, as the format produces it.
std::string bodyBeforeAttachment(const std::string& kind, const std::string& message, const std::string& information,
                                 const std::string& problems = "") {
    return "Hello\nA " + kind + " error in Pelloray occured (" + message + ").\n\nBye\n\nP.S. Details: " + information +
           "\n\n\nP.P.S: Hardware: " + ns::utf8(basalt::_machineType()) +
           " Software: " + ns::utf8(ns::ProcessInfo::processInfo()->operatingSystemVersionString()) +
           " Admin: " + (basalt::_isUserAdmin() ? "1" : "0") + problems + "\n\nPreferences: ";
}

class FeedbackAlerts : public ::testing::Test {
protected:
    void SetUp() override { testing_support::writeFile(runner_.bundle() / "Contents/MacOS/Pelloray", "abc"); }

    Outcome feedback(const std::string& information, bool fatal, std::size_t press) {
        std::vector<std::string> variables;
        if (fatal) variables.emplace_back("PELLORAY_FATAL=1");
        return runner_.run("Feedback", information, {.info = kPelloray, .presses = {press}, .variables = variables});
    }

    Runner runner_;
};

TEST_F(FeedbackAlerts, ANonFatalAlertContinuesWithoutOpeningAnything) {
    const auto outcome = feedback("no space left on /dev/sda1", false, 2);
    EXPECT_EQ(outcome.status, 0);
    ASSERT_EQ(outcome.alerts.size(), 1u);
    EXPECT_EQ(outcome.alerts[0].title, "Error");
    EXPECT_EQ(outcome.alerts[0].text, std::string("Disk is full") + kDialogNote + "no space left on /dev/sda1");
    EXPECT_EQ(outcome.alerts[0].buttons, (std::vector<std::string>{"Send to support", "Continue"}));
    EXPECT_TRUE(outcome.opened.empty());
    // The last line: builds that keep assertions log their warning first.
    ASSERT_FALSE(outcome.log.empty());
    EXPECT_EQ(outcome.log.back(), "alert_feedback Disk is full no space left on /dev/sda1");
}

TEST_F(FeedbackAlerts, SendingOpensTheProblemReportToTheMakersAddress) {
    // Without an identifier the report attaches "(null).plist", a file the
    // preference store (which then keeps the program's own) never writes,
    // so the whole mail is known in advance.
    auto info = kPelloray;
    info.erase(info.begin());
    const std::string preferences = "bplist00 stands in for a preferences file";
    testing_support::writeFile(runner_.home() / "Library/Preferences/(null).plist", preferences);
    const std::string information = "code 28 & more: x=1?";
    const auto outcome = runner_.run("Feedback", information, {.info = info, .presses = {1}});
    EXPECT_EQ(outcome.status, 0);
    ASSERT_EQ(outcome.opened.size(), 1u);
    const auto link = mail_links::cut(outcome.opened[0]);
    EXPECT_EQ(link.parameters, 2u);  // the information's "&", "=" and "?" stay inside the body
    const auto mail = readMail(outcome.opened[0]);
    EXPECT_EQ(mail.recipient, basalt::kDefaultFeedbackEmail);
    EXPECT_EQ(mail.subject,
              "Pelloray v2.1 (512) Problem Report (License code: a9993e364706816aba3e25717850c26c9cd0d89d)");
    // Two blanks between "A" and "error" when the alert is not fatal.
    EXPECT_EQ(mail.body, bodyBeforeAttachment("", "Disk is full", information) +
                             ns::utf8(ns::base64EncodedString(*ns::Data::withString(preferences))) + "\n");
}

TEST_F(FeedbackAlerts, FatalAlertsEndTheProcessWithStatusOneAfterTheChoice) {
    const auto sent = feedback("broken", true, 1);
    EXPECT_EQ(sent.status, 1);
    ASSERT_EQ(sent.alerts.size(), 1u);
    EXPECT_EQ(sent.alerts[0].title, "Fatal Error");
    EXPECT_EQ(sent.alerts[0].buttons, (std::vector<std::string>{"Send to support", "Quit"}));
    ASSERT_EQ(sent.opened.size(), 1u);
    EXPECT_TRUE(readMail(sent.opened[0]).body.starts_with("Hello\nA fatal error in Pelloray occured (Disk is full)."));

    const auto quit = feedback("broken", true, 2);
    EXPECT_EQ(quit.status, 1);
    EXPECT_TRUE(quit.opened.empty());
}

TEST_F(FeedbackAlerts, TheDialogShowsFourHundredUnitsAndTheMailCarriesTheWhole) {
    for (const std::size_t length : {400u, 401u}) {
        const std::string information(length - 1, 'i');
        const auto outcome = feedback(information + "z", false, 1);
        ASSERT_EQ(outcome.alerts.size(), 1u);
        const std::string expected =
            length == 400 ? information + "z" : information.substr(0, 400) + "  \u2026\n(Remaining message omitted)";
        EXPECT_EQ(outcome.alerts[0].text, std::string("Disk is full") + kDialogNote + expected) << length;
        ASSERT_EQ(outcome.opened.size(), 1u);
        EXPECT_NE(readMail(outcome.opened[0]).body.find("P.S. Details: " + information + "z\n"), std::string::npos);
    }
}

TEST_F(FeedbackAlerts, CrashReportsAreCountedAfterTheAdminDigit) {
    for (const char* name : {"Pelloray-1.crash", "Pelloray-2.crash", "pelloray-3.crash"})
        testing_support::writeFile(runner_.home() / "Library/Logs/DiagnosticReports" / name, "");
    const auto outcome = feedback("x", false, 1);
    ASSERT_EQ(outcome.opened.size(), 1u);
    const auto expected = bodyBeforeAttachment("", "Disk is full", "x", " Problems: 3");
    EXPECT_EQ(readMail(outcome.opened[0]).body.substr(0, expected.size()), expected);
}

TEST_F(FeedbackAlerts, WhenTheFactsCannotBeGatheredSendingOpensNothing) {
    const auto outcome = runner_.run("Feedback", "early", {.info = kPelloray, .presses = {1}, .startsLibrary = false});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.alerts.size(), 1u);
    EXPECT_TRUE(outcome.opened.empty());
}

TEST_F(FeedbackAlerts, AnAlertFromABackgroundThreadIsShownOnTheMainThread) {
    const auto outcome = runner_.run("FeedbackFromBackground", "from a worker", {.info = kPelloray, .presses = {2}});
    EXPECT_EQ(outcome.status, 0);
    ASSERT_EQ(outcome.alerts.size(), 1u);
    EXPECT_EQ(outcome.alerts[0].text, std::string("Disk is full") + kDialogNote + "from a worker");
}

TEST_F(FeedbackAlerts, AnUncaughtPlatformExceptionBecomesAFatalAlert) {
    const auto outcome = runner_.run("Uncaught", "main", {.info = kPelloray, .presses = {1}});
    EXPECT_EQ(outcome.status, 1);
    ASSERT_EQ(outcome.alerts.size(), 1u);
    EXPECT_EQ(outcome.alerts[0].title, "Fatal Error");
    const std::string start =
        std::string("TestException") + kDialogNote + " Something broke Something broke {\n    key = value;\n} (\n";
    EXPECT_EQ(outcome.alerts[0].text.substr(0, start.size()), start);
    ASSERT_EQ(outcome.opened.size(), 1u);
    EXPECT_NE(readMail(outcome.opened[0])
                  .body.find("occured (TestException).\n\nBye\n\nP.S. Details:  Something "
                             "broke Something broke {\n    key = value;\n} (\n"),
              std::string::npos);
}

TEST_F(FeedbackAlerts, AnyOtherUncaughtExceptionIsNamedByItsType) {
    const auto outcome = runner_.run("Uncaught", "thread", {.info = kPelloray, .presses = {2}});
    EXPECT_EQ(outcome.status, 1);
    ASSERT_EQ(outcome.alerts.size(), 1u);
    const std::string start = std::string("std::runtime_error") + kDialogNote + " disk on fire disk on fire (null) (";
    EXPECT_EQ(outcome.alerts[0].text.substr(0, start.size()), start);
    EXPECT_TRUE(outcome.opened.empty());
    ASSERT_FALSE(outcome.log.empty());
    EXPECT_TRUE(
        outcome.log.back().starts_with("alert_feedback std::runtime_error  disk on fire disk on fire (null) ("));
}

}  // namespace
