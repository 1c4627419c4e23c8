// The Pelloray program as its own process: it runs until a signal ends it
// and then exits 0; a missing or damaged interface resource is said on
// standard error with a non-zero status; --help and unknown arguments.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/TemporaryFolder.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;

const std::filesystem::path kAppBundle = APP_BUNDLE;
const std::filesystem::path kProgram = kAppBundle / "Contents/MacOS/Pelloray";

class PellorayProgram : public ::testing::Test {
protected:
    void TearDown() override {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }

    // Starts program with arguments, its input empty and its output and
    // errors in files.
    void start(const std::filesystem::path& program, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> words{program.string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(posix_spawn(&child_, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    // The child's exit status, or -1 when a signal ended it or it has not
    // ended within a while.
    int waitForExit() {
        for (auto waited = 0ms; waited < 20s; waited += 10ms) {
            int status = 0;
            if (::waitpid(child_, &status, WNOHANG) == child_) {
                child_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        ADD_FAILURE() << "the program did not end";
        return -1;
    }

    // Waits until the program has shown its window: the standard-error
    // presenter writes it as a line.
    void waitForTheWindow() {
        for (auto waited = 0ms; waited < 20s; waited += 10ms) {
            if (testing_support::readFile(errors()).find("application bundle") != std::string::npos) return;
            std::this_thread::sleep_for(10ms);
        }
        FAIL() << "no window was shown: " << testing_support::readFile(errors());
    }

    // A bundle of the program with its Info.plist and interface resource
    // as given (absent: none), and the program copied in.
    std::filesystem::path bundleWith(const std::string& info, const std::string* resource) {
        const auto bundle = folder_ / "Pelloray.app";
        testing_support::writeFile(bundle / "Contents/Info.plist", info);
        if (resource) testing_support::writeFile(bundle / "Contents/Resources/MainMenu.plist", *resource);
        std::filesystem::create_directories(bundle / "Contents/MacOS");
        std::filesystem::copy_file(kProgram, bundle / "Contents/MacOS/Pelloray");
        return bundle / "Contents/MacOS/Pelloray";
    }

    std::filesystem::path output() const { return folder_ / "output"; }
    std::filesystem::path errors() const { return folder_ / "errors"; }

    testing_support::TemporaryFolder folder_;
    pid_t child_ = -1;
};

TEST_F(PellorayProgram, EachShutdownSignalQuitsItWithStatusZero) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        start(kProgram);
        waitForTheWindow();
        ::kill(child_, signal);
        EXPECT_EQ(waitForExit(), 0) << testing_support::readFile(errors());
    }
}

const std::string kInfo = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleExecutable</key><string>Pelloray</string>
<key>NSMainNibFile</key><string>MainMenu</string>
</dict></plist>
)";

std::string resourceWith(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n";
}

TEST_F(PellorayProgram, AnUnusableInterfaceResourceIsSaidAndEndsItWithStatusOne) {
    struct Case {
        const char* name;
        std::string info;
        std::optional<std::string> resource;
        const char* said;
    };
    const std::string window = "<key>Windows</key><array><dict><key>Name</key><string>Main</string>";
    const std::vector<Case> cases = {
        {"no NSMainNibFile", "<plist version=\"1.0\"><dict/></plist>", std::nullopt,
         "names no main interface resource (NSMainNibFile)"},
        {"the resource missing", kInfo, std::nullopt, "MainMenu.plist is missing"},
        {"not a property list", kInfo, std::string("<plist><dict><key>Windows"), "is not a property list"},
        {"not a dictionary", kInfo, std::string("<plist version=\"1.0\"><array/></plist>"), "is not a dictionary"},
        {"a frame of three numbers", kInfo,
         resourceWith(window + "<key>Frame</key><array><real>0</real><real>0</real><real>9</real></array>"
                               "</dict></array>"),
         "window Main: Frame is not [x, y, width, height]"},
        {"a style it does not know", kInfo,
         resourceWith(window + "<key>Frame</key><array><real>0</real><real>0</real><real>9</real><real>9</real></array>"
                               "<key>Style</key><array><string>Wobbly</string></array></dict></array>"),
         "no window style is named Wobbly"},
        {"a class that is not there", kInfo,
         resourceWith("<key>Delegate</key><dict><key>Class</key><string>NoSuchDelegate</string></dict>"),
         "no class is named NoSuchDelegate"},
        {"an outlet the delegate lacks", kInfo,
         resourceWith(window + "<key>Frame</key><array><real>0</real><real>0</real><real>9</real><real>9</real></array>"
                               "</dict></array><key>Delegate</key><dict><key>Class</key><string>AppDelegate</string>"
                               "<key>Outlets</key><dict><key>panel</key><string>Main</string></dict></dict>"),
         "the class AppDelegate has no outlet panel"},
        {"a menu item without an action", kInfo,
         resourceWith("<key>MainMenu</key><array><dict><key>Title</key><string>Pelloray</string><key>Items</key>"
                      "<array><dict><key>Title</key><string>Quit</string></dict></array></dict></array>"),
         "menu Pelloray, item 1 has no Action"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::filesystem::remove_all(folder_ / "Pelloray.app");
        start(bundleWith(testCase.info, testCase.resource ? &*testCase.resource : nullptr));
        EXPECT_EQ(waitForExit(), 1);
        const auto said = testing_support::readFile(errors());
        EXPECT_EQ(said.rfind("Pelloray: ", 0), 0U) << said;
        EXPECT_NE(said.find(testCase.said), std::string::npos) << said;
    }
}

TEST_F(PellorayProgram, HelpSaysWhatItIsAndAnUnknownArgumentIsAUsageError) {
    start(kProgram, {"--help"});
    EXPECT_EQ(waitForExit(), 0);
    const auto help = testing_support::readFile(output());
    EXPECT_EQ(help.rfind("Usage: Pelloray [--help]\n", 0), 0U) << help;
    EXPECT_NE(help.find("file-browser extension"), std::string::npos) << help;
    EXPECT_NE(help.find("SIGTERM"), std::string::npos) << help;

    start(kProgram, {"--frobnicate"});
    EXPECT_EQ(waitForExit(), 2);
    EXPECT_EQ(testing_support::readFile(errors()), "Pelloray: unknown argument --frobnicate (see --help)\n");
}

}  // namespace
