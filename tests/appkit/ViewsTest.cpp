// The view model: the tree and its tags, target and action, and what each
// control does with the values a user or the program gives it.
#include <gtest/gtest.h>

#include "platform/appkit/Button.hpp"
#include "platform/appkit/Matrix.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/ProgressIndicator.hpp"
#include "platform/appkit/TabView.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/String.hpp"
#include "support/RaisedName.hpp"

using namespace ns;
using testing_support::raisedName;

namespace {

Ref<View> view(long tag = -1) {
    auto made = std::make_shared<View>(makeRect(0, 0, 10, 10));
    made->setTag(tag);
    return made;
}

TEST(ViewTree, SubviewsMoveBetweenSuperviewsAndNeverHoldTheirAncestors) {
    const auto a = view(), b = view(), c = view();
    a->addSubview(b);
    b->addSubview(c);
    EXPECT_EQ(c->superview(), b);
    EXPECT_TRUE(c->isDescendantOf(*a));

    a->addSubview(c);  // taken from b
    EXPECT_TRUE(b->subviews().empty());
    EXPECT_EQ(a->subviews(), (std::vector<Ref<View>>{b, c}));

    EXPECT_EQ(raisedName([&] { c->addSubview(a); }), "NSInvalidArgumentException");
    EXPECT_EQ(raisedName([&] { a->addSubview(a); }), "NSInvalidArgumentException");
    c->removeFromSuperview();
    EXPECT_EQ(c->superview(), nullptr);
    EXPECT_EQ(a->subviews(), std::vector<Ref<View>>{b});
}

TEST(ViewTree, ViewWithTagFindsTheNearestInTheTree) {
    // root ─ first ─ deep (7)
    //      └ second (7) ─ third (8)
    const auto root = view(), first = view(), deep = view(7), second = view(7), third = view(8);
    root->addSubview(first);
    first->addSubview(deep);
    root->addSubview(second);
    second->addSubview(third);
    EXPECT_EQ(root->viewWithTag(7), second);
    EXPECT_EQ(root->viewWithTag(8), third);
    EXPECT_EQ(root->viewWithTag(-1), root);
    EXPECT_EQ(first->viewWithTag(8), nullptr);
    // Controls start with tag 0, plain views with -1.
    EXPECT_EQ(Button(Rect{}).tag(), 0);
}

TEST(ViewTree, AViewsWindowIsTheOneItsRootBelongsTo) {
    const auto window =
        Window::withContentRect(makeRect(100, 100, 400, 120), NSWindowStyleMaskTitled, NSBackingStoreBuffered, false);
    EXPECT_EQ(window->contentView()->frame(), makeRect(0, 0, 400, 120));
    const auto inner = view(), leaf = view();
    inner->addSubview(leaf);
    EXPECT_EQ(leaf->window(), nullptr);
    window->contentView()->addSubview(inner);
    EXPECT_EQ(leaf->window(), window);
    inner->removeFromSuperview();
    EXPECT_EQ(leaf->window(), nullptr);
}

// A target that counts the actions it gets.
class Counter : public Object {
public:
    void count(const Ref<Object>& sender) {
        ++count_;
        sender_ = sender;
    }
    int count_ = 0;
    Ref<Object> sender_;
};

class Other : public Object {};

TEST(TargetAction, AClickSendsTheActionToATargetOfItsClassWithTheControlAsSender) {
    const auto button = std::make_shared<Button>(Rect{});
    const auto counter = std::make_shared<Counter>();
    button->setTarget(counter);
    button->setAction(selector(&Counter::count));
    button->performClick(nullptr);
    EXPECT_EQ(counter->count_, 1);
    EXPECT_EQ(counter->sender_, button);

    button->setEnabled(false);
    button->performClick(nullptr);
    EXPECT_EQ(counter->count_, 1);
    button->setEnabled(true);

    // A target of another class does not have the method.
    const auto other = std::make_shared<Other>();
    EXPECT_FALSE(button->sendAction(selector(&Counter::count), other));
    EXPECT_FALSE(button->sendAction(Action(), counter));
    // The target is not kept.
    std::weak_ptr<Counter> gone;
    {
        const auto shortLived = std::make_shared<Counter>();
        gone = shortLived;
        button->setTarget(shortLived);
    }
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(button->target(), nullptr);
    button->performClick(nullptr);
}

TEST(Buttons, AClickTurnsCheckBoxesOverAndRadioButtonsOn) {
    const struct {
        NSButtonType type;
        NSControlStateValue before, after;
    } cases[] = {
        {NSButtonTypeSwitch, NSControlStateValueOff, NSControlStateValueOn},
        {NSButtonTypeSwitch, NSControlStateValueOn, NSControlStateValueOff},
        {NSButtonTypeSwitch, NSControlStateValueMixed, NSControlStateValueOn},
        {NSButtonTypeRadio, NSControlStateValueOn, NSControlStateValueOn},
        {NSButtonTypeRadio, NSControlStateValueOff, NSControlStateValueOn},
        {NSButtonTypeMomentaryPushIn, NSControlStateValueOff, NSControlStateValueOff},
    };
    for (const auto& c : cases) {
        Button button(Rect{});
        button.setButtonType(c.type);
        button.setState(c.before);
        button.performClick(nullptr);
        EXPECT_EQ(button.state(), c.after) << c.type << " " << c.before;
    }
    EXPECT_EQ(utf8(Button(Rect{}).title()), "Button");
}

TEST(TextFields, TypedTextIsAnEditInProgressUntilCommitted) {
    TextField field(Rect{});
    field.setStringValue(u"old"_s);
    field.typeText(u"typed"_s);
    EXPECT_EQ(utf8(field.stringValue()), "old");
    field.validateEditing();
    EXPECT_EQ(utf8(field.stringValue()), "typed");
    EXPECT_EQ(field.editedText(), nullptr);

    // Setting the value drops the edit; Return commits it.
    field.typeText(u"dropped"_s);
    field.setStringValue(u"set"_s);
    field.validateEditing();
    EXPECT_EQ(utf8(field.stringValue()), "set");
    field.typeText(u"returned"_s);
    field.performClick(nullptr);
    EXPECT_EQ(utf8(field.stringValue()), "returned");

    field.setStringValue(nullptr);
    EXPECT_EQ(utf8(field.stringValue()), "");
}

TEST(PopUpButtons, TheFirstItemIsSelectedAndTheSelectionFollowsItsItem) {
    PopUpButton popUp(Rect{});
    EXPECT_EQ(popUp.indexOfSelectedItem(), -1);
    EXPECT_EQ(popUp.titleOfSelectedItem(), nullptr);
    for (const auto* title : {u"Red", u"Green", u"Blue"}) popUp.addItemWithTitle(String::withUnits(title));
    EXPECT_EQ(popUp.indexOfSelectedItem(), 0);
    EXPECT_EQ(utf8(popUp.title()), "Red");

    popUp.selectItemAtIndex(1);
    // A title added again moves its item to the end.
    popUp.addItemWithTitle(u"Green"_s);
    EXPECT_EQ(popUp.numberOfItems(), 3);
    EXPECT_EQ(utf8(popUp.itemTitles().back()), "Green");
    EXPECT_EQ(popUp.indexOfSelectedItem(), 2);
    EXPECT_EQ(utf8(popUp.titleOfSelectedItem()), "Green");

    popUp.selectItemAtIndex(3);
    EXPECT_EQ(popUp.indexOfSelectedItem(), -1);
    EXPECT_EQ(raisedName([&] { popUp.addItemWithTitle(nullptr); }), "NSInvalidArgumentException");
}

TEST(Matrices, RadioModeKeepsOneCellOnAndSizeToFitFitsTheCells) {
    const auto prototype = std::make_shared<ButtonCell>();
    prototype->setButtonType(NSButtonTypeRadio);
    Matrix matrix(makeRect(5, 5, 269, 51), NSRadioModeMatrix, prototype, 3, 1);
    EXPECT_EQ(matrix.cellSize(), (Size{269, 17}));
    EXPECT_EQ(matrix.selectedRow(), -1);
    for (long row = 0; row < 3; ++row) {
        matrix.selectCellAtRow(row, 0);
        matrix.selectedCell()->setTitle(String::withUnits(row == 1 ? u"A much longer title" : u"Short"));
    }
    matrix.selectCellAtRow(1, 0);
    EXPECT_EQ(matrix.selectedRow(), 1);
    for (long row = 0; row < 3; ++row)
        EXPECT_EQ(matrix.cellAtRow(row, 0)->state(), row == 1 ? NSControlStateValueOn : NSControlStateValueOff);

    matrix.sizeToFit();
    const auto widest = matrix.cellAtRow(1, 0)->cellSize();
    EXPECT_GT(widest.width, matrix.cellAtRow(0, 0)->cellSize().width);
    EXPECT_EQ(matrix.frame(), (Rect{Point{5, 5}, Size{widest.width, 3 * widest.height}}));

    // Outside the grid nothing is selected.
    matrix.selectCellAtRow(3, 0);
    EXPECT_EQ(matrix.selectedRow(), -1);
    EXPECT_EQ(matrix.selectedCell(), nullptr);
    EXPECT_EQ(matrix.cellAtRow(1, 0)->state(), NSControlStateValueOff);
    Matrix empty(makeRect(0, 0, 269, 0), NSRadioModeMatrix, prototype, 0, 1);
    empty.selectCellAtRow(0, 0);
    EXPECT_EQ(empty.selectedRow(), -1);
}

TEST(TabViews, TheFirstItemIsSelectedAndItemsAreFoundByPlace) {
    const auto tabs = std::make_shared<TabView>(Rect{});
    EXPECT_EQ(tabs->selectedTabViewItem(), nullptr);
    const auto a = std::make_shared<TabViewItem>(u"a"_s), b = std::make_shared<TabViewItem>(u"b"_s);
    tabs->addTabViewItem(a);
    tabs->addTabViewItem(b);
    EXPECT_EQ(tabs->selectedTabViewItem(), a);
    tabs->selectTabViewItemAtIndex(1);
    EXPECT_EQ(tabs->indexOfTabViewItem(tabs->selectedTabViewItem()), 1);
    EXPECT_EQ(tabs->indexOfTabViewItem(std::make_shared<TabViewItem>(u"c"_s)), static_cast<long>(NSNotFound));
    EXPECT_EQ(raisedName([&] { tabs->selectTabViewItemAtIndex(2); }), "NSRangeException");
    tabs->removeTabViewItem(b);
    EXPECT_EQ(tabs->selectedTabViewItem(), a);
    EXPECT_EQ(b->tabView(), nullptr);
}

TEST(ProgressIndicators, AnIndeterminateBarByDefaultWithItsValueKeptInBounds) {
    ProgressIndicator indicator(Rect{});
    EXPECT_TRUE(indicator.isIndeterminate());
    EXPECT_EQ(indicator.style(), NSProgressIndicatorStyleBar);
    indicator.setDoubleValue(150);
    EXPECT_EQ(indicator.doubleValue(), 100);
    indicator.startAnimation(nullptr);
    EXPECT_TRUE(indicator.isAnimating());
}

}  // namespace
