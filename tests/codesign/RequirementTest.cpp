// Code requirements: decoding real encodings to their text, encoding round
// trips, evaluation of each kind of clause, and hostile encodings.
#include <gtest/gtest.h>

#include "TestPki.hpp"
#include "platform/codesign/Plist.hpp"
#include "platform/codesign/Requirement.hpp"
#include "platform/codesign/RequirementEvaluator.hpp"
#include "platform/codesign/SuperBlob.hpp"

using namespace ns::codesign;

namespace {

Bytes fromHex(std::string_view hex) {
    Bytes bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(at, 2)), nullptr, 16)));
    }
    return bytes;
}

// The requirement set of a Developer ID signed command-line tool.
const char* developerIdRequirementSet =
    "fade0c01000000bc000000010000000300000014fade0c00000000a80000000100000006000000020000001b73656e7472792d63"
    "6c692d44617277696e2d756e6976657273616c00000000060000000f000000060000000e000000010000000a2a864886f7636406"
    "0206000000000000000000060000000e000000000000000a2a864886f7636406010d0000000000000000000b000000000000000a"
    "7375626a6563742e4f550000000000010000000a39374a435937383539550000";

RequirementExpression leafOf(RequirementOp op) {
    RequirementExpression node;
    node.op = op;
    return node;
}

RequirementExpression join(RequirementOp op, RequirementExpression left, RequirementExpression right) {
    RequirementExpression node = leafOf(op);
    node.operands = {std::move(left), std::move(right)};
    return node;
}

RequirementExpression identifier(const std::string& name) {
    RequirementExpression node = leafOf(RequirementOp::Identifier);
    node.key = name;
    return node;
}

RequirementExpression keyMatch(RequirementOp op, const std::string& key, MatchOp match, const std::string& value = "") {
    RequirementExpression node = leafOf(op);
    node.key = key;
    node.match.op = match;
    node.match.value = value;
    return node;
}

RequirementExpression certificateField(std::int32_t slot, const std::string& field, MatchOp match,
                                       const std::string& value = "") {
    RequirementExpression node = keyMatch(RequirementOp::CertificateField, field, match, value);
    node.certificateSlot = slot;
    return node;
}

RequirementExpression extensionPresent(std::int32_t slot, Bytes oid) {
    RequirementExpression node = leafOf(RequirementOp::CertificateGeneric);
    node.certificateSlot = slot;
    node.data = std::move(oid);
    return node;
}

Plist plistOf(const std::string& xml) { return parsePlist(viewOf(xml)); }

}  // namespace

TEST(Requirement, DecodesADeveloperIdDesignatedRequirement) {
    const Bytes set = fromHex(developerIdRequirementSet);
    const auto entries = readRequirementSet(set);
    ASSERT_TRUE(entries);
    const auto designated = requirementOfType(*entries, requirement::kTypeDesignated);
    ASSERT_TRUE(designated);
    const auto decoded = decodeRequirement(*designated);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(requirementText(decoded->expression),
              "identifier \"sentry-cli-Darwin-universal\" and anchor apple generic and "
              "certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */ and "
              "certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */ and "
              "certificate leaf[subject.OU] = 97JCY7859U");
    // Encoding the decoded tree gives back the very bytes.
    const Bytes reencoded = requirementSetOf({{requirement::kTypeDesignated, encodeRequirement(decoded->expression)}});
    EXPECT_EQ(reencoded, set);
    EXPECT_FALSE(requirementOfType(*entries, requirement::kTypeHost));
}

TEST(Requirement, TextShowsGroupingAndEveryMatchForm) {
    const auto either = join(RequirementOp::Or, identifier("a"), identifier("b"));
    const auto both = join(RequirementOp::And, either,
                           keyMatch(RequirementOp::InfoKeyField, "CFBundleVersion", MatchOp::GreaterEqual, "2"));
    EXPECT_EQ(requirementText(both), "(identifier a or identifier b) and info [CFBundleVersion] >= 2");
    RequirementExpression negated = leafOf(RequirementOp::Not);
    negated.operands = {join(RequirementOp::And, identifier("a"), leafOf(RequirementOp::AppleAnchor))};
    EXPECT_EQ(requirementText(negated), "! (identifier a and anchor apple)");
    EXPECT_EQ(requirementText(keyMatch(RequirementOp::EntitlementField, "k", MatchOp::BeginsWith, "v")),
              "entitlement [\"k\"] = \"v*\"");
    EXPECT_EQ(requirementText(keyMatch(RequirementOp::EntitlementField, "k", MatchOp::Contains, "v")),
              "entitlement [\"k\"] ~ v");
    RequirementExpression hash = leafOf(RequirementOp::CodeDirectoryHash);
    hash.data = {0xab, 0xcd};
    EXPECT_EQ(requirementText(hash), "cdhash H\"abcd\"");
}

TEST(Requirement, RefusesHostileEncodings) {
    // 200 nested "not" operations: deeper than any real requirement.
    Bytes deep;
    appendBigEndian32(deep, requirement::kKindExpression);
    for (int level = 0; level < 200; ++level) {
        appendBigEndian32(deep, static_cast<std::uint32_t>(RequirementOp::Not));
    }
    appendBigEndian32(deep, static_cast<std::uint32_t>(RequirementOp::True));
    EXPECT_FALSE(decodeRequirement(makeBlob(blob::kRequirement, deep)));

    const Bytes good =
        encodeRequirement(join(RequirementOp::And, identifier("com.example"), leafOf(RequirementOp::True)));
    ASSERT_TRUE(decodeRequirement(good));
    for (std::size_t length = blob::kHeaderSize + 4; length < good.size(); ++length) {
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        writeBigEndian32(cut, 4, static_cast<std::uint32_t>(length));
        EXPECT_FALSE(decodeRequirement(cut)) << length;
    }
    Bytes hugeString = good;
    writeBigEndian32(hugeString, 20, 0x7fffffff);  // the identifier's length
    EXPECT_FALSE(decodeRequirement(hugeString));
    Bytes unknown;
    appendBigEndian32(unknown, requirement::kKindExpression);
    appendBigEndian32(unknown, 0x99);
    EXPECT_FALSE(decodeRequirement(makeBlob(blob::kRequirement, unknown)));
    Bytes badSet = fromHex(developerIdRequirementSet);
    writeBigEndian32(badSet, 16, 0x7fffffff);  // the designated requirement's offset
    EXPECT_FALSE(readRequirementSet(badSet));
}

TEST(Requirement, SkippableUnknownOperationsEvaluateFalse) {
    Bytes payload;
    appendBigEndian32(payload, requirement::kKindExpression);
    appendBigEndian32(payload, static_cast<std::uint32_t>(RequirementOp::Or));
    appendBigEndian32(payload, 0x40000000 | 0x77);  // unknown, skippable: its operands follow as data
    appendBigEndian32(payload, 4);
    appendBigEndian32(payload, 0xdeadbeef);
    appendBigEndian32(payload, static_cast<std::uint32_t>(RequirementOp::True));
    const auto decoded = decodeRequirement(makeBlob(blob::kRequirement, payload));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(satisfies(decoded->expression, RequirementContext{}));
    EXPECT_FALSE(satisfies(decoded->expression.operands[0], RequirementContext{}));
}

TEST(RequirementEvaluator, ClausesAboutTheCodeItself) {
    const Plist info = plistOf("<plist><dict><key>CFBundleVersion</key><string>10.10</string></dict></plist>");
    const Plist entitlements = plistOf(
        "<plist><dict><key>com.apple.security.app-sandbox</key><true/>"
        "<key>groups</key><array><string>one</string><string>two</string></array></dict></plist>");
    RequirementContext context;
    context.identifier = "com.example.tool";
    context.codeDirectoryHashes = {Bytes(32, 0x42)};
    context.infoPlist = info.get();
    context.entitlements = entitlements.get();
    RequirementExpression rightHash = leafOf(RequirementOp::CodeDirectoryHash);
    rightHash.data = Bytes(20, 0x42);
    RequirementExpression wrongHash = rightHash;
    wrongHash.data[3] = 0;
    struct Case {
        RequirementExpression expression;
        bool expected;
    };
    const Case cases[] = {
        {identifier("com.example.tool"), true},
        {identifier("com.example.other"), false},
        {rightHash, true},
        {wrongHash, false},
        {keyMatch(RequirementOp::InfoKeyField, "CFBundleVersion", MatchOp::GreaterThan, "10.9"), true},
        {keyMatch(RequirementOp::InfoKeyField, "CFBundleVersion", MatchOp::LessThan, "10.9"), false},
        {keyMatch(RequirementOp::InfoKeyField, "CFBundleVersion", MatchOp::EndsWith, ".10"), true},
        {keyMatch(RequirementOp::InfoKeyField, "Missing", MatchOp::Absent), true},
        {keyMatch(RequirementOp::EntitlementField, "com.apple.security.app-sandbox", MatchOp::Exists), true},
        {keyMatch(RequirementOp::EntitlementField, "com.apple.security.app-sandbox", MatchOp::Equal, "true"), true},
        {keyMatch(RequirementOp::EntitlementField, "groups", MatchOp::Equal, "two"), true},
        {keyMatch(RequirementOp::EntitlementField, "groups", MatchOp::Equal, "three"), false},
        {join(RequirementOp::And, identifier("com.example.tool"), wrongHash), false},
        {join(RequirementOp::Or, wrongHash, identifier("com.example.tool")), true},
        {leafOf(RequirementOp::AppleGenericAnchor), false},  // ad-hoc code has no chain at all
        {leafOf(RequirementOp::Notarized), false},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(satisfies(each.expression, context), each.expected) << requirementText(each.expression);
    }
    RequirementExpression negation = leafOf(RequirementOp::Not);
    negation.operands = {wrongHash};
    EXPECT_TRUE(satisfies(negation, context));
}

TEST(RequirementEvaluator, ClausesAboutTheCertificateChain) {
    const fixtures::TestPki pki;
    const std::vector<Certificate> chain = {pki.leaf().certificate, pki.intermediate().certificate,
                                            pki.root().certificate};
    RequirementContext context;
    context.chain = &chain;
    const Bytes intermediateMarker = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x63, 0x64, 0x06, 0x02, 0x06};
    const Bytes leafMarker = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x63, 0x64, 0x06, 0x01, 0x0d};
    RequirementExpression rootHash = leafOf(RequirementOp::AnchorHash);
    rootHash.certificateSlot = -1;
    rootHash.data = pki.root().certificate.sha1Fingerprint();
    RequirementExpression leafHash = rootHash;
    leafHash.certificateSlot = 0;
    struct Case {
        RequirementExpression expression;
        bool expected;
    };
    const Case cases[] = {
        {leafOf(RequirementOp::AppleGenericAnchor), true},
        {leafOf(RequirementOp::AppleAnchor), false},  // the leaf is not Apple's own
        {extensionPresent(1, intermediateMarker), true},
        {extensionPresent(0, leafMarker), true},
        {extensionPresent(0, intermediateMarker), false},
        {extensionPresent(5, leafMarker), false},  // no such certificate
        {certificateField(0, "subject.OU", MatchOp::Equal, pki.team()), true},
        {certificateField(0, "subject.OU", MatchOp::Equal, "OTHERTEAM1"), false},
        {certificateField(0, "subject.CN", MatchOp::BeginsWith, "Developer ID Application: "), true},
        {certificateField(-1, "subject.CN", MatchOp::Equal, "Test Root CA"), true},
        {certificateField(1, "issuer.CN", MatchOp::Equal, "Test Root CA"), true},
        {certificateField(0, "subject.STREET", MatchOp::Absent), true},
        {rootHash, true},
        {leafHash, false},
        {leafOf(RequirementOp::TrustedCertificates), false},  // no user trust settings on this system
    };
    for (const auto& each : cases) {
        EXPECT_EQ(satisfies(each.expression, context), each.expected) << requirementText(each.expression);
    }
}

TEST(RequirementEvaluator, ComparesNumbersInsideTexts) {
    EXPECT_LT(compareNaturally("10.9", "10.10"), 0);
    EXPECT_LT(compareNaturally("2", "10"), 0);
    EXPECT_EQ(compareNaturally("1.02", "1.2"), 0);
    EXPECT_LT(compareNaturally("abc", "abd"), 0);
    EXPECT_LT(compareNaturally("1.2", "1.2.1"), 0);
}
