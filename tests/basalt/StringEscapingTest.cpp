// Percent escaping for URL queries, in both platform generations: every case
// runs with the current application-kit version and with one before 1265.
#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/appkit/AppKitVersion.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;
using namespace basalt;
using namespace std::literals;

namespace {

class StringEscaping : public testing::TestWithParam<double> {
protected:
    void SetUp() override { NSAppKitVersionNumber = GetParam(); }
    void TearDown() override { NSAppKitVersionNumber = kCurrentAppKitVersionNumber; }
};

std::string versionName(const testing::TestParamInfo<double>& info) {
    return info.param >= 1265 ? "PercentEncodingCalls" : "OlderEscapeCalls";
}

}  // namespace

TEST_P(StringEscaping, EscapesWhatAQueryMayNotHoldAsUpperCaseUTF8Bytes) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"a b&c", u"a%20b&c"},
        {u"AZaz09-._~!$&'()*+,;=:@/?", u"AZaz09-._~!$&'()*+,;=:@/?"},
        {u"#[]%\"<>\\^`{|}", u"%23%5B%5D%25%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {u"\t\n\x7F", u"%09%0A%7F"},
        {u"é", u"%C3%A9"},
        {u"€", u"%E2%82%AC"},
        {u"\U0001F600", u"%F0%9F%98%80"},
        {u"\xD800", u"%EF%BF%BD"},  // an unpaired surrogate has no UTF-8 form
        {u"", u""},
    };
    for (const auto& c : cases) {
        const auto text = String::withUnits(c.text);
        EXPECT_EQ(escaped(text)->view(), c.expected) << utf8(text);
    }
}

TEST_P(StringEscaping, UnescapingReplacesEverySequence) {
    struct Case {
        std::u16string_view text;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {u"a%20b&c", u"a b&c"},
        {u"%C3%a9t%C3%A9", u"été"},  // either case of hex digits
        {u"%F0%9F%98%80", u"\U0001F600"},
        {u"%2520", u"%20"},  // one level only
        {u"%00", u"\0"sv},
        {u"a+b", u"a+b"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        const auto text = String::withUnits(c.text);
        const auto result = unescaped(text);
        ASSERT_TRUE(result) << utf8(text);
        EXPECT_EQ(result->view(), c.expected) << utf8(text);
    }
}

TEST_P(StringEscaping, MalformedSequencesOrBytesThatAreNotUTF8GiveAbsent) {
    const char16_t* cases[] = {
        u"%E2%82",     // an incomplete UTF-8 sequence
        u"%C3x%A9",    // a sequence broken by a plain character
        u"%FF",        // never a UTF-8 byte
        u"%C0%AF",     // an overlong form
        u"%ED%A0%80",  // an encoded surrogate
        u"%",         u"%4", u"a%zz", u"%%41",
    };
    for (const char16_t* c : cases) EXPECT_EQ(unescaped(String::withUnits(c)), nullptr) << utf8(String::withUnits(c));
}

TEST_P(StringEscaping, EscapingAndUnescapingAreInverse) {
    const auto text = u"name=Grüße & Ω/?\U0001F600 100%"_s;
    const auto back = unescaped(escaped(text));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->view(), text->view());
}

TEST_P(StringEscaping, AbsentReceiverGivesAbsent) {
    EXPECT_EQ(escaped(nullptr), nullptr);
    EXPECT_EQ(unescaped(nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, StringEscaping, testing::Values(kCurrentAppKitVersionNumber, 1264.0),
                         versionName);

TEST(StringEscapingVersions, TheNewerCallsBeginAt1265) {
    // The generations agree on well-formed text. An unpaired surrogate
    // between escapes tells them apart: the older call keeps the units as they
    // are, the newer one reads the whole text as UTF-8 and so replaces it.
    const auto text = String::withUnits(u"\xD800%41");
    NSAppKitVersionNumber = 1265;
    EXPECT_EQ(unescaped(text)->view(), u"\uFFFDA");
    NSAppKitVersionNumber = 1264.9;
    EXPECT_EQ(unescaped(text)->view(),
              u"\xD800"
              u"A"sv);
    NSAppKitVersionNumber = kCurrentAppKitVersionNumber;
}
