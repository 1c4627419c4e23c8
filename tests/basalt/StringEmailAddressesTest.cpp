// E-mail address tests: the length, one "@", a dot in the domain and the
// two alphabets, character for character, and one address per line.
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/String.hpp"

using namespace basalt;

TEST(IsValidEmail, ChecksLengthOneAtADotAndTheAlphabets) {
    const std::u16string domain = u"@b.c";
    struct Case {
        std::u16string text;
        bool valid;
    };
    const Case cases[] = {
        {u"a@b.c", true},
        {u"a@b", false},  // no dot in the domain
        {u"a@@b.c", false},
        {u"a@b@c.d", false},
        {u"@b.c", true},  // an empty local part is not looked at
        {u"a@.b.", true},
        {u"a..b@c..d", true},
        {u"a@b_c.d", false},  // no underscore in the domain
        {u"a_b@c.d", true},
        {u"!#$%&'*+-/=?^_`{|}~.@b.c", true},  // the whole punctuation of the local part
        {u"a\"b@c.d", false},
        {u"a(b)@c.d", false},
        {u"a b@c.d", false},
        {u"a@b.c ", false},
        {u"ü@b.c", false},
        {u"a@bü.c", false},
        {u"A1@B-2.C", true},
        {std::u16string(250, u'a') + domain, true},  // 254 units
        {std::u16string(251, u'a') + domain, false},
        {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidEmail(ns::String::withUnits(c.text)), c.valid) << ns::utf8(ns::String::withUnits(c.text));
    EXPECT_FALSE(isValidEmail(nullptr));
}

TEST(IsValidEmails, EveryLineMustBeAnAddress) {
    struct Case {
        std::u16string_view text;
        bool valid;
    };
    const Case cases[] = {
        {u"a@b.c", true},           {u"a@b.c\nd@e.f", true},           {u"a@b.c\u2028d@e.f\u0085g@h.i", true},
        {u"a@b.c\r\nd@e.f", false},  // an empty piece between the two line ends
        {u"a@b.c\n", false},        {u"a@b.c\nnot an address", false}, {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidEmails(ns::String::withUnits(c.text)), c.valid) << ns::utf8(ns::String::withUnits(c.text));
    EXPECT_FALSE(isValidEmails(nullptr));
}
