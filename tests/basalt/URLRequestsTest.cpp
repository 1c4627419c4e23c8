// Requests made from URLs: the plain one with the platform's defaults, the
// changeable one, and none for no URL.
#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern/URLRequests.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLRequest.hpp"

using namespace basalt;
using ns::operator""_s;

namespace {

TEST(URLRequests, BothFormsStartAsAPlainGetOfTheURL) {
    const auto url = ns::URL::URLWithString(u"https://example.com/api"_s);
    const ns::Ref<ns::URLRequest> requests[] = {request(url), mutableRequest(url)};
    for (const auto& made : requests) {
        ASSERT_TRUE(made);
        EXPECT_EQ(made->URL(), url);
        EXPECT_EQ(ns::utf8(made->HTTPMethod()), "GET");
        EXPECT_EQ(made->cachePolicy(), ns::URLRequestCachePolicy::UseProtocolCachePolicy);
        EXPECT_EQ(made->timeoutInterval(), 60.0);
        EXPECT_EQ(made->HTTPBody(), nullptr);
    }
    EXPECT_FALSE(ns::isKind<ns::MutableURLRequest>(requests[0]));
    EXPECT_TRUE(ns::isKind<ns::MutableURLRequest>(requests[1]));
}

TEST(URLRequests, NoURLMakesNoRequest) {
    EXPECT_EQ(request(nullptr), nullptr);
    EXPECT_EQ(mutableRequest(nullptr), nullptr);
}

}  // namespace
