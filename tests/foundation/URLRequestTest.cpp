// Request values: the defaults of a plain request, building a POST in the
// changeable form, header fields by any case, header lines that would forge
// others, and copies that do not share later changes.
#include <gtest/gtest.h>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLRequest.hpp"

using namespace ns;

namespace {

Ref<URL> address() { return URL::URLWithString(u"https://example.com/form?a=1"_s); }

std::string text(const Ref<String>& value) { return value ? utf8(value) : "(absent)"; }

TEST(URLRequest, APlainRequestIsAGetWithThePlatformDefaults) {
    const auto url = address();
    const auto request = URLRequest::requestWithURL(url);
    EXPECT_EQ(request->URL(), url);
    EXPECT_EQ(text(request->HTTPMethod()), "GET");
    EXPECT_EQ(request->allHTTPHeaderFields()->count(), 0u);
    EXPECT_EQ(request->HTTPBody(), nullptr);
    EXPECT_EQ(request->cachePolicy(), URLRequestCachePolicy::UseProtocolCachePolicy);
    EXPECT_EQ(static_cast<unsigned long>(request->cachePolicy()), 0u);
    EXPECT_EQ(request->timeoutInterval(), 60.0);
    EXPECT_EQ(request->className(), "NSURLRequest");
    EXPECT_NE(text(request->description()).find("{ URL: https://example.com/form?a=1 }"), std::string::npos)
        << text(request->description());
}

TEST(URLRequest, AChangeableRequestBuildsAFormPost) {
    const auto request = MutableURLRequest::requestWithURL(address());
    request->setHTTPMethod(u"POST"_s);
    request->setHTTPBody(Data::withString("a=1&b=x%20y"));
    request->addValue(u"application/x-www-form-urlencoded"_s, u"Content-Type");
    EXPECT_EQ(text(request->HTTPMethod()), "POST");
    EXPECT_EQ(request->HTTPBody()->view(), "a=1&b=x%20y");
    EXPECT_EQ(text(request->valueForHTTPHeaderField(u"content-type")), "application/x-www-form-urlencoded");
    EXPECT_EQ(request->className(), "NSMutableURLRequest");

    request->setHTTPMethod(nullptr);
    EXPECT_EQ(text(request->HTTPMethod()), "GET");
}

TEST(URLRequest, HeaderFieldsAddUpAndReplaceWhateverTheCase) {
    const auto request = MutableURLRequest::requestWithURL(address());
    request->addValue(u"text/html"_s, u"Accept");
    request->addValue(u"text/plain"_s, u"ACCEPT");
    EXPECT_EQ(text(request->valueForHTTPHeaderField(u"accept")), "text/html,text/plain");

    request->setValue(u"*/*"_s, u"accept");
    const auto fields = request->allHTTPHeaderFields();
    EXPECT_EQ(fields->count(), 1u);
    EXPECT_EQ(text(fields->objectForKeyAs<String>(u"Accept")), "*/*") << "the first spelling stays";

    request->setValue(nullptr, u"Accept");
    EXPECT_EQ(request->valueForHTTPHeaderField(u"Accept"), nullptr);
    EXPECT_EQ(request->allHTTPHeaderFields()->count(), 0u);
}

TEST(URLRequest, RefusesFieldsThatWouldForgeAnotherHeaderLine) {
    struct Case {
        std::u16string name;
        std::u16string value;
    };
    const Case refused[] = {
        {u"X-Note", u"a\r\nSet-Cookie: stolen=1"},
        {u"X-Note", u"a\nb"},
        {u"X-Note", std::u16string(u"a\0b", 3)},
        {u"X-Evil\r\nHost", u"x"},
        {u"X-Evil: x", u"y"},
        {u"", u"x"},
    };
    for (const auto& c : refused) {
        const auto request = MutableURLRequest::requestWithURL(address());
        request->setValue(u"kept"_s, u"X-Note");
        request->setValue(String::withUnits(c.value), c.name);
        request->addValue(String::withUnits(c.value), c.name);
        const auto fields = request->allHTTPHeaderFields();
        EXPECT_EQ(fields->count(), 1u) << utf8(String::withUnits(c.name));
        EXPECT_EQ(text(request->valueForHTTPHeaderField(u"X-Note")), "kept") << utf8(String::withUnits(c.value));
    }
}

TEST(URLRequest, CopiesDoNotShareLaterChanges) {
    const auto original = MutableURLRequest::requestWithURL(address());
    original->setHTTPMethod(u"POST"_s);
    original->setValue(u"1"_s, u"X-Count");

    const auto frozen = cast<URLRequest>(original->copy());
    ASSERT_TRUE(frozen);
    EXPECT_FALSE(isKind<MutableURLRequest>(frozen));
    const auto changeable = frozen->mutableCopy();
    changeable->setValue(u"2"_s, u"X-Count");
    original->setHTTPMethod(u"PUT"_s);

    EXPECT_EQ(text(frozen->HTTPMethod()), "POST");
    EXPECT_EQ(text(frozen->valueForHTTPHeaderField(u"X-Count")), "1");
    EXPECT_EQ(text(changeable->HTTPMethod()), "POST");
    EXPECT_EQ(text(changeable->valueForHTTPHeaderField(u"X-Count")), "2");
    EXPECT_EQ(frozen->copy(), frozen) << "an unchangeable request is its own copy";
}

}  // namespace
