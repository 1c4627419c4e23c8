// URLs as values: how file URLs escape their paths, and which URLs have a
// path at all.
#include <gtest/gtest.h>

#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

using namespace ns;

TEST(URL, FileURLsEscapeThePathAsThePlatformDoes) {
    struct Case {
        const char* path;
        const char* absolute;
    };
    const Case cases[] = {
        {"/a;b", "file:///a%3Bb"},
        {"/Applications/My App.app", "file:///Applications/My%20App.app"},
        {"/x/100%", "file:///x/100%25"},
        {"/q?#[]", "file:///q%3F%23%5B%5D"},
        {"/keep:@!$&'()*+,=~-._", "file:///keep:@!$&'()*+,=~-._"},
        {"/\xC3\xA9", "file:///%C3%A9"},
    };
    for (const auto& c : cases) {
        const auto url = URL::fileURLWithPath(String::withUTF8(c.path), false);
        EXPECT_EQ(utf8(url->absoluteString()), c.absolute) << c.path;
        EXPECT_EQ(utf8(url->path()), c.path);
    }
}

TEST(URL, AppendingToAFileURLEscapesAsAFileURLForTheWholePath) {
    const auto appended = URL::fileURLWithPath(u"/tmp"_s, true)->URLByAppendingPathComponent(u"a;b");
    EXPECT_TRUE(appended->isEqual(*URL::fileURLWithPath(u"/tmp/a;b"_s, false))) << utf8(appended->absoluteString());
    // Other URLs keep ";" in their paths, where it may carry parameters.
    EXPECT_EQ(
        utf8(URL::URLWithString(u"https://example.com/p"_s)->URLByAppendingPathComponent(u"a;b")->absoluteString()),
        "https://example.com/p/a;b");
}

TEST(URL, OnlyHierarchicalURLsHaveAPath) {
    struct Case {
        const char16_t* text;
        const char* path;  // nullptr for none
    };
    const Case cases[] = {
        {u"data:,a23", nullptr},
        {u"mailto:someone@example.com", nullptr},
        {u"news:comp.lang.c", nullptr},
        {u"urn:isbn:0451450523", nullptr},
        {u"data:,a/", nullptr},
        {u"https://example.com", ""},
        {u"https://example.com/a/b/", "/a/b"},
        {u"file:///tmp/x", "/tmp/x"},
        {u"x:/absolute", "/absolute"},
        {u"relative/path", "relative/path"},
    };
    for (const auto& c : cases) {
        const auto url = URL::URLWithString(String::withUnits(c.text));
        ASSERT_TRUE(url) << utf8(String::withUnits(c.text));
        const auto path = url->path();
        if (c.path) {
            EXPECT_EQ(utf8(path), c.path) << utf8(url->absoluteString());
        } else {
            EXPECT_EQ(path, nullptr) << utf8(url->absoluteString());
            EXPECT_FALSE(url->hasDirectoryPath()) << utf8(url->absoluteString());
        }
    }
}
