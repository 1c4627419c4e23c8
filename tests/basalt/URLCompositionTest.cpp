// URL composition: each part encoded for its component, "+" in the query
// written "%2B", and the caller errors that stop the process.
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

using namespace basalt;

namespace {

ns::Ref<ns::String> text(const char16_t* units) { return units ? ns::String::withUnits(units) : nullptr; }

std::string shortForm(const char16_t* host, const char16_t* path, const char16_t* query) {
    return ns::utf8(URLWithHost(text(host), text(path), text(query))->absoluteString());
}

}  // namespace

TEST(URLWithHost, TheShortFormEncodesPathAndQueryForHTTPS) {
    struct Case {
        const char16_t *host, *path, *query;
        const char* expected;
    };
    const Case cases[] = {
        {u"example.com", u"/search", u"q=1+2&name=a b", "https://example.com/search?q=1%2B2&name=a%20b"},
        {u"example.com", u"/", u"+", "https://example.com/?%2B"},
        {u"example.com", u"/", u"a=%2B", "https://example.com/?a=%252B"},  // given unencoded, so encoded again
        {u"example.com", u"/p", nullptr, "https://example.com/p"},
        {u"example.com", u"/p", u"", "https://example.com/p?"},
        {u"example.com", u"/a b/c", u"k=v/w?x", "https://example.com/a%20b/c?k=v/w?x"},
        {u"example.com", u"/é", u"ü=ß#", "https://example.com/%C3%A9?%C3%BC=%C3%9F%23"},
        {u"example.com", u"/", u"a=1&b=2&c", "https://example.com/?a=1&b=2&c"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortForm(c.host, c.path, c.query), c.expected);
}

TEST(URLWithHost, TheFullFormPlacesEveryPart) {
    const auto url =
        URLWithHost(text(u"example.com"), text(u"/dir/file"), text(u"x=1+1"), text(u"jo e"), text(u"p@ss:word"),
                    text(u"sec tion"), text(u"ftp"), ns::Number::numberWithInteger(2121));
    EXPECT_EQ(ns::utf8(url->absoluteString()),
              "ftp://jo%20e:p%40ss%3Aword@example.com:2121/dir/file?x=1%2B1#sec%20tion");
    EXPECT_EQ(ns::utf8(url->user()), "jo e");
    EXPECT_EQ(ns::utf8(url->password()), "p@ss:word");
    EXPECT_EQ(url->port(), 2121);

    const auto bare = URLWithHost(nullptr, text(u"/only/a/path"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(ns::utf8(bare->absoluteString()), "/only/a/path");
    const auto literal = URLWithHost(text(u"::1"), text(u"/"), nullptr, nullptr, nullptr, nullptr, text(u"http"),
                                     ns::Number::numberWithInteger(8080));
    EXPECT_EQ(ns::utf8(literal->absoluteString()), "http://[::1]:8080/");
}

TEST(URLWithHostDeathTest, CallerErrorsStopTheProcess) {
    EXPECT_DEATH(URLWithHost(text(u"h"), text(u"relative"), nullptr),
                 "Assertion failed: \\(path && path->hasPrefix\\(u\"/\"\\)\\), function URLWithHost, file "
                 "Basalt/Foundation\\+Halvern\\.");
    EXPECT_DEATH(URLWithHost(text(u"h"), nullptr, nullptr), "function URLWithHost");
    const std::u16string marked = u"a=" + replacementMarker()->units();
    EXPECT_DEATH(URLWithHost(text(u"h"), text(u"/"), text(marked.c_str())),
                 "Assertion failed: \\(!contains\\(query, replacementMarker\\(\\)\\)\\), function URLWithHost");
    EXPECT_DEATH(URLWithHost(text(u"h"), text(u"/"), nullptr, nullptr, nullptr, nullptr, text(u"https"),
                             ns::Number::numberWithInteger(65536)),
                 "Assertion failed: \\(url\\), function URLWithHost, file Basalt/Foundation\\+Halvern\\.");
}
