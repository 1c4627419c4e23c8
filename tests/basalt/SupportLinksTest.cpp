// The support mail and the maker's destinations, opened by a started library
// in a child process and compared with what the formats produce.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Basalt.hpp"
#include "Basalt/Basalt/BuildSettings.hpp"
#include "Basalt/Basalt/SystemFacts.hpp"
#include "basalt/LibraryScenario.hpp"
#include "basalt/MailLinks.hpp"
#include "platform/appkit/Event.hpp"
#include "platform/foundation/Base64.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/ProcessInfo.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/String.hpp"

using library_scenario::Runner;
using library_scenario::Settings;
using mail_links::cut;
using mail_links::decoded;

LIBRARY_SCENARIO(SupportMail) {
    if (std::getenv("PELLORAY_HOLD_OPTION")) ns::Event::setModifierFlags(ns::NSEventModifierFlagOption);
    basalt::hv->sendSupportRequestMail(ns::String::withUTF8(argument));
}

LIBRARY_SCENARIO(OpenChoice) { basalt::hv->openURL(static_cast<std::uint8_t>(std::stoi(argument))); }

namespace {

// SHA-1 of "abc", the test bundle's executable.
constexpr const char* kExecutableDigest = "a9993e364706816aba3e25717850c26c9cd0d89d";

const test_bundle::InfoEntries kPelloray = {
    {"CFBundleIdentifier", "com.example.pelloray"},
    {"CFBundleName", "Pelloray"},
    {"CFBundleShortVersionString", "2.1"},
    {"CFBundleVersion", "512"},
    {"CFBundleExecutable", "Pelloray"},
    {"FeedbackEmail", "help@example.com"},
};

test_bundle::InfoEntries with(test_bundle::InfoEntries entries, const std::string& key, const std::string& value) {
    entries.emplace_back(key, value);
    return entries;
}

// Nothing of the mail's own structure, and nothing a query may not hold,
// stands unescaped in a value.
bool isEncodedValue(const std::string& value) { return value.find_first_of("&=?#+ \n\"<>") == std::string::npos; }

std::string machineAndSystem() {
    return " Hardware: " + ns::utf8(basalt::_machineType()) +
           " Software: " + ns::utf8(ns::ProcessInfo::processInfo()->operatingSystemVersionString());
}

class SupportLinks : public ::testing::Test {
protected:
    void SetUp() override { testing_support::writeFile(runner_.bundle() / "Contents/MacOS/Pelloray", "abc"); }

    std::vector<std::string> open(int choice, const test_bundle::InfoEntries& info = kPelloray) {
        const auto outcome = runner_.run("OpenChoice", std::to_string(choice), {.info = info});
        EXPECT_EQ(outcome.status, 0);
        return outcome.opened;
    }
    std::string supportMail(const std::string& request, std::vector<std::string> variables = {}) {
        const auto outcome =
            runner_.run("SupportMail", request, {.info = kPelloray, .variables = std::move(variables)});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.opened.size(), 1u);
        return outcome.opened.empty() ? "" : outcome.opened[0];
    }

    Runner runner_;
};

TEST_F(SupportLinks, TheSupportMailCarriesTheFactsInItsSubjectAndBody) {
    const auto link = supportMail("It does not start.");
    EXPECT_TRUE(link.starts_with(std::string("mailto:help@example.com?subject=Pelloray%20v2.1%20(512)%20Support%20"
                                             "Request%20(License%20code:%20") +
                                 kExecutableDigest + ")&body="))
        << link;
    const auto parts = cut(link);
    EXPECT_EQ(parts.parameters, 2u);
    EXPECT_TRUE(isEncodedValue(parts.body)) << parts.body;
    // No crash reports and no Option key: the P.S. line ends with the
    // system's text, and the body with its line feed.
    EXPECT_EQ(decoded(parts.body), "It does not start.\n\n\n\nP.S:" + machineAndSystem() + "\n");
}

TEST_F(SupportLinks, TextsOfTheMailCannotAddRecipientsOrReplaceTheBody) {
    const std::string request = "Hi&cc=evil@example.com&body=replaced?x=1#top+more 100%";
    const auto parts = cut(supportMail(request));
    EXPECT_EQ(parts.parameters, 2u);
    EXPECT_EQ(parts.recipient, "help@example.com");
    EXPECT_TRUE(isEncodedValue(parts.body));
    EXPECT_TRUE(decoded(parts.body).starts_with(request + "\n\n\n\nP.S:"));
}

TEST_F(SupportLinks, CrashReportsAreCountedInTheBody) {
    for (const char* name : {"Pelloray_1.crash", "pelloray_2.crash", "PELLORAY_3.ips", "Other.crash"})
        testing_support::writeFile(runner_.home() / "Library/Logs/DiagnosticReports" / name, "");
    EXPECT_EQ(decoded(cut(supportMail("Help")).body), "Help\n\n\n\nP.S:" + machineAndSystem() + " Problems: 3\n");
}

TEST_F(SupportLinks, TheOptionKeyAttachesThePreferencesFile) {
    EXPECT_EQ(decoded(cut(supportMail("Help", {"PELLORAY_HOLD_OPTION=1"})).body),
              "Help\n\n\n\nP.S:" + machineAndSystem() + "\n(null)");  // no preferences file yet

    const auto plist = ns::PropertyListSerialization::dataWithPropertyList(
        ns::Dictionary::withEntries({{ns::String::withUTF8("verdict"), ns::String::withUTF8("green")}}),
        ns::PropertyListFormat::Binary, nullptr);
    testing_support::writeFile(runner_.home() / "Library/Preferences/com.example.pelloray.plist",
                               std::string(plist->view()));
    EXPECT_EQ(decoded(cut(supportMail("Help", {"PELLORAY_HOLD_OPTION=1"})).body),
              "Help\n\n\n\nP.S:" + machineAndSystem() + "\n" + ns::utf8(ns::base64EncodedString(*plist)));
}

TEST_F(SupportLinks, ChoiceOneIsTheSupportMailAndChoiceTwoTheBetaMail) {
    const auto support = open(1);
    ASSERT_EQ(support.size(), 1u);
    EXPECT_TRUE(decoded(cut(support[0]).body).starts_with("<Insert Support Request Here>\n\n\n\nP.S:"));

    EXPECT_EQ(open(2), std::vector<std::string>{"mailto:help@example.com?subject=Pelloray%20Beta%20Versions&body=Hello%"
                                                "0AI%20would%20like%20to%20test%20upcoming%20beta%20versions%20of%"
                                                "20Pelloray.%0ABye%0A"});
    // Without an address of its own the bundle's mails go to the maker's.
    test_bundle::InfoEntries anonymous = {{"CFBundleName", "Pelloray"}};
    EXPECT_TRUE(open(2, anonymous).at(0).starts_with(std::string("mailto:") + basalt::kDefaultFeedbackEmail + "?"));
}

TEST_F(SupportLinks, TheWebDestinations) {
    const std::string page = "https://example.com/pelloray%20pro/#top";
    const std::string store = "https://apps.example.com/app/id1?mt=12&ls=1";
    const auto entries = with(with(with(kPelloray, "VendorProductPage", page), "StoreProductPage", store),
                              "MacupdateProductPage", "https://downloads.example.com/p/a%2Bb");
    const std::string token = basalt::kStoreAffiliateToken;
    const struct {
        int choice;
        test_bundle::InfoEntries info;
        std::vector<std::string> opened;
    } cases[] = {
        // Entries that are URLs already open as they stand.
        {3, entries, {page}},
        {4, entries, {store}},
        {5, entries, {"macappstore://apps.example.com/app/id1?mt=12&ls=1&at=" + token}},
        {6, entries, {"https://downloads.example.com/p/a%2Bb"}},
        // The maker's page: the name in lower case up to a blank or "-".
        {3, {{"CFBundleName", "Super App-Pro"}}, {std::string(basalt::kProductPageBaseURL) + "super/"}},
        {3, {{"CFBundleName", "Pelloré-X"}}, {std::string(basalt::kProductPageBaseURL) + "pellor%C3%A9/"}},
        {4, kPelloray, {}},
        {5, kPelloray, {}},
        {6, kPelloray, {}},
        {0, entries, {}},
        {7, entries, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(open(c.choice, c.info), c.opened) << "choice " << c.choice;
}

}  // namespace
