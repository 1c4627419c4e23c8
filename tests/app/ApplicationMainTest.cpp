// The application entry in this process: launching from the product's
// interface resource (the delegate made and its window connected, the
// window shown, the menu set) and every way of quitting, each of which
// tells the delegate and makes the entry answer 0.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDelegate.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/ApplicationMain.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/ScriptedAlertPresenter.hpp"
#include "platform/appkit/TerminalAlertPresenter.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/ClassRegistry.hpp"
#include "platform/foundation/MessageSending.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Timer.hpp"
#include "support/TemporaryFolder.hpp"

using namespace ns;

namespace {

// A delegate that writes down what it is told, in the order it is told.
class RecordingDelegate final : public Object, public ApplicationDelegate {
public:
    static std::vector<std::string>& calls() {
        static std::vector<std::string> recorded;
        return recorded;
    }
    Ref<Window> window() const { return window_.lock(); }
    void setWindow(const Ref<Window>& window) { window_ = window; }
    void applicationDidFinishLaunching(const Ref<Notification>&) override { calls().emplace_back("launched"); }
    void applicationWillTerminate(const Ref<Notification>&) override { calls().emplace_back("terminating"); }

private:
    std::weak_ptr<Window> window_;
};

const RegisteredClass<RecordingDelegate> kRecordingDelegateClass("RecordingDelegate");
const bool kRecordingDelegateOutlets = [] {
    registerMethods(MethodTable<RecordingDelegate>().property(u"window", &RecordingDelegate::window,
                                                              &RecordingDelegate::setWindow));
    return true;
}();

const std::filesystem::path kAppBundle = APP_BUNDLE;

class ApplicationMainTest : public ::testing::Test {
protected:
    void SetUp() override { RecordingDelegate::calls().clear(); }
    void TearDown() override {
        Bundle::setMainBundle(nullptr);
        AlertPresenter::setCurrent(nullptr);
    }

    // A copy of the product's bundle information and interface resource,
    // with the recording delegate in place of AppDelegate.
    void useRecordingBundle() {
        std::filesystem::create_directories(bundle_ / "Contents/Resources");
        std::filesystem::copy_file(kAppBundle / "Contents/Info.plist", bundle_ / "Contents/Info.plist");
        auto resource = testing_support::readFile(kAppBundle / "Contents/Resources/MainMenu.plist");
        const std::string from = "<string>AppDelegate</string>";
        resource.replace(resource.find(from), from.size(), "<string>RecordingDelegate</string>");
        testing_support::writeFile(bundle_ / "Contents/Resources/MainMenu.plist", resource);
        Bundle::setMainBundle(Bundle::bundleWithPath(String::withUTF8(bundle_.string())));
    }

    // Runs the entry with work queued for its event loop; a run that has
    // not ended after a while is ended, and fails the test.
    int runApplication(std::function<void()> whileRunning) {
        RunLoop::mainRunLoop()->performBlock(std::move(whileRunning), NSDefaultRunLoopMode);
        const auto watchdog = Timer::timerWithTimeInterval(20, false, [](const Ref<Timer>&) {
            ADD_FAILURE() << "the application did not quit";
            Application::sharedApplication()->stop();
        });
        RunLoop::mainRunLoop()->addTimer(watchdog, NSDefaultRunLoopMode);
        char program[] = "Pelloray";
        char* argv[] = {program, nullptr};
        const int status = NSApplicationMain(1, argv);
        watchdog->invalidate();
        return status;
    }

    testing_support::TemporaryFolder folder_;
    std::filesystem::path bundle_ = folder_ / "Pelloray.app";
};

TEST_F(ApplicationMainTest, LaunchShowsTheMainWindowAndConnectsItToTheDelegate) {
    Bundle::setMainBundle(Bundle::bundleWithPath(String::withUTF8(kAppBundle.string())));
    const auto presenter = ScriptedAlertPresenter::install();
    const auto application = Application::sharedApplication();
    Ref<Window> connected;
    Ref<Menu> menu;
    const int status = runApplication([&] {
        const auto delegate = std::dynamic_pointer_cast<AppDelegate>(application->delegate());
        ASSERT_NE(delegate, nullptr);
        connected = delegate->window();
        menu = application->mainMenu();
        application->terminate(nullptr);
    });
    EXPECT_EQ(status, 0);

    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(utf8(connected->title()), "Pelloray");
    EXPECT_TRUE(connected->isVisible());
    const auto events = presenter->windowEvents();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].kind, ScriptedAlertPresenter::WindowEvent::Kind::Shown);
    EXPECT_EQ(events[0].window.lock(), connected);
    ASSERT_FALSE(events[0].texts.empty());
    EXPECT_NE(events[0].texts.back().find(u"finder"), std::u16string::npos) << "the text says how to turn it on";

    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->itemArray().size(), 1U);
    const auto& applicationMenu = menu->itemArray()[0]->submenu();
    ASSERT_NE(applicationMenu, nullptr);
    std::vector<std::string> titles;
    for (const auto& item : applicationMenu->itemArray())
        titles.push_back(item->isSeparatorItem() ? "-" : utf8(item->title()));
    EXPECT_EQ(titles, (std::vector<std::string>{"About Pelloray", "-", "Quit Pelloray"}));
    EXPECT_EQ(application->mainMenu(), nullptr) << "the menu goes with the run";
}

TEST_F(ApplicationMainTest, EveryWayOfQuittingTellsTheDelegateAndAnswersZero) {
    struct Case {
        const char* name;
        std::function<void()> quit;
    };
    const std::vector<Case> cases = {
        {"the Quit menu item", [] { Application::sharedApplication()->mainMenu()->performKeyEquivalent(u"q"); }},
        {"SIGTERM", [] { ::raise(SIGTERM); }},
        {"SIGINT", [] { ::raise(SIGINT); }},
        {"SIGHUP", [] { ::raise(SIGHUP); }},
    };
    useRecordingBundle();
    ScriptedAlertPresenter::install();
    for (const auto& [name, quit] : cases) {
        SCOPED_TRACE(name);
        RecordingDelegate::calls().clear();
        EXPECT_EQ(runApplication(quit), 0);
        EXPECT_EQ(RecordingDelegate::calls(), (std::vector<std::string>{"launched", "terminating"}));
    }
}

TEST_F(ApplicationMainTest, CommandsTypedOnATerminalChooseMenuItems) {
    useRecordingBundle();
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const auto transcript = folder_ / "terminal";
    const int output = ::open(transcript.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(output, 0);
    AlertPresenter::setCurrent(std::make_shared<TerminalAlertPresenter>(input[0], output));
    const std::string typed = "hello\nAbout Pelloray\nq\n";
    ASSERT_EQ(::write(input[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));

    EXPECT_EQ(runApplication([] {}), 0);
    AlertPresenter::setCurrent(nullptr);
    ::close(input[0]);
    ::close(input[1]);
    ::close(output);

    EXPECT_EQ(RecordingDelegate::calls(), (std::vector<std::string>{"launched", "terminating"}));
    const auto shown = testing_support::readFile(transcript);
    EXPECT_NE(shown.find("Window \"Pelloray\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("Menu \"Pelloray\": About Pelloray, Quit Pelloray [q]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("No command \"hello\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("Window \"About Pelloray\"\n  Pelloray\n  Version "), std::string::npos) << shown;
}

TEST_F(ApplicationMainTest, ClosingTheMainWindowLetsTheDelegatesOutletGoEmpty) {
    useRecordingBundle();
    ScriptedAlertPresenter::install();
    bool connectedBefore = false, emptyAfter = false;
    EXPECT_EQ(runApplication([&] {
                  const auto delegate = cast<RecordingDelegate>(Application::sharedApplication()->delegate());
                  connectedBefore = delegate->window() != nullptr;
                  delegate->window()->close();
                  emptyAfter = delegate->window() == nullptr;
                  Application::sharedApplication()->terminate(nullptr);
              }),
              0);
    EXPECT_TRUE(connectedBefore);
    EXPECT_TRUE(emptyAfter);
}

}  // namespace
