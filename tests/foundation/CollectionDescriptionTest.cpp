// Descriptions of lists, dictionaries and sets: quoting, escapes, the
// indentation of nested collections and the separators.
#include <gtest/gtest.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

using namespace ns;

namespace {

Ref<Number> integer(std::int64_t value) { return Number::numberWithInteger(value); }

struct Case {
    const char* what;
    Ref<Object> collection;
    const char* description;
};

void expectDescriptions(std::initializer_list<Case> cases) {
    for (const auto& c : cases) EXPECT_EQ(utf8(c.collection->description()), c.description) << c.what;
}

}  // namespace

TEST(CollectionDescription, QuotesEveryMemberThatIsNotPlainLettersAndDigits) {
    expectDescriptions({
        {"texts",
         Array::withObjects({u"abc"_s, u"A1"_s, u"b c"_s, u""_s, u"en_US"_s, u"zh-Hans"_s, u"x.y"_s, u"a/b"_s}),
         R"((
    abc,
    A1,
    "b c",
    "",
    "en_US",
    "zh-Hans",
    "x.y",
    "a/b"
))"},
        {"numbers",
         Array::withObjects({integer(1), integer(-3), Number::numberWithDouble(2.5), Number::numberWithBool(true)}),
         R"((
    1,
    "-3",
    "2.5",
    1
))"},
        {"other values",
         Array::withObjects({Null::null(), Date::withTimeIntervalSince1970(1714571110), Data::withString("\x01\x02"),
                             URL::URLWithString(u"https://example.com/a"_s)}),
         R"((
    "<null>",
    "2024-05-01 13:45:10 +0000",
    <0102>,
    "https://example.com/a"
))"},
        {"keys", Dictionary::withEntries({{u"a b"_s, integer(1)}, {u"c"_s, u"d"_s}}), R"({
    "a b" = 1;
    c = d;
})"},
    });
}

TEST(CollectionDescription, EscapesInsideQuotes) {
    const auto text = String::withUnits(u"q\"b\\n\nt\tr\r\x01\x7F\u00e9\U0001F600");
    EXPECT_EQ(utf8(Array::withObjects({text})->description()),
              "(\n    \"q\\\"b\\\\n\\nt\\tr\\r\\001\\177\\U00e9\\Ud83d\\Ude00\"\n)");
}

TEST(CollectionDescription, NestedCollectionsStartWithTheirOwnIndentation) {
    expectDescriptions({
        {"a list in a list", Array::withObjects({Array::withObjects({u"x"_s}), u"y"_s}), R"((
        (
        x
    ),
    y
))"},
        {"collections in a dictionary",
         Dictionary::withEntries({{u"list"_s, Array::withObjects({integer(1), integer(2)})},
                                  {u"map"_s, Dictionary::withEntries({{u"k"_s, u"v"_s}})},
                                  {u"set"_s, Set::withObjects({u"m"_s})}}),
         R"({
    list =     (
        1,
        2
    );
    map =     {
        k = v;
    };
    set =     {(
        m
    )};
})"},
        {"three levels", Array::withObjects({Dictionary::withEntries({{u"a"_s, Array::withObjects({u"x"_s})}})}), R"((
        {
        a =         (
            x
        );
    }
))"},
        {"empty collections", Array::withObjects({Array::array(), Dictionary::dictionary()}), R"((
        (
    ),
        {
    }
))"},
        {"empty at the top", Dictionary::dictionary(), "{\n}"},
    });
}
