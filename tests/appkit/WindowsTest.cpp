// Windows: who keeps them, how they close, their sheets in both interfaces,
// the keyboard focus, and what the presenter is told as they are shown,
// changed and hidden.
#include <gtest/gtest.h>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/ScriptedAlertPresenter.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/String.hpp"
#include "support/RaisedName.hpp"

using namespace ns;
using Kind = ScriptedAlertPresenter::WindowEvent::Kind;

namespace {

Ref<Window> makeWindow(const char16_t* title = u"") {
    auto window =
        Window::withContentRect(makeRect(0, 0, 400, 120), NSWindowStyleMaskTitled, NSBackingStoreBuffered, false);
    window->setTitle(String::withUnits(title));
    return window;
}

Ref<TextField> label(const char16_t* text) {
    auto field = std::make_shared<TextField>(makeRect(0, 0, 100, 17));
    field->setStringValue(String::withUnits(text));
    return field;
}

bool isKept(const Ref<Window>& window) {
    const auto& kept = Application::sharedApplication()->windows();
    return std::find(kept.begin(), kept.end(), window) != kept.end();
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override { presenter_ = ScriptedAlertPresenter::install(); }
    void TearDown() override { AlertPresenter::setCurrent(nullptr); }

    // The events of the presenter: kind and texts, for one window.
    std::vector<std::pair<Kind, std::vector<std::u16string>>> eventsOf(const Ref<Window>& window) const {
        std::vector<std::pair<Kind, std::vector<std::u16string>>> events;
        for (const auto& event : presenter_->windowEvents())
            if (event.window.lock() == window) events.emplace_back(event.kind, event.texts);
        return events;
    }

    std::shared_ptr<ScriptedAlertPresenter> presenter_;
};

// A delegate that answers windowShouldClose and counts windowWillClose.
class Delegate : public Object, public WindowShouldCloseDelegate, public WindowWillCloseDelegate {
public:
    bool windowShouldClose(const Ref<Window>&) override {
        ++asked;
        return false;
    }
    void windowWillClose(const Ref<Window>&) override { ++closing; }
    int asked = 0, closing = 0;
};

TEST_F(Windows, TheApplicationKeepsAShownWindowUntilItIsClosedAndReleased) {
    std::weak_ptr<Window> released, kept;
    {
        const auto window = makeWindow(u"Released");
        released = window;
        window->makeKeyAndOrderFront(nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(isKept(window));
    }
    ASSERT_FALSE(released.expired());  // the application has it
    const auto delegate = std::make_shared<Delegate>();
    released.lock()->setDelegate(delegate);
    released.lock()->close();
    EXPECT_TRUE(released.expired());
    EXPECT_EQ(delegate->closing, 1);
    EXPECT_EQ(delegate->asked, 0);  // close does not ask

    {
        const auto window = makeWindow(u"Kept");
        kept = window;
        window->setReleasedWhenClosed(false);
        window->orderFront(nullptr);
        window->close();
        EXPECT_FALSE(window->isVisible());
    }
    ASSERT_FALSE(kept.expired());
    EXPECT_TRUE(isKept(kept.lock()));

    // Hiding is not closing: the window stays kept.
    const auto hidden = makeWindow();
    hidden->orderFront(nullptr);
    hidden->orderOut(nullptr);
    EXPECT_TRUE(isKept(hidden));
    hidden->close();
    EXPECT_FALSE(isKept(hidden));
}

TEST_F(Windows, ThePresenterSeesAShownWindowAndItsChangesOnly) {
    const auto window = makeWindow(u"Status");
    const auto text = label(u"Starting");
    window->contentView()->addSubview(text);
    text->setStringValue(u"Not shown yet"_s);
    window->orderFront(nullptr);
    text->setStringValue(u"Running"_s);
    window->orderOut(nullptr);
    text->setStringValue(u"Hidden"_s);
    window->orderOut(nullptr);

    const std::vector<std::pair<Kind, std::vector<std::u16string>>> expected = {
        {Kind::Shown, {u"Not shown yet"}}, {Kind::Changed, {u"Running"}}, {Kind::Hidden, {u"Running"}}};
    EXPECT_EQ(eventsOf(window), expected);
}

TEST_F(Windows, SheetsAttachOneAtATimeAndEndWithTheirCode) {
    const auto parent = makeWindow(u"Document");
    const auto first = makeWindow(), second = makeWindow();
    first->contentView()->addSubview(label(u"First"));
    second->contentView()->addSubview(label(u"Second"));
    std::vector<NSModalResponse> ended;
    parent->beginSheet(first, [&](NSModalResponse code) { ended.push_back(code); });
    parent->beginSheet(second, [&](NSModalResponse code) { ended.push_back(code + 1); });
    EXPECT_EQ(parent->attachedSheet(), first);
    EXPECT_EQ(first->sheetParent(), parent);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());  // waits for the first
    EXPECT_FALSE(isKept(first));        // the parent keeps its sheet

    parent->endSheet(second);  // not attached: nothing happens
    EXPECT_TRUE(ended.empty());
    parent->endSheet(first, NSModalResponseOK);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(first->isSheet());
    EXPECT_EQ(parent->attachedSheet(), second);
    EXPECT_TRUE(second->isVisible());
    parent->endSheet(second);
    EXPECT_EQ(ended, (std::vector<NSModalResponse>{NSModalResponseOK, NSModalResponseStop + 1}));
    EXPECT_EQ(parent->attachedSheet(), nullptr);

    EXPECT_EQ(eventsOf(first), (std::vector<std::pair<Kind, std::vector<std::u16string>>>{{Kind::Shown, {u"First"}},
                                                                                          {Kind::Hidden, {u"First"}}}));
    EXPECT_EQ(testing_support::raisedName([&] { parent->beginSheet(nullptr, nullptr); }), "NSInvalidArgumentException");
}

TEST_F(Windows, TheOlderSheetInterfaceEndsASheetButLeavesItShown) {
    const auto parent = makeWindow(), sheet = makeWindow();
    int context = 0;
    NSModalResponse ended = 0;
    void* gotContext = nullptr;
    Ref<Window> gotSheet;
    const auto application = Application::sharedApplication();
    application->beginSheet(
        sheet, parent,
        [&](const Ref<Window>& which, NSModalResponse code, void* info) {
            gotSheet = which;
            ended = code;
            gotContext = info;
        },
        &context);
    EXPECT_EQ(parent->attachedSheet(), sheet);
    EXPECT_EQ(application->modalWindow(), sheet);
    application->endSheet(sheet, NSModalResponseAbort);
    EXPECT_EQ(application->modalWindow(), nullptr);
    EXPECT_EQ(gotSheet, sheet);
    EXPECT_EQ(ended, NSModalResponseAbort);
    EXPECT_EQ(gotContext, &context);
    EXPECT_EQ(parent->attachedSheet(), nullptr);
    EXPECT_TRUE(sheet->isVisible());
    sheet->orderOut(nullptr);
    EXPECT_FALSE(sheet->isVisible());

    // No delegate: nothing to tell.
    application->beginSheet(sheet, parent, nullptr, nullptr);
    application->endSheet(sheet);
    EXPECT_EQ(parent->attachedSheet(), nullptr);
}

TEST_F(Windows, OnlyAViewOfTheWindowThatAcceptsTheFocusCanTakeIt) {
    const auto window = makeWindow();
    const auto field = label(u"editable");
    const auto plainLabel = label(u"label");
    plainLabel->setEditable(false);
    plainLabel->setSelectable(false);
    window->contentView()->addSubview(field);
    window->contentView()->addSubview(plainLabel);
    EXPECT_TRUE(window->makeFirstResponder(field));
    EXPECT_EQ(window->firstResponder(), field);
    EXPECT_FALSE(window->makeFirstResponder(plainLabel));
    EXPECT_FALSE(window->makeFirstResponder(label(u"elsewhere")));
    EXPECT_EQ(window->firstResponder(), field);
    EXPECT_TRUE(window->makeFirstResponder(nullptr));
    EXPECT_EQ(window->firstResponder(), nullptr);
}

}  // namespace
