// The view and control helpers: searches through a view tree, the selected
// tab's place, the borderless close, a text field that fits its text, and
// block actions.
#include <cmath>

#include <gtest/gtest.h>

#include "Basalt/AppKit+Halvern.hpp"
#include "platform/appkit/AttributedString.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/Font.hpp"
#include "platform/appkit/ScriptedAlertPresenter.hpp"
#include "platform/appkit/StringDrawing.hpp"
#include "platform/appkit/TabView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"

using namespace basalt;
using ns::operator""_s;

namespace {

// A view tree:  a (View) ─ b (View) ─ c (Button, tag 3)
//                        └ d (Control, tag 3)
struct Tree {
    Tree() {
        a->addSubview(b);
        b->addSubview(c);
        a->addSubview(d);
        c->setTag(3);
        d->setTag(3);
    }
    ns::Ref<ns::View> a = std::make_shared<ns::View>(ns::Rect{}), b = std::make_shared<ns::View>(ns::Rect{});
    ns::Ref<ns::Button> c = std::make_shared<ns::Button>(ns::Rect{});
    ns::Ref<ns::Control> d = std::make_shared<ns::Control>(ns::Rect{});
};

TEST(ViewSearch, ViewWithClassSearchesEachSubtreeBeforeTheNextSibling) {
    const Tree tree;
    // The receiver's own class answers the receiver.
    EXPECT_EQ(viewWithClass<ns::View>(tree.a), tree.a);
    // The deeper match in the earlier subtree comes before the later sibling
    // that is a Control itself.
    EXPECT_EQ(viewWithClass<ns::Control>(tree.a), tree.c);
    EXPECT_EQ(viewWithClass<ns::Button>(tree.b), tree.c);
    EXPECT_EQ(viewWithClass<ns::TextField>(tree.a), nullptr);
    EXPECT_EQ(viewWithClass<ns::View>(nullptr), nullptr);
}

TEST(ViewSearch, AllSubviewsListsTheTreeReceiverFirst) {
    const Tree tree;
    EXPECT_TRUE(ns::isEqual(allSubviews(tree.a), ns::Array::withObjects({tree.a, tree.b, tree.c, tree.d})));
    EXPECT_TRUE(ns::isEqual(allSubviews(tree.c), ns::Array::withObjects({tree.c})));
    EXPECT_EQ(allSubviews(nullptr), nullptr);
}

TEST(ViewSearchDeathTest, AssertedViewWithTagFindsTheViewOrStopsTheProcess) {
    const Tree tree;
    EXPECT_EQ(assertedViewWithTag(tree.a, 3), tree.d);  // the nearer of the two
    EXPECT_EQ(assertedViewWithTag(tree.b, 3), tree.c);
    EXPECT_DEATH(
        assertedViewWithTag(tree.a, 42),
        "Assertion failed: \\(view\\), function -\\[NSView\\(NSView_ClassSelection\\) assertedViewWithTag:\\], "
        "file Basalt/AppKit\\+Halvern\\.");
}

TEST(TabViewSelection, TheSelectedItemsPlaceOrNotFound) {
    const auto tabs = std::make_shared<ns::TabView>(ns::Rect{});
    EXPECT_EQ(selectedTabViewIndex(tabs), static_cast<long>(ns::NSNotFound));
    for (const auto* name : {u"General", u"Badges", u"Advanced"})
        tabs->addTabViewItem(std::make_shared<ns::TabViewItem>(ns::String::withUnits(name)));
    EXPECT_EQ(selectedTabViewIndex(tabs), 0);
    tabs->selectTabViewItemAtIndex(2);
    EXPECT_EQ(selectedTabViewIndex(tabs), 2);
}

// A delegate whose answer to windowShouldClose is set by the test.
class Asker : public ns::Object, public ns::WindowShouldCloseDelegate {
public:
    explicit Asker(bool answer) : answer_(answer) {}
    bool windowShouldClose(const ns::Ref<ns::Window>&) override {
        ++asked;
        return answer_;
    }
    int asked = 0;

private:
    bool answer_;
};

TEST(BorderlessClose, TheDelegateDecidesWhenItAsksElseTheWindowCloses) {
    ns::ScriptedAlertPresenter::install();
    const struct {
        ns::Ref<ns::Object> delegate;
        bool staysOpen;
    } cases[] = {
        {std::make_shared<Asker>(false), true},
        {std::make_shared<Asker>(true), false},
        {std::make_shared<ns::Object>(), false},  // a delegate that does not ask
        {nullptr, false},
    };
    for (const auto& c : cases) {
        const auto window = ns::Window::withContentRect(ns::makeRect(0, 0, 200, 100), ns::NSWindowStyleMaskBorderless,
                                                        ns::NSBackingStoreBuffered, false);
        window->setDelegate(c.delegate);
        window->makeKeyAndOrderFront(nullptr);
        performBorderlessClose(window, nullptr);
        EXPECT_EQ(window->isVisible(), c.staysOpen);
        if (const auto asker = ns::cast<Asker>(c.delegate)) {
            EXPECT_EQ(asker->asked, 1);
        }
    }
    ns::AlertPresenter::setCurrent(nullptr);
}

double widthIn(const ns::Ref<ns::String>& text, const ns::Ref<ns::Font>& font) {
    return ns::sizeWithAttributes(text,
                                  ns::Dictionary::withEntries({{ns::String::withUnits(ns::NSFontAttributeName), font}}))
        .width;
}

TEST(FontFitting, TheFontShrinksByWholePointsUntilTheTextFits) {
    const auto text = u"Badges for every bundle"_s;
    const double at13 = widthIn(text, ns::Font::systemFontOfSize(13));
    const double boldAt12 = widthIn(text, ns::Font::boldSystemFontOfSize(12));
    const struct {
        ns::Ref<ns::Font> font;
        double width;
        double size;
    } cases[] = {
        {ns::Font::systemFontOfSize(13), at13 + 1, 13},            // fits
        {ns::Font::systemFontOfSize(12.5), at13 + 1, 12},          // fits, whole points
        {ns::Font::boldSystemFontOfSize(13), boldAt12 + 0.5, 12},  // one point down
        {ns::Font::systemFontOfSize(13), at13 / 2, 6},             // half as wide
        {ns::Font::systemFontOfSize(13), 1, 1},                    // never fits: 1 point at the least
    };
    for (const auto& c : cases) {
        const auto field = std::make_shared<ns::TextField>(ns::makeRect(0, 0, c.width, 22));
        field->setStringValue(text);
        field->setFont(c.font);
        adjustFontSize(field);
        EXPECT_EQ(field->font()->pointSize(), c.size) << ns::utf8(c.font->description()) << " in " << c.width;
        EXPECT_TRUE(field->font()->fontName()->isEqualToString(*c.font->fontName()));
        if (c.size > 1) {
            EXPECT_LE(widthIn(text, field->font()), c.width);
        }
        if (c.size < std::trunc(c.font->pointSize())) {  // a point more would not have fitted
            EXPECT_GT(widthIn(text, ns::Font::fontWithName(c.font->fontName(), c.size + 1)), c.width);
        }
    }
}

TEST(BlockActions, TheLastBlockSetRunsWithTheControlAsSender) {
    const auto button = std::make_shared<ns::Button>(ns::Rect{});
    EXPECT_FALSE(actionBlock(button));
    std::vector<std::pair<int, ns::Ref<ns::Object>>> calls;
    setActionBlock(button, [&](const ns::Ref<ns::Object>& sender) { calls.emplace_back(1, sender); });
    setActionBlock(button, [&](const ns::Ref<ns::Object>& sender) { calls.emplace_back(2, sender); });
    button->performClick(nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, 2);
    EXPECT_EQ(calls[0].second, button);
    actionBlock(button)(nullptr);
    EXPECT_EQ(calls.back().first, 2);

    // The control keeps its wrapper, which is its target.
    EXPECT_NE(ns::cast<BlockWrapper>(button->target()), nullptr);
    // An empty block: a wrapper that does nothing.
    setActionBlock(button, nullptr);
    EXPECT_FALSE(actionBlock(button));
    button->performClick(nullptr);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_NE(button->target(), nullptr);
}

}  // namespace
