// The capture file: made when missing, trimmed once to its last bytes when
// capture is switched on, one line of the fixed form per message, whole
// whatever the threads, and lines with no UTF-8 form left out without a
// report loop. Capture stays on until its process ends, so each case runs
// in a child process of its own.
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Basalt/Basalt.hpp"
#include "basalt/LibraryScenario.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "support/TemporaryFolder.hpp"

using library_scenario::Runner;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

ns::Ref<ns::URL> urlOf(const std::string& path) { return ns::URL::fileURLWithPath(ns::String::withUTF8(path)); }

// "<path>|<maximum>"
void enableFromArgument(const std::string& argument) {
    const auto bar = argument.rfind('|');
    basalt::hv_log_enablecapturetofile(urlOf(argument.substr(0, bar)), std::stoull(argument.substr(bar + 1)));
}

}  // namespace

LIBRARY_SCENARIO(CaptureMessages) {
    enableFromArgument(argument);
    basalt::hv_log_level(3, "first line\nsecond line");
    basalt::hv_log_level(7, "%@ and %d", ns::String::withUnits(u"debug"), 42);
    basalt::hv_log_level(4, "%@", ns::String::withUnits(std::u16string(u"lone \xD800 surrogate")));
    basalt::hv_log_level(5, "after it");
}

LIBRARY_SCENARIO(CaptureFromThreads) {
    enableFromArgument(argument);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread)
        threads.emplace_back([thread] {
            for (int i = 0; i < 200; ++i)
                basalt::hv_log_level(6, "thread %d message %d %@", thread, i,
                                     ns::String::withUTF8(std::string(static_cast<std::size_t>(i * 37 % 3000), 'x')));
        });
    for (auto& thread : threads) thread.join();
}

namespace {

const test_bundle::InfoEntries kPelloray = {{"CFBundleIdentifier", "com.example.pelloray"},
                                            {"CFBundleName", "Pelloray"}};

// In a 24-hour locale, so the time reads "14:05".
const std::vector<std::string> kLocale = {"LC_ALL=en_GB.UTF-8", "LANG=en_GB.UTF-8"};

// The start of a line up to the message: "Mar 03 14:05  Pelloray[512] <Error>: ".
std::string linePrefix(const std::string& level) {
    return "(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-3][0-9] [0-2][0-9]:[0-5][0-9]  Pelloray\\[[0-9]+\\] "
           "<" +
           level + ">: ";
}

class LogCapture : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    library_scenario::Outcome capture(const std::string& scenario, const std::string& file, std::uint64_t maximum) {
        return runner_.run(scenario, file + "|" + std::to_string(maximum), {.info = kPelloray, .variables = kLocale});
    }

    Runner runner_;
    testing_support::TemporaryFolder folder_;
    std::string file_ = (folder_ / "capture.log").string();
};

}  // namespace

TEST_F(LogCapture, AMissingFileIsMadeAndEachMessageBecomesOneLine) {
    const auto outcome = capture("CaptureMessages", file_, 10);  // nothing to trim in a new file
    ASSERT_EQ(outcome.status, 0);
    const std::regex expected(linePrefix("Error") + "first line\nsecond line\n" + linePrefix("Debug") +
                              "debug and 42\n" + linePrefix("Notice") + "after it\n");
    const auto captured = readFile(file_);
    EXPECT_TRUE(std::regex_match(captured, expected)) << captured;

    // The line with no UTF-8 form is reported everywhere but in the file.
    int reports = 0;
    for (const auto& message : outcome.log)
        reports += message.starts_with("could not open create data from string ") &&
                   message.find("lone ") != std::string::npos && message.ends_with(" for log");
    EXPECT_EQ(reports, 1);
}

TEST_F(LogCapture, EnablingKeepsTheLastBytesOfALongerFileOnly) {
    std::string earlier;
    for (int i = 0; earlier.size() < 1500; ++i) earlier += "earlier run, line " + std::to_string(i) + "\n";
    earlier.resize(1500);
    const struct {
        std::size_t size;
        std::uint64_t maximum;
        std::string kept;
    } cases[] = {
        {1500, 1000, earlier.substr(500)},  // may begin inside a line
        {1000, 1000, earlier.substr(0, 1000)},
        {1500, 0, earlier},
        {1500, 1, earlier.substr(1499)},
    };
    for (const auto& c : cases) {
        writeFile(file_, earlier.substr(0, c.size));
        ASSERT_EQ(capture("CaptureMessages", file_, c.maximum).status, 0);
        const auto captured = readFile(file_);
        EXPECT_EQ(captured.substr(0, c.kept.size()), c.kept) << c.size << " bytes, maximum " << c.maximum;
        EXPECT_TRUE(std::regex_search(captured.substr(c.kept.size()), std::regex("^" + linePrefix("Error"))))
            << c.size << " bytes, maximum " << c.maximum;
    }
}

TEST_F(LogCapture, AFileThatCannotBeOpenedLeavesCaptureOff) {
    const auto missingFolder = (folder_ / "missing/capture.log").string();
    const auto outcome = capture("CaptureMessages", missingFolder, 0);
    EXPECT_EQ(outcome.status, 0);
    ASSERT_FALSE(outcome.log.empty());
    EXPECT_EQ(outcome.log.front(), "could not open file " + missingFolder + " for log file usage");
    EXPECT_FALSE(std::filesystem::exists(missingFolder));
}

TEST_F(LogCapture, LinesOfManyThreadsAreEachWhole) {
    ASSERT_EQ(capture("CaptureFromThreads", file_, 0).status, 0);
    const auto captured = readFile(file_);
    const std::regex line(linePrefix("Info") + "thread ([0-7]) message ([0-9]+) (x*)");
    std::set<std::string> seen;
    std::size_t start = 0;
    for (std::size_t end; (end = captured.find('\n', start)) != std::string::npos; start = end + 1) {
        const auto text = captured.substr(start, end - start);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, line)) << text.substr(0, 200);
        EXPECT_EQ(match[3].length(), std::stoi(match[2]) * 37 % 3000);
        seen.insert(match[1].str() + "/" + match[2].str());
    }
    EXPECT_EQ(start, captured.size());
    EXPECT_EQ(seen.size(), 8u * 200u);
}

TEST_F(LogCapture, EnablingTwiceOrAnUnknownLevelStopsTheProcess) {
    EXPECT_DEATH(
        {
            basalt::hv_log_enablecapturetofile(urlOf(file_), 0);
            basalt::hv_log_enablecapturetofile(urlOf(file_), 0);
        },
        "Assertion failed: \\(!logfileHandle\\), function hv_log_enablecapturetofile, file Basalt/Basalt\\.");
    EXPECT_DEATH(
        {
            basalt::hv_log_enablecapturetofile(urlOf(file_), 0);
            basalt::_hv_log_tologfile(8, ns::String::withUnits(u"x"));
        },
        "Assertion failed: \\(level < 8\\), function _hv_log_tologfile, file Basalt/Basalt\\.");
}
