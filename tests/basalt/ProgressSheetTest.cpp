// The progress sheet: its layout, the order in which its queued work
// reaches the screen from any thread, both sheet interfaces, and the values
// its window keeps.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "Basalt/AppKit+Halvern.hpp"
#include "Basalt/Basalt.hpp"
#include "platform/appkit/AppKitVersion.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Font.hpp"
#include "platform/appkit/ProgressIndicator.hpp"
#include "platform/appkit/ScriptedAlertPresenter.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/AssociatedObjects.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/String.hpp"
#include "support/TemporaryFolder.hpp"

using namespace basalt;
using ns::operator""_s;
using Kind = ns::ScriptedAlertPresenter::WindowEvent::Kind;
using Events = std::vector<std::pair<Kind, std::vector<std::u16string>>>;

namespace {

constexpr const char16_t* kWait = u"Please wait until the operation finishes…";

class ProgressSheet : public ::testing::Test {
protected:
    void SetUp() override { presenter_ = ns::ScriptedAlertPresenter::install(); }
    void TearDown() override {
        ns::AlertPresenter::setCurrent(nullptr);
        ns::NSAppKitVersionNumber = ns::kCurrentAppKitVersionNumber;
    }

    // Serves the main queue until the work queued so far has run.
    static void runQueuedWork() {
        bool done = false;
        dispatch_async_main([&] { done = true; });
        ASSERT_TRUE(ns::RunLoop::mainRunLoop()->runUntil([&] { return done; }, std::chrono::seconds(10)));
    }

    static ns::Ref<ns::Object> attached(const ns::Ref<ns::Window>& window, const ns::Ref<ns::String>& key) {
        return ns::associatedObject(*window, key.get());
    }

    // The events of the sheets: their kinds and texts.
    Events sheetEvents() const {
        Events events;
        for (const auto& event : presenter_->windowEvents()) events.emplace_back(event.kind, event.texts);
        return events;
    }

    ns::Ref<ns::Window> window_ = ns::Window::withContentRect(ns::makeRect(0, 0, 600, 400), ns::NSWindowStyleMaskTitled,
                                                              ns::NSBackingStoreBuffered, false);
    std::shared_ptr<ns::ScriptedAlertPresenter> presenter_;
};

TEST_F(ProgressSheet, TheSheetsLayoutTextsAndFonts) {
    const auto activations = ns::Application::sharedApplication()->activationCount();
    beginProgress(window_, u"Copying files"_s);
    runQueuedWork();
    const auto sheet = ns::cast<ns::Window>(attached(window_, progressSheetKey()));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(window_->attachedSheet(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->contentView()->frame(), ns::makeRect(0, 0, 400, 120));
    EXPECT_EQ(sheet->styleMask(), 1u);
    EXPECT_EQ(sheet->backingType(), ns::NSBackingStoreBuffered);
    EXPECT_FALSE(sheet->isDeferred());
    EXPECT_TRUE(sheet->isReleasedWhenClosed());
    EXPECT_EQ(ns::Application::sharedApplication()->activationCount(), activations + 1);

    const auto& views = sheet->contentView()->subviews();
    ASSERT_EQ(views.size(), 4u);
    const struct {
        ns::Rect frame;
        const char16_t* text;
        const char* font;
    } labels[] = {
        {ns::makeRect(18, 90, 364, 17), u"Copying files", "DejaVuSans-Bold 13.00 pt."},
        {ns::makeRect(18, 65, 364, 17), u"", "DejaVuSans 13.00 pt."},
        {ns::makeRect(18, 14, 364, 17), kWait, "DejaVuSans 13.00 pt."},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const auto label = ns::cast<ns::TextField>(views[i]);
        ASSERT_NE(label, nullptr) << i;
        EXPECT_EQ(label->frame(), labels[i].frame) << i;
        EXPECT_EQ(label->stringValue()->units(), labels[i].text) << i;
        EXPECT_EQ(ns::utf8(label->font()->description()), labels[i].font) << i;
        EXPECT_EQ(label->alignment(), ns::NSTextAlignmentCenter) << i;
        EXPECT_FALSE(label->isBezeled() || label->drawsBackground() || label->isEditable() || label->isSelectable())
            << i;
    }
    EXPECT_EQ(attached(window_, progressDetailInfoKey()), views[1]);
    const auto indicator = ns::cast<ns::ProgressIndicator>(views[3]);
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(attached(window_, progressIndicatorKey()), indicator);
    EXPECT_EQ(indicator->frame(), ns::makeRect(20, 41, 360, 20));
    EXPECT_TRUE(indicator->isIndeterminate());
    EXPECT_TRUE(indicator->isAnimating());

    endProgress(window_);
    runQueuedWork();
}

TEST_F(ProgressSheet, WorkAskedForFromAnotherThreadReachesTheScreenInOrder) {
    std::thread([&] {
        beginProgress(window_, u"Importing"_s);
        setProgressMessage(window_, u"3 of 10"_s);
        endProgress(window_);
    }).join();
    EXPECT_TRUE(presenter_->windowEvents().empty());
    runQueuedWork();

    const std::vector<std::u16string> started = {u"Importing", u"", kWait},
                                      detailed = {u"Importing", u"3 of 10", kWait};
    const Events expected = {
        {Kind::Shown, started},     // shown, then its bar animated
        {Kind::Changed, started},   //
        {Kind::Changed, detailed},  // the detail set
        {Kind::Changed, detailed},  // the bar stopped
        {Kind::Hidden, detailed},
    };
    EXPECT_EQ(sheetEvents(), expected);
    for (const auto* key : {&progressSheetKey(), &progressDetailInfoKey(), &progressIndicatorKey()})
        EXPECT_EQ(attached(window_, *key), nullptr) << ns::utf8(*key);
    EXPECT_EQ(window_->attachedSheet(), nullptr);
}

TEST_F(ProgressSheet, NothingHappensBeforeTheMainQueueRunsTheWork) {
    beginProgress(window_, u"Later"_s);
    EXPECT_EQ(attached(window_, progressSheetKey()), nullptr);
    EXPECT_TRUE(presenter_->windowEvents().empty());
    runQueuedWork();
    EXPECT_NE(attached(window_, progressSheetKey()), nullptr);
    EXPECT_EQ(ns::Application::sharedApplication()->modalWindow(), nullptr);  // the window's own interface
    setProgressMessage(window_, u"something"_s);
    setProgressMessage(window_, u""_s);  // clears the detail
    runQueuedWork();
    EXPECT_EQ(ns::utf8(ns::cast<ns::TextField>(attached(window_, progressDetailInfoKey()))->stringValue()), "");
    endProgress(window_);
    runQueuedWork();
}

TEST_F(ProgressSheet, OlderApplicationKitsShowTheSheetThroughTheApplication) {
    ns::NSAppKitVersionNumber = 1264;
    beginProgress(window_, u"Old"_s);
    runQueuedWork();
    const auto sheet = ns::cast<ns::Window>(attached(window_, progressSheetKey()));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->sheetParent(), window_);
    EXPECT_EQ(ns::Application::sharedApplication()->modalWindow(), sheet);
    endProgress(window_);
    runQueuedWork();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(window_->attachedSheet(), nullptr);
    EXPECT_EQ(attached(window_, progressSheetKey()), nullptr);
}

TEST_F(ProgressSheet, WithoutASheetTheOtherOperationsChangeNothing) {
    setProgressMessage(window_, u"nobody reads this"_s);
    endProgress(window_);
    beginProgress(nullptr, u"no window"_s);
    runQueuedWork();
    EXPECT_TRUE(presenter_->windowEvents().empty());
    EXPECT_EQ(attached(window_, progressDetailInfoKey()), nullptr);
}

TEST_F(ProgressSheet, TheWaitTextIsTranslated) {
    const testing_support::TemporaryFolder folder;
    testing_support::writeFile(folder / "Tool.app/Contents/Info.plist",
                               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
    testing_support::writeFile(folder / "Tool.app/Contents/Resources/Base.lproj/Localizable.strings",
                               "\"Please wait until the operation finishes…\" = \"Einen Moment bitte…\";\n");
    ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(ns::String::withUTF8((folder / "Tool.app").string())));
    beginProgress(window_, u"Kopieren"_s);
    endProgress(window_);
    runQueuedWork();
    ns::Bundle::setMainBundle(nullptr);
    EXPECT_EQ(sheetEvents().front().second, (std::vector<std::u16string>{u"Kopieren", u"", u"Einen Moment bitte…"}));
}

}  // namespace
