// Preferred languages with three-letter codes, and the code table itself
// checked against ICU's own ISO 639 data.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "Basalt/Foundation+Halvern/LanguageCodes.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/String.hpp"
#include "support/ScopedVariable.hpp"

using namespace basalt;
using testing_support::ScopedVariable;

namespace {

std::vector<std::string> texts(const ns::Ref<ns::Array>& list) {
    std::vector<std::string> out;
    for (const auto& member : *list) out.push_back(ns::utf8(ns::cast<ns::String>(member)));
    return out;
}

std::string ascii(std::u16string_view code) { return {code.begin(), code.end()}; }

}  // namespace

TEST(PreferredLanguages3Letter, ReplacesExactTwoLetterCodesAndKeepsEverythingElse) {
    struct Case {
        const char* language;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"de:en_US:fr", {"ger", "en-US", "fre"}},
        {"DE", {"DE"}},  // codes match case-sensitively
        {"zh:pt_BR:sr:hr:bh:xx:nl", {"chi", "pt-BR", "srp", "hrv", "bih", "xx", "dut"}},
    };
    for (const auto& c : cases) {
        const ScopedVariable language("LANGUAGE", c.language), all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr),
            lang("LANG", nullptr);
        EXPECT_EQ(texts(preferredLanguages3Letter()), c.expected) << c.language;
    }
    const ScopedVariable language("LANGUAGE", nullptr), all("LC_ALL", "it_IT.UTF-8");
    EXPECT_EQ(texts(preferredLanguages3Letter()), std::vector<std::string>{"it-IT"});
}

TEST(LanguageCodes, EveryISO639Code_BibliographicWhereThereAreTwo) {
    // ICU gives the terminology codes; these are the codes whose
    // bibliographic form differs, and "bh", which ICU no longer knows.
    const std::set<std::string> bibliographic = {"bh bih", "bo tib", "cs cze", "cy wel", "de ger", "el gre", "eu baq",
                                                 "fa per", "fr fre", "hy arm", "is ice", "ka geo", "mi mao", "mk mac",
                                                 "ms may", "my bur", "nl dut", "ro rum", "sk slo", "sq alb", "zh chi"};
    std::set<std::string> differing;
    ASSERT_EQ(languageCodes().size(), 184u);
    for (const auto& code : languageCodes()) {
        std::string two = ascii(code.twoLetter);
        const std::string three = ascii(code.threeLetter);
        EXPECT_EQ(threeLetterLanguageCode(code.twoLetter), code.threeLetter);
        const std::string terminology = uloc_getISO3Language(two.c_str());
        if (three != terminology) differing.insert(two.append(" ").append(three));
    }
    EXPECT_EQ(differing, bibliographic);
    EXPECT_EQ(threeLetterLanguageCode(u"de-AT"), u"");
    EXPECT_EQ(threeLetterLanguageCode(u"d"), u"");
    EXPECT_EQ(threeLetterLanguageCode(u"zz"), u"");
}
