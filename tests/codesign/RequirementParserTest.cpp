// Compiling the requirement language: every clause reads back to the text
// the decompiler writes, operators bind as the language says, and what is
// not a requirement is refused with where it went wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/codesign/RequirementParser.hpp"

using namespace ns::codesign;
using ::testing::HasSubstr;

TEST(RequirementParser, ReadsEveryClauseBackToItsText) {
    // Canonical text, as requirementText writes it, compiles to what writes it again.
    const char* canonical[] = {
        "always",
        "never",
        "identifier \"com.example.tool\"",
        "identifier tool",
        "anchor apple",
        "anchor apple generic",
        "anchor trusted",
        "cdhash H\"0123456789abcdef0123456789abcdef01234567\"",
        "certificate root = H\"00ff\"",
        "certificate leaf = H\"abcd\"",
        "certificate 1 trusted",
        "certificate leaf[subject.OU] = 97JCY7859U",
        "certificate leaf[subject.CN] = \"Developer ID Application: Someone\"",
        "certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */",
        "certificate leaf[policy.1.2.840.113635.100.5.1] /* exists */",
        "info [CFBundleShortVersionString] >= \"1.2.10\"",
        "info [CFBundleName] absent",
        "entitlement [\"com.apple.security.app-sandbox\"] /* exists */",
        "entitlement [\"com.apple.application-identifier\"] = \"TEAM.*\"",
        "entitlement [\"k\"] = \"*v\"",
        "entitlement [\"k\"] ~ v",
        "platform = 2",
        "notarized",
        "! identifier a",
        "identifier a or identifier b and anchor apple",
        "(identifier a or identifier b) and anchor apple",
    };
    for (const char* text : canonical) {
        const auto parsed = parseRequirement(text);
        ASSERT_TRUE(parsed) << text << ": " << (parsed ? "" : parsed.reason());
        EXPECT_EQ(requirementText(*parsed), text);
    }
    const std::string developerId =
        "identifier \"sentry-cli-Darwin-universal\" and anchor apple generic and "
        "certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */ and "
        "certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */ and certificate leaf[subject.OU] = 97JCY7859U";
    EXPECT_EQ(requirementText(*parseRequirement(developerId)), developerId);
}

TEST(RequirementParser, AcceptsTheLanguagesOtherSpellings) {
    struct Case {
        const char* written;
        const char* canonical;
    };
    const Case cases[] = {
        {"identifier = com.example.tool", "identifier \"com.example.tool\""},
        {"true && ! false || anchor apple", "always and ! never or anchor apple"},
        {"cert leaf[subject.OU] exists", "certificate leaf[subject.OU] /* exists */"},
        {"certificate anchor[field.1.2.3]", "certificate root[field.1.2.3] /* exists */"},
        {"certificate -2 = H\"00\"", "certificate -2 = H\"00\""},
        {"anchor = H\"00\"", "certificate root = H\"00\""},
        {"info[CFBundleVersion] == 10", "info [CFBundleVersion] = 10"},
        {"entitlement[\"k\"] = \"*v*\"", "entitlement [\"k\"] ~ v"},
        {"identifier a // a comment\n and /* another */ anchor apple # a third", "identifier a and anchor apple"},
        {"identifier \"quote\\\"inside\"", "identifier \"quote\\\"inside\""},
    };
    for (const auto& each : cases) {
        const auto parsed = parseRequirement(each.written);
        ASSERT_TRUE(parsed) << each.written << ": " << (parsed ? "" : parsed.reason());
        EXPECT_EQ(requirementText(*parsed), each.canonical) << each.written;
    }
}

TEST(RequirementParser, ReadsRequirementSets) {
    const auto set = parseRequirementSet("designated => identifier a and anchor apple generic\nhost => anchor apple");
    ASSERT_TRUE(set) << (set ? "" : set.reason());
    ASSERT_EQ(set->size(), 2u);
    EXPECT_EQ((*set)[0].first, requirement::kTypeDesignated);
    EXPECT_EQ(requirementText((*set)[0].second), "identifier a and anchor apple generic");
    EXPECT_EQ((*set)[1].first, requirement::kTypeHost);
    EXPECT_FALSE(parseRequirementSet(""));
    EXPECT_FALSE(parseRequirementSet("identifier a"));
    EXPECT_FALSE(parseRequirementSet("sideways => identifier a"));
}

TEST(RequirementParser, RefusesWhatIsNotARequirement) {
    struct Case {
        std::string text;
        const char* complaint;
    };
    const Case cases[] = {
        {"", "expected a requirement but found the end"},
        {"identifier", "expected an identifier but found the end"},
        {"identifier a and", "expected a requirement but found the end"},
        {"identifier a anchor apple", "expected the end of the requirement but found 'anchor' at offset 13"},
        {"(identifier a", "expected ')'"},
        {"frobnicate", "unknown requirement 'frobnicate'"},
        {"cdhash H\"abc\"", "even number of hexadecimal digits"},
        {"cdhash H\"zz\"", "not a hexadecimal digit"},
        {"identifier \"open", "unterminated quoted text"},
        {"certificate sideways = H\"00\"", "expected a certificate"},
        {"certificate leaf[field.1.x]", "not a dotted object identifier"},
        {"certificate leaf[timestamp.1.2.3] = \"2020\"", "comparisons of certificate dates are not supported"},
        {"platform = -1", "expected a platform number"},
        {"identifier a ^ b", "unexpected character '^'"},
        {std::string(1000, '(') + "always" + std::string(1000, ')'), "nests more than 128 deep"},
        {std::string(1000, '!') + "always", "nests more than 128 deep"},
    };
    for (const auto& each : cases) {
        const auto parsed = parseRequirement(each.text);
        ASSERT_FALSE(parsed) << each.text;
        EXPECT_THAT(parsed.reason(), HasSubstr(each.complaint)) << each.text;
    }
}

TEST(RequirementParser, EncodesObjectIdentifiers) {
    EXPECT_EQ(*objectIdentifierContent("1.2.840.113635.100.6.1.9"),
              (Bytes{0x2a, 0x86, 0x48, 0x86, 0xf7, 0x63, 0x64, 0x06, 0x01, 0x09}));
    EXPECT_EQ(*objectIdentifierContent("2.999"), (Bytes{0x88, 0x37}));
    for (const char* bad : {"", "1", "1.", "3.1", "1.40", "a.b", "1..2"}) {
        EXPECT_FALSE(objectIdentifierContent(bad)) << bad;
    }
}
