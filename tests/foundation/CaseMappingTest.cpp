// Lower-case mapping by the Unicode rules, whatever the user's language.
#include <gtest/gtest.h>

#include "platform/foundation/CaseMapping.hpp"

namespace {

TEST(CaseMapping, LowersEveryScriptAndMayChangeTheLength) {
    EXPECT_EQ(ns::unicode::lowercase(u"Super App-Pro"), u"super app-pro");
    EXPECT_EQ(ns::unicode::lowercase(u"ÉCOLE ΣΟΦΊΑ"), u"école σοφία");
    EXPECT_EQ(ns::unicode::lowercase(u"\u0130"), u"i\u0307");  // dotted capital I, not the Turkish rule
    EXPECT_EQ(ns::unicode::lowercase(u""), u"");
    EXPECT_EQ(ns::unicode::lowercase(u"\U00010400"), u"\U00010428");  // outside the basic plane
}

}  // namespace
