// Base64 text of byte data, by the test vectors of RFC 4648.
#include <gtest/gtest.h>

#include "platform/foundation/Base64.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;

namespace {

TEST(Base64, UsesTheStandardAlphabetWithPaddingAndNoLineBreaks) {
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff\xbf", "+/+/"},
        {std::string(100, 'x'),
         "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4"
         "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eA=="},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8(base64EncodedString(*Data::withString(c.bytes))), c.text) << c.text;
}

}  // namespace
