// Delimited text: fields and rows, quoting, blanks, empty fields and lines,
// and delimiters that are not one unit.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/String.hpp"

using namespace basalt;

namespace {

using Rows = std::vector<std::vector<std::u16string>>;

Rows rowsOf(const ns::Ref<ns::Array>& parsed) {
    Rows rows;
    for (const auto& row : *parsed) {
        rows.emplace_back();
        for (const auto& field : *ns::cast<ns::Array>(row)) rows.back().push_back(ns::cast<ns::String>(field)->units());
    }
    return rows;
}

struct Case {
    std::u16string_view text;
    Rows rows;
};

void expectRows(const Case& c, std::u16string_view delimiter) {
    const auto parsed = parsedDSVWithDelimiter(ns::String::withUnits(c.text), ns::String::withUnits(delimiter));
    ASSERT_TRUE(parsed) << ns::utf8(ns::String::withUnits(c.text));
    EXPECT_EQ(rowsOf(parsed), c.rows) << ns::utf8(ns::String::withUnits(c.text));
}

}  // namespace

TEST(ParsedDSV, FieldsBlanksAndEmptyFields) {
    const Case cases[] = {
        {u"a,b,c", {{u"a", u"b", u"c"}}},
        {u"a,,b", {{u"a", u"", u"b"}}},
        {u"a,b,", {{u"a", u"b"}}},  // an empty last field is dropped
        {u",a", {{u"", u"a"}}},
        {u",,", {{u"", u""}}},
        {u"a, b", {{u"a", u"b"}}},   // blanks after a delimiter are skipped
        {u"a ,b", {{u"a ", u"b"}}},  // blanks before one stay
        {u" a,b", {{u" a", u"b"}}},  // and so do blanks that open a row
        {u"a,\u00A0\t b", {{u"a", u"b"}}},
        {u"a;b,c", {{u"a;b", u"c"}}},  // another delimiter is field text
    };
    for (const auto& c : cases) expectRows(c, u",");
}

TEST(ParsedDSV, QuotesSwitchQuotingAndNeverReachTheField) {
    const Case cases[] = {
        {u"\"a,b\",c", {{u"a,b", u"c"}}},
        {u"\"a\nb\",c", {{u"a\nb", u"c"}}},
        {u"\"a\r\n\r\nb\"", {{u"a\r\n\r\nb"}}},
        {u"\"say \"\"hi\"\"\"", {{u"say \"hi\""}}},
        {u"a\"b,c\"d", {{u"ab,cd"}}},  // a quote inside a field switches too
        {u"a,\"\"", {{u"a"}}},         // an empty quoted last field is dropped
        {u"\"\"", {}},
        {u"x,\"open,to\nthe end", {{u"x", u"open,to\nthe end"}}},
        {u"\"", {}},
    };
    for (const auto& c : cases) expectRows(c, u",");
}

TEST(ParsedDSV, RowsEndAtRunsOfLineEnds) {
    const Case cases[] = {
        {u"a,b\nc", {{u"a", u"b"}, {u"c"}}},
        {u"a\n\nb", {{u"a"}, {u"b"}}},  // blank lines make no rows
        {u"a\r\nb\rc", {{u"a"}, {u"b"}, {u"c"}}},
        {u"a\u2028b\u0085c", {{u"a"}, {u"b"}, {u"c"}}},
        {u"\n\na\n", {{u"a"}}},
        {u"  \nb", {{u"  "}, {u"b"}}},  // a line of blanks is a row
        {u"a,\nb", {{u"a"}, {u"b"}}},
        {u"", {}},
    };
    for (const auto& c : cases) expectRows(c, u",");
}

TEST(ParsedDSV, TabsAreNeverSkippedWhenTheyDelimit) {
    const Case cases[] = {
        {u"a\t\tb", {{u"a", u"", u"b"}}},
        {u"a\t b", {{u"a", u"b"}}},
        {u"\"a\tb\"\tc", {{u"a\tb", u"c"}}},
    };
    for (const auto& c : cases) expectRows(c, u"\t");
}

TEST(ParsedDSV, OnlyDelimitersOfOneUnit) {
    const auto text = ns::String::withUnits(u"a,b");
    for (const auto* delimiter : {u"", u",,", u"\U0001F600"})
        EXPECT_FALSE(parsedDSVWithDelimiter(text, ns::String::withUnits(delimiter)))
            << ns::utf8(ns::String::withUnits(delimiter));
    EXPECT_FALSE(parsedDSVWithDelimiter(text, nullptr));
    EXPECT_FALSE(parsedDSVWithDelimiter(nullptr, ns::String::withUnits(u",")));
    // Delimiters that are also a quote or a line end read as those.
    EXPECT_EQ(rowsOf(parsedDSVWithDelimiter(ns::String::withUnits(u"a\"b\"c"), ns::String::withUnits(u"\""))),
              Rows{{u"abc"}});
    EXPECT_EQ(rowsOf(parsedDSVWithDelimiter(ns::String::withUnits(u"a\nb"), ns::String::withUnits(u"\n"))),
              (Rows{{u"a"}, {u"b"}}));
}
