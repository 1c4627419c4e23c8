// Text measured in a font at a width, and text made into a link.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Basalt/Basalt.hpp"
#include "Basalt/Foundation+Halvern.hpp"
#include "platform/appkit/AttributedString.hpp"
#include "platform/appkit/Color.hpp"
#include "platform/appkit/Font.hpp"
#include "platform/appkit/StringDrawing.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "support/RaisedName.hpp"

using namespace basalt;
using ns::operator""_s;

namespace {

const auto kParagraph =
    u"Pelloray tells you at a glance which applications run in the application sandbox: every application "
    u"bundle gets a green, yellow or red badge."_s;

ns::Size oneLine(const ns::Ref<ns::String>& text, const ns::Ref<ns::Font>& font) {
    return ns::sizeWithAttributes(
        text, ns::Dictionary::withEntries({{ns::String::withUnits(ns::NSFontAttributeName), font}}));
}

TEST(TextMeasurement, ALongTextWrapsIntoMoreLinesAsTheWidthShrinks) {
    const auto font = ns::Font::systemFontOfSize(13);
    const auto line = oneLine(kParagraph, font);
    double lastHeight = 0;
    for (const double width : {400.0, 200.0, 100.0}) {
        const auto size = sizeUsingFont(kParagraph, font, width);
        EXPECT_LE(size.width, width);
        EXPECT_GT(size.height, lastHeight) << width;
        EXPECT_GE(size.height, line.height * std::ceil(line.width / width) - 1e-6) << width;
        EXPECT_EQ(sizeUsingFont(kParagraph, font, width), size);  // the same again
        lastHeight = size.height;
    }
    // Wide enough, one line: the same as measured on one line.
    EXPECT_EQ(sizeUsingFont(kParagraph, font, std::numeric_limits<double>::max()), line);
    // The font counts.
    EXPECT_GT(sizeUsingFont(kParagraph, ns::Font::boldSystemFontOfSize(13), 200).height,
              sizeUsingFont(kParagraph, ns::Font::systemFontOfSize(9), 200).height);
}

TEST(TextMeasurement, NoTextTakesNoRoomAndAnAbsentFontRaises) {
    const auto font = ns::Font::systemFontOfSize(13);
    EXPECT_EQ(sizeUsingFont(u""_s, font, 100), (ns::Size{0, 0}));
    EXPECT_EQ(sizeUsingFont(nullptr, font, 100), (ns::Size{0, 0}));
    EXPECT_EQ(testing_support::raisedName([] { sizeUsingFont(u"text"_s, nullptr, 100); }),
              "NSInvalidArgumentException");
}

TEST(Hyperlinks, TheWholeTextLinksToTheURLInBlueUnderlinedOnce) {
    const auto url = ns::URL::URLWithString(u"https://pelloray.example/help?topic=badges"_s);
    const auto link = hyperlinkWithURL(u"Home"_s, url);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(ns::utf8(link->string()), "Home");
    ns::Range effective;
    const auto attributes = link->attributesAtIndex(0, &effective);
    EXPECT_EQ(effective, ns::makeRange(0, 4));
    EXPECT_EQ(attributes->count(), 3u);
    EXPECT_TRUE(ns::isEqual(attributes->objectForKey(ns::NSLinkAttributeName), url->absoluteString()));
    EXPECT_TRUE(ns::isEqual(attributes->objectForKey(ns::NSForegroundColorAttributeName),
                            ns::Color::colorWithCalibratedRed(0, 0, 1, 1)));
    EXPECT_TRUE(
        ns::isEqual(attributes->objectForKey(ns::NSUnderlineStyleAttributeName), ns::Number::numberWithInteger(1)));

    const auto empty = hyperlinkWithURL(u""_s, url);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length(), 0u);
    EXPECT_EQ(hyperlinkWithURL(nullptr, url), nullptr);
    EXPECT_EQ(testing_support::raisedName([] { hyperlinkWithURL(u"Home"_s, nullptr); }), "NSInvalidArgumentException");
}

}  // namespace
