// URL components: each part encoded by the rules of RFC 3986 for its own
// component, the examples of RFC 3986 built from their parts and read back,
// and the parts that make no URL.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Exception.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLComponents.hpp"

using namespace ns;

namespace {

Ref<String> text(std::u16string_view units) { return String::withUnits(units); }

std::string urlText(const Ref<URLComponents>& components) {
    const auto string = components->string();
    return string ? utf8(string) : "(none)";
}

bool isUnreserved(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           std::u16string_view(u"-._~").find(c) != std::u16string_view::npos;
}

// "%" and two upper-case hexadecimal digits.
std::u16string escaped(char16_t c) {
    constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    return {u'%', kDigits[c >> 4], kDigits[c & 0xF]};
}
constexpr std::u16string_view kSubDelimiters = u"!$&'()*+,;=";

}  // namespace

TEST(URLComponents, EachPartKeepsExactlyTheCharactersItsComponentAllows) {
    using Setter = void (URLComponents::*)(const Ref<String>&);
    struct Case {
        const char* component;
        Setter set;
        std::u16string kept;  // besides the unreserved characters and the sub-delimiters
    };
    const Case cases[] = {
        {"user", &URLComponents::setUser, u""},
        {"password", &URLComponents::setPassword, u""},
        {"path", &URLComponents::setPath, u":@/"},
        {"query", &URLComponents::setQuery, u":@/?"},
        {"fragment", &URLComponents::setFragment, u":@/?"},
    };
    for (const auto& c : cases) {
        const std::u16string allowed = std::u16string(kSubDelimiters) + c.kept;
        for (char16_t character = 0x20; character < 0x7F; ++character) {
            // Whether paths escape ";" is the URL class's own rule.
            if (character == u';' && c.set == &URLComponents::setPath) continue;
            const auto components = URLComponents::components();
            components->setScheme(text(u"s"));
            components->setHost(text(u"h"));
            (components.get()->*c.set)(text(std::u16string(u"/~") + character));
            const bool kept = isUnreserved(character) || allowed.find(character) != std::u16string::npos;
            const std::u16string form = kept ? std::u16string(1, character) : escaped(character);
            const auto written = components->string();
            EXPECT_NE(written->view().find(u"~" + form), std::u16string_view::npos)
                << c.component << " " << static_cast<char>(character) << ": " << utf8(written);
        }
    }
}

TEST(URLComponents, NonASCIIAndPercentAreWrittenAsTheirUTF8Bytes) {
    const auto components = URLComponents::components();
    components->setScheme(text(u"https"));
    components->setUser(text(u"jö:rg"));
    components->setPassword(text(u"p@ss w"));
    components->setHost(text(u"exämple.com"));
    components->setPath(text(u"/a b/é/100%"));
    components->setQuery(text(u"q=ü&r=%2B+"));
    components->setFragment(text(u"#frag"));
    EXPECT_EQ(urlText(components),
              "https://j%C3%B6%3Arg:p%40ss%20w@ex%C3%A4mple.com/a%20b/%C3%A9/100%25?q=%C3%BC&r=%252B+#%23frag");
    EXPECT_EQ(utf8(components->percentEncodedQuery()), "q=%C3%BC&r=%252B+");
}

TEST(URLComponents, AHostIsAnIPLiteralInBracketsOrHoldsNoBrackets) {
    struct Case {
        std::u16string_view host;
        const char* expected;
    };
    const Case cases[] = {
        {u"example.com", "http://example.com/"},
        {u"::1", "http://[::1]/"},
        {u"[::1]", "http://[::1]/"},
        {u"a[b", "http://a%5Bb/"},
        {u"[a]b", "http://%5Ba%5Db/"},
        {u"[x:y", "http://[%5Bx:y]/"},
        {u"we ird@host/x", "http://we%20ird%40host%2Fx/"},
    };
    for (const auto& c : cases) {
        const auto components = URLComponents::components();
        components->setScheme(text(u"http"));
        components->setHost(text(c.host));
        components->setPath(text(u"/"));
        EXPECT_EQ(urlText(components), c.expected);
        EXPECT_TRUE(components->URL()) << c.expected;
    }
}

TEST(URLComponents, BuildsTheExamplesOfRFC3986AndReadsThemBack) {
    struct Case {
        const char16_t *scheme, *user, *password, *host;
        int port;  // -1 for none
        const char16_t *path, *query, *fragment;
        const char* expected;
    };
    const Case cases[] = {
        {u"ftp", nullptr, nullptr, u"ftp.is.co.za", -1, u"/rfc/rfc1808.txt", nullptr, nullptr,
         "ftp://ftp.is.co.za/rfc/rfc1808.txt"},
        {u"http", nullptr, nullptr, u"www.ietf.org", -1, u"/rfc/rfc2396.txt", nullptr, nullptr,
         "http://www.ietf.org/rfc/rfc2396.txt"},
        {u"ldap", nullptr, nullptr, u"2001:db8::7", -1, u"/c=GB", u"objectClass?one", nullptr,
         "ldap://[2001:db8::7]/c=GB?objectClass?one"},
        {u"mailto", nullptr, nullptr, nullptr, -1, u"John.Doe@example.com", nullptr, nullptr,
         "mailto:John.Doe@example.com"},
        {u"news", nullptr, nullptr, nullptr, -1, u"comp.infosystems.www.servers.unix", nullptr, nullptr,
         "news:comp.infosystems.www.servers.unix"},
        {u"tel", nullptr, nullptr, nullptr, -1, u"+1-816-555-1212", nullptr, nullptr, "tel:+1-816-555-1212"},
        {u"telnet", nullptr, nullptr, u"192.0.2.16", 80, u"/", nullptr, nullptr, "telnet://192.0.2.16:80/"},
        {u"urn", nullptr, nullptr, nullptr, -1, u"oasis:names:specification:docbook:dtd:xml:4.1.2", nullptr, nullptr,
         "urn:oasis:names:specification:docbook:dtd:xml:4.1.2"},
        {u"foo", nullptr, nullptr, u"example.com", 8042, u"/over/there", u"name=ferret", u"nose",
         "foo://example.com:8042/over/there?name=ferret#nose"},
        {u"https", u"user", u"secret", u"example.com", 8443, u"/p", u"", u"",
         "https://user:secret@example.com:8443/p?#"},
        {u"file", nullptr, nullptr, u"", -1, u"/etc/hosts", nullptr, nullptr, "file:///etc/hosts"},
        {nullptr, nullptr, nullptr, nullptr, -1, u"relative/path", nullptr, nullptr, "relative/path"},
        {u"http", nullptr, u"only", u"h", -1, u"", nullptr, nullptr, "http://:only@h"},
    };
    for (const auto& c : cases) {
        const auto components = URLComponents::components();
        const auto part = [](const char16_t* units) { return units ? text(units) : nullptr; };
        components->setScheme(part(c.scheme));
        components->setUser(part(c.user));
        components->setPassword(part(c.password));
        components->setHost(part(c.host));
        if (c.port >= 0) components->setPort(Number::numberWithInteger(c.port));
        components->setPath(part(c.path));
        components->setQuery(part(c.query));
        components->setFragment(part(c.fragment));
        EXPECT_EQ(urlText(components), c.expected);

        const auto url = components->URL();
        ASSERT_TRUE(url) << c.expected;
        EXPECT_EQ(utf8(url->host()), c.host ? utf8(text(c.host)) : "") << c.expected;
        EXPECT_EQ(url->port().value_or(-1), c.port) << c.expected;
        EXPECT_EQ(utf8(url->query()), c.query ? utf8(text(c.query)) : "") << c.expected;
        EXPECT_EQ(utf8(url->fragment()), c.fragment ? utf8(text(c.fragment)) : "") << c.expected;
        EXPECT_EQ(utf8(url->user()), c.user ? utf8(text(c.user)) : "") << c.expected;
    }
}

TEST(URLComponents, PartsThatMakeNoURL) {
    const std::function<void(URLComponents&)> cases[] = {
        [](URLComponents& c) { c.setHost(text(u"h")), c.setPath(text(u"relative")); },
        [](URLComponents& c) { c.setPort(Number::numberWithInteger(80)), c.setPath(text(u"relative")); },
        [](URLComponents& c) { c.setScheme(text(u"s")), c.setPath(text(u"//looks/like/a/host")); },
        [](URLComponents& c) { c.setPath(text(u"a:b/c")); },  // would read as a scheme
        [](URLComponents& c) { c.setHost(text(u"h")), c.setPort(Number::numberWithInteger(65536)); },
    };
    for (const auto& make : cases) {
        const auto components = URLComponents::components();
        make(*components);
        EXPECT_FALSE(components->string()) << urlText(components);
        EXPECT_FALSE(components->URL());
    }
    const auto colonLater = URLComponents::components();
    colonLater->setPath(text(u"a/b:c"));
    EXPECT_EQ(urlText(colonLater), "a/b:c");
}

TEST(URLComponents, RefusesBadSchemesPortsAndEncodedQueries) {
    const auto components = URLComponents::components();
    for (const auto* scheme : {u"1http", u"ht tp", u"", u"h_t"})
        EXPECT_THROW(components->setScheme(text(scheme)), Exception) << utf8(text(scheme));
    EXPECT_THROW(components->setPort(Number::numberWithInteger(-1)), Exception);
    for (const auto* query : {u"a b", u"a%zz", u"a%2", u"a#b", u"é"})
        EXPECT_THROW(components->setPercentEncodedQuery(text(query)), Exception) << utf8(text(query));
    components->setPercentEncodedQuery(text(u"a=%20&b=+/?"));
    EXPECT_EQ(utf8(components->percentEncodedQuery()), "a=%20&b=+/?");
    components->setPercentEncodedQuery(nullptr);
    EXPECT_FALSE(components->percentEncodedQuery());
}
