// Entitlements in DER form and the screened reading of outside property lists.
#include <gtest/gtest.h>

#include "platform/codesign/Der.hpp"
#include "platform/codesign/Entitlements.hpp"
#include "platform/codesign/Plist.hpp"
#include "platform/codesign/SuperBlob.hpp"

using namespace ns::codesign;

namespace {

Plist plistOf(const std::string& xml) { return parsePlist(viewOf(xml)); }

std::string repeated(const std::string& text, int count) {
    std::string out;
    for (int index = 0; index < count; ++index) {
        out += text;
    }
    return out;
}

}  // namespace

TEST(DerEntitlements, EncodesTheEmptyDictionaryAsSigned) {
    const Plist empty = plistOf("<plist><dict/></plist>");
    const auto der = derFromEntitlements(empty.get());
    ASSERT_TRUE(der);
    // What a real signer writes for no entitlements.
    EXPECT_EQ(hexString(*der), "7005020101b000");
    const Plist back = std::move(entitlementsFromDer(*der)).valueOr(nullptr);
    ASSERT_TRUE(isDictionary(back.get()));
    EXPECT_EQ(plist_dict_get_size(back.get()), 0u);
}

TEST(DerEntitlements, RoundTripsEveryKindOfEntitlementValue) {
    // Keys in sorted order, the order of DER dictionaries.
    const Plist entitlements = plistOf(
        "<plist><dict>"
        "<key>com.apple.developer.team-identifier</key><string>TEAM123456</string>"
        "<key>com.apple.security.app-sandbox</key><true/>"
        "<key>com.apple.security.get-task-allow</key><false/>"
        "<key>keychain-access-groups</key><array><string>one</string><string>two</string></array>"
        "<key>limit</key><integer>300</integer>"
        "<key>nested</key><dict><key>inner</key><true/></dict>"
        "</dict></plist>");
    const auto der = derFromEntitlements(entitlements.get());
    ASSERT_TRUE(der);
    const Plist back = std::move(entitlementsFromDer(*der)).valueOr(nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(plistToXml(back.get()), plistToXml(entitlements.get()));
}

TEST(DerEntitlements, HasNoPlaceForDataOrDates) {
    const Plist withData = plistOf("<plist><dict><key>blob</key><data>AAEC</data></dict></plist>");
    EXPECT_FALSE(derFromEntitlements(withData.get()));
    const Plist notDictionary = plistOf("<plist><array/></plist>");
    EXPECT_FALSE(derFromEntitlements(notDictionary.get()));
}

TEST(DerEntitlements, RefusesMalformedEncodings) {
    const std::vector<Bytes> malformed = {
        {},
        {0x70, 0x05, 0x02, 0x01, 0x02, 0xb0, 0x00},                          // version 2
        {0x70, 0x03, 0x02, 0x01, 0x01},                                      // no dictionary
        {0x70, 0x7f, 0x02, 0x01, 0x01, 0xb0, 0x00},                          // length past the end
        {0x70, 0x84, 0xff, 0xff, 0xff, 0xff, 0x02},                          // huge length
        {0x70, 0x09, 0x02, 0x01, 0x01, 0xb0, 0x04, 0x30, 0x02, 0x0c, 0x00},  // pair without a value
        {0x70, 0x80, 0x02, 0x01, 0x01, 0xb0, 0x00, 0x00, 0x00},              // indefinite length
        {0x7f, 0x81, 0x00},                                                  // high tag number
    };
    for (const auto& der : malformed) {
        EXPECT_FALSE(entitlementsFromDer(der)) << hexString(der);
    }
    // Arrays nested deeper than any entitlements are refused, not followed.
    Bytes value;
    appendDerElement(value, der::kBoolean, Bytes{0xff});
    for (int level = 0; level < 100; ++level) {
        Bytes outer;
        appendDerElement(outer, der::kSequence, value);
        value = outer;
    }
    Bytes pair;
    appendDerElement(pair, der::kUtf8String, viewOf("deep"));
    append(pair, value);
    Bytes pairs;
    appendDerElement(pairs, der::kSequence, pair);
    Bytes body;
    appendDerElement(body, der::kInteger, derInteger(1));
    appendDerElement(body, der::kDictionary, pairs);
    Bytes envelope;
    appendDerElement(envelope, der::kEntitlementsEnvelope, body);
    EXPECT_FALSE(entitlementsFromDer(envelope));
}

TEST(EntitlementsBlob, PayloadIsTheTextAsSigned) {
    const std::string xml = "<?xml version=\"1.0\"?>\n<plist><dict/></plist>\n";
    const Bytes blob = makeEntitlementsBlob(xml);
    const auto payload = entitlementsPayload(blob, blob::kEntitlements);
    ASSERT_TRUE(payload);
    EXPECT_EQ(textOf(*payload), xml);
    EXPECT_FALSE(entitlementsPayload(blob, blob::kDerEntitlements));
    Bytes lying = blob;
    writeBigEndian32(lying, 4, 0x7fffffff);
    EXPECT_FALSE(entitlementsPayload(lying, blob::kEntitlements));
}

TEST(ParsePlist, ReadsWhatTheScreenPassesWithinTheSizeLimit) {
    const auto nested = [](int depth) {
        return "<plist>" + repeated("<array>", depth) + repeated("</array>", depth) + "</plist>";
    };
    EXPECT_TRUE(parsePlist(viewOf(nested(512))));
    EXPECT_FALSE(parsePlist(viewOf(nested(513))));
    EXPECT_FALSE(parsePlist(viewOf(nested(100000))));
    EXPECT_FALSE(parsePlist(viewOf("<plist><dict><key>a</key></dict></plist>"))) << "a key without a value";

    const std::string small = "<plist><dict><key>a</key><true/></dict></plist>";
    EXPECT_TRUE(isDictionary(parsePlist(viewOf(small), small.size()).get()));
    EXPECT_FALSE(parsePlist(viewOf(small), small.size() - 1));

    const Plist parsed = plistOf(small);
    char* binary = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(parsed.get(), &binary, &length);
    const Bytes binaryList(reinterpret_cast<std::uint8_t*>(binary), reinterpret_cast<std::uint8_t*>(binary) + length);
    std::free(binary);
    EXPECT_TRUE(isDictionary(parsePlist(binaryList).get()));
}
