// Entitlements in DER form and the guard on outside property lists.
#include <gtest/gtest.h>

#include "platform/codesign/Der.hpp"
#include "platform/codesign/Entitlements.hpp"
#include "platform/codesign/Plist.hpp"
#include "platform/codesign/PropertyListGuard.hpp"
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

TEST(PropertyListGuard, BoundsNestingOfXmlLists) {
    const PropertyListLimits limits;
    const std::string shallow = "<plist>" + repeated("<array>", 10) + repeated("</array>", 10) + "</plist>";
    EXPECT_TRUE(withinPropertyListLimits(viewOf(shallow), limits));
    const std::string deep = "<plist>" + repeated("<array>", 100000) + repeated("</array>", 100000) + "</plist>";
    EXPECT_FALSE(withinPropertyListLimits(viewOf(deep), limits));
    EXPECT_FALSE(parsePlist(viewOf(deep)));
    // Closing tags hidden in a comment do not lower the count.
    const std::string hidden = "<plist>" + repeated("<dict><!-- </dict> -->", 100) + "</plist>";
    EXPECT_FALSE(withinPropertyListLimits(viewOf(hidden), limits));
    const std::string selfClosing = "<plist><array>" + repeated("<array/>", 1000) + "</array></plist>";
    EXPECT_TRUE(withinPropertyListLimits(viewOf(selfClosing), limits));
}

TEST(PropertyListGuard, BoundsSharedAndDeepBinaryLists) {
    // A binary list whose every array holds the next one twice: sixty levels
    // of sharing would have a naive reader build 2^60 nodes.
    const int levels = 60;
    Bytes list(viewOf("bplist00").begin(), viewOf("bplist00").end());
    std::vector<std::uint64_t> offsets;
    for (int level = 0; level < levels; ++level) {
        offsets.push_back(list.size());
        if (level + 1 < levels) {
            list.insert(list.end(), {0xa2, static_cast<std::uint8_t>(level + 1), static_cast<std::uint8_t>(level + 1)});
        } else {
            list.push_back(0x09);  // true
        }
    }
    const std::uint64_t table = list.size();
    for (const auto offset : offsets) {
        list.push_back(static_cast<std::uint8_t>(offset));
    }
    Bytes trailer(6, 0);
    trailer.push_back(1);  // offset size
    trailer.push_back(1);  // reference size
    appendBigEndian64(trailer, static_cast<std::uint64_t>(levels));
    appendBigEndian64(trailer, 0);
    appendBigEndian64(trailer, table);
    append(list, trailer);
    EXPECT_FALSE(withinPropertyListLimits(list, PropertyListLimits{}));
    EXPECT_FALSE(parsePlist(list));

    PropertyListLimits shallowOnly;
    shallowOnly.maximumDepth = 10;
    EXPECT_FALSE(withinPropertyListLimits(list, shallowOnly));

    const std::string xml = "<plist><dict><key>a</key><true/></dict></plist>";
    const Plist parsed = parsePlist(viewOf(xml));
    char* binary = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(parsed.get(), &binary, &length);
    const Bytes binaryList(reinterpret_cast<std::uint8_t*>(binary), reinterpret_cast<std::uint8_t*>(binary) + length);
    std::free(binary);
    EXPECT_TRUE(withinPropertyListLimits(binaryList, PropertyListLimits{}));
    EXPECT_TRUE(isDictionary(parsePlist(binaryList).get()));
}
