// Byte data turned into text of an unknown encoding, into JSON values with
// their failure lines, and into a changeable copy.
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "basalt/IsolatedLog.hpp"
#include "platform/appkit/AppKitVersion.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;
using namespace basalt;

namespace {

Ref<Data> bytes(std::string_view text) { return Data::withString(text); }

std::u16string textOr(const Ref<String>& text) { return text ? text->units() : u"<absent>"; }

// The application-kit version for the length of a scope.
class ScopedAppKitVersion {
public:
    explicit ScopedAppKitVersion(double version) { NSAppKitVersionNumber = version; }
    ~ScopedAppKitVersion() { NSAppKitVersionNumber = kCurrentAppKitVersionNumber; }
    ScopedAppKitVersion(const ScopedAppKitVersion&) = delete;
    ScopedAppKitVersion& operator=(const ScopedAppKitVersion&) = delete;
};

constexpr std::string_view kShiftJIS =
    "\x82\xb1\x82\xea\x82\xcd\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7\x81\x42"
    "\x8d\xa1\x93\xfa\x82\xcd\x82\xc6\x82\xc4\x82\xe0\x97\xc7\x82\xa2\x93\x56\x8b\x43\x82\xc5\x82\xb7\x82\xcb\x81\x42";

}  // namespace

TEST(DataString, DecodesWithDetectionWhereThePlatformHasItAndByTheFallbacksElsewhere) {
    const struct {
        std::string_view bytes;
        std::u16string_view withDetection;
        std::u16string_view withoutDetection;
    } cases[] = {
        {"gr\xC3\xBC\xC3\x9F"
         "e",
         u"grüße", u"grüße"},
        {"\xE9", u"é", u"é"},
        {"", u"", u""},
        {"plain text", u"plain text", u"plain text"},
        // A byte-order mark makes UTF-16 of them, not ISO Latin 1 ("ÿþa\0").
        {std::string_view("\xFF\xFE"
                          "a\0",
                          4),
         u"a", u"a"},
        {std::string_view("\xFE\xFF\0a\0b", 6), u"ab", u"ab"},
        {kShiftJIS, u"これは日本語の文章です。今日はとても良い天気ですね。", u"\u0082\u00b1\u0082\u00ea"},
    };
    const IsolatedLog log;
    for (const auto& c : cases) {
        EXPECT_EQ(textOr(string(bytes(c.bytes))), c.withDetection);
        const ScopedAppKitVersion older(1342);
        const auto fallback = textOr(string(bytes(c.bytes)));
        // The Shift_JIS case only shows its beginning: ISO Latin 1 takes any byte.
        EXPECT_EQ(fallback.substr(0, c.withoutDetection.size()), c.withoutDetection);
    }
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(string(Ref<Data>()), nullptr);
}

TEST(DataJSON, ListsAndDictionariesReadAndEverythingElseIsLogged) {
    const IsolatedLog log;
    const auto list = JSONObject(bytes("[1,2]"));
    EXPECT_TRUE(isEqual(list, Array::withObjects({Number::numberWithInteger(1), Number::numberWithInteger(2)})));
    EXPECT_EQ(list->className(), "NSArray");
    const auto dictionary = JSONObject(bytes(R"({"a":{"b":[]}})"));
    ASSERT_TRUE(cast<Dictionary>(dictionary));
    EXPECT_EQ(cast<Dictionary>(dictionary)->objectForKey(u"a")->className(), "NSDictionary");
    EXPECT_TRUE(log.messages().empty());

    EXPECT_EQ(JSONObject(bytes("42")), nullptr);  // no fragments
    EXPECT_EQ(JSONObject(Data::data()), nullptr);
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(
        messages[0].starts_with("Error: JSON read fails! input <3432> dict (null) err Error "
                                "Domain=NSCocoaErrorDomain Code=3840"))
        << messages[0];
    EXPECT_TRUE(messages[1].starts_with("Error: JSON read fails! input <> dict (null) err Error Domain="))
        << messages[1];
    EXPECT_EQ(JSONObject(Ref<Data>()), nullptr);
    EXPECT_EQ(log.messages().size(), 2u);
}

TEST(DataJSON, KindChecksLogTheClassOfWhatWasRead) {
    const IsolatedLog log;
    EXPECT_TRUE(JSONArray(bytes("[true]")));
    EXPECT_TRUE(JSONDictionary(bytes(R"({"k":null})")));
    EXPECT_FALSE(JSONArray(bytes(R"({"k":1})")));
    EXPECT_FALSE(JSONDictionary(bytes("[1]")));
    EXPECT_FALSE(JSONDictionary(bytes("not JSON")));
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "Error: JSON read fails! input is class NSDictionary instead of array");
    EXPECT_EQ(messages[1], "Error: JSON read fails! input is class NSArray instead of dictionary");
    EXPECT_TRUE(messages[2].starts_with("Error: JSON read fails! input <6e6f7420 4a534f4e> dict (null) err "));
    EXPECT_EQ(messages[3], "Error: JSON read fails! input is class (null) instead of dictionary");
}

TEST(DataJSON, HostileInputAnswersAbsentWithALineOfBoundedLength) {
    const IsolatedLog log;
    const std::string cases[] = {
        std::string(100000, '['),
        "[" + std::string(8 << 20, '1') + "]",
        "[\"" + std::string(8 << 20, 'a') + "\xC3\x28\"]",
    };
    for (const auto& text : cases) {
        EXPECT_EQ(JSONObject(bytes(text)), nullptr);
        const auto messages = log.messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_LT(messages.back().size(), 4000u);
        EXPECT_NE(messages.back().find("... (" + std::to_string(text.size()) + " bytes) dict (null) err "),
                  std::string::npos);
    }
    const auto duplicate = cast<Dictionary>(JSONObject(bytes(R"({"k":1,"k":2})")));
    ASSERT_TRUE(duplicate);
    EXPECT_TRUE(isEqual(duplicate->objectForKey(u"k"), Number::numberWithInteger(2)));
}

TEST(DataCopies, AChangeableCopyIsIndependentOfItsReceiver) {
    const auto empty = Data::data();
    const auto copy = mutableObject(empty);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->length(), 0u);
    copy->appendBytes("x", 1);
    EXPECT_EQ(empty->length(), 0u);
    EXPECT_EQ(copy->className(), "NSMutableData");
    EXPECT_EQ(mutableObject(Ref<Data>()), nullptr);
}
