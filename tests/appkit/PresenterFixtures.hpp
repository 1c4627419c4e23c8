// What the presenter tests share: a pipe to stand for a terminal's or
// standard error's stream, and an accessory view with a control of every
// kind a user sets but the matrix.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "platform/appkit/Button.hpp"
#include "platform/appkit/ColorWell.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/TextView.hpp"
#include "platform/foundation/String.hpp"

namespace presenter_fixtures {

// Both ends of a pipe, closed at the end of the test. Reading does not
// block.
class Pipe {
public:
    Pipe() {
        EXPECT_EQ(::pipe(ends_), 0);
        ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe() {
        for (const int end : ends_)
            if (end >= 0) ::close(end);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int reader() const { return ends_[0]; }
    int writer() const { return ends_[1]; }
    void write(const std::string& text) const {
        EXPECT_EQ(::write(writer(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void closeWriter() {
        ::close(ends_[1]);
        ends_[1] = -1;
    }
    // What was written and not yet read.
    std::string drain() const {
        std::string text;
        char buffer[4096];
        for (ssize_t count; (count = ::read(reader(), buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(count));
        return text;
    }

private:
    int ends_[2] = {-1, -1};
};

// In tree order: a label "Settings", a text field, a check box "Remember",
// a pop-up of "Small" and "Large", a colour well and a text view.
struct Accessory {
    Accessory() {
        for (const ns::Ref<ns::View>& control :
             std::initializer_list<ns::Ref<ns::View>>{label, field, box, popUp, well, notes})
            root->addSubview(control);
        label->setEditable(false);
        label->setStringValue(ns::String::withUnits(u"Settings"));
        box->setButtonType(ns::NSButtonTypeSwitch);
        box->setTitle(ns::String::withUnits(u"Remember"));
        for (const auto* item : {u"Small", u"Large"}) popUp->addItemWithTitle(ns::String::withUnits(item));
    }
    ns::Ref<ns::View> root = std::make_shared<ns::View>(ns::makeRect(0, 0, 310, 200));
    ns::Ref<ns::TextField> label = std::make_shared<ns::TextField>(ns::makeRect(0, 0, 310, 17));
    ns::Ref<ns::TextField> field = std::make_shared<ns::TextField>(ns::makeRect(0, 0, 310, 24));
    ns::Ref<ns::Button> box = std::make_shared<ns::Button>(ns::makeRect(0, 0, 310, 24));
    ns::Ref<ns::PopUpButton> popUp = std::make_shared<ns::PopUpButton>(ns::makeRect(0, 0, 310, 24));
    ns::Ref<ns::ColorWell> well = std::make_shared<ns::ColorWell>(ns::makeRect(0, 0, 310, 24));
    ns::Ref<ns::TextView> notes = std::make_shared<ns::TextView>(ns::makeRect(0, 0, 310, 100));
};

}  // namespace presenter_fixtures
