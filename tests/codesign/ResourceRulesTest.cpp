// Resource rules: the heaviest matching rule decides, paths are matched as
// POSIX regexec matches them, and hostile rules from a seal cost bounded
// time and memory.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "platform/codesign/Plist.hpp"
#include "platform/codesign/ResourceRules.hpp"
#include "platform/codesign/ResourceSeal.hpp"

using namespace ns::codesign;

namespace {

// The rules of a seal holding only the one pattern, switched on.
ns::Result<ResourceRules> rulesOf(const std::string& pattern) {
    const Plist dictionary = parsePlist(viewOf("<plist><dict><key>" + pattern + "</key><true/></dict></plist>"));
    return ResourceRules::fromPlist(dictionary.get());
}

}  // namespace

TEST(ResourceRules, TheHeaviestMatchingRuleDecides) {
    const ResourceRules rules = ResourceRules::standardRules();
    struct Case {
        const char* path;
        bool sealed;
        bool optional;
        bool nested;
    };
    const Case cases[] = {
        {"Resources/Readme.txt", true, false, false},
        {"Resources/en.lproj/Localizable.strings", true, true, false},
        {"Resources/Base.lproj/Main.nib", true, false, false},
        {"Resources/en.lproj/locversion.plist", false, false, false},
        {"Resources/.DS_Store", false, false, false},
        {"Info.plist", false, false, false},
        {"PkgInfo", false, false, false},
        {"MacOS/helper", true, false, true},
        {"Frameworks/Kit.framework", true, false, true},
        {"Library/LoginItems/Agent.app", true, false, true},
        {"embedded.provisionprofile", true, false, false},
        {"Shared/notes.txt", true, false, false},
    };
    for (const auto& each : cases) {
        const ResourceRule* rule = rules.match(each.path);
        ASSERT_NE(rule, nullptr) << each.path;
        EXPECT_EQ(!rule->omit, each.sealed) << each.path;
        EXPECT_EQ(rule->optional, each.optional) << each.path;
        EXPECT_EQ(rule->nested, each.nested) << each.path;
    }
    const ResourceRules legacy = ResourceRules::legacyRules();
    EXPECT_EQ(legacy.match("MacOS/helper"), nullptr);  // outside the old seal altogether
    EXPECT_NE(legacy.match("Resources/Readme.txt"), nullptr);
}

TEST(ResourceRules, AnchorsAndDotsTreatALineFeedAsAnyCharacter) {
    // Without REG_NEWLINE, "^" and "$" are the ends of the whole path: a file
    // named "notes<LF>Info.plist" is not the Info.plist, and is sealed.
    const ResourceRules rules = ResourceRules::standardRules();
    struct Case {
        const char* path;
        bool sealed;
        bool nested;
    };
    const Case cases[] = {
        {"notes\nInfo.plist", true, true},  // a top-level file: "^[^/]+$" takes the line feed too
        {"Info.plist\nnotes", true, true},       {"Info.plist", false, false},
        {"a\nResources/x.lproj/y", true, false}, {"x.dSYM\n/y", true, false},
    };
    for (const auto& each : cases) {
        const ResourceRule* rule = rules.match(each.path);
        ASSERT_NE(rule, nullptr) << each.path;
        EXPECT_EQ(!rule->omit, each.sealed) << each.path;
        EXPECT_EQ(rule->nested, each.nested) << each.path;
        EXPECT_FALSE(rule->optional) << each.path;
    }
}

TEST(ResourceRules, PlainRulesMatchAsTheirExpressionsWould) {
    // Plain rules are compared as text: each must agree with the same rule
    // made into an expression by a group around its text.
    const char* plain[] = {"^Info\\.plist$", "^Resources/", "\\.strings$", "lproj", "^PkgInfo$", "^.*", "^a\\$$", "^$"};
    const char* paths[] = {"Info.plist", "InfoXplist",   "a/Info.plist", "Info.plist\n", "Resources/x", "x/Resources/",
                           "a.strings",  "a.strings/b",  "en.lproj/x",   "PkgInfo",      "PkgInfo2",    "a$",
                           "",           "\nInfo.plist", "Resources"};
    for (const std::string pattern : plain) {
        const bool start = pattern.front() == '^';
        const bool end = pattern.size() > 1 && pattern.back() == '$' && pattern[pattern.size() - 2] != '\\';
        const std::string body = pattern.substr(start ? 1 : 0, pattern.size() - (start ? 1 : 0) - (end ? 1 : 0));
        const std::string grouped = std::string(start ? "^" : "") + "(" + body + ")" + (end ? "$" : "");
        const auto asText = rulesOf(pattern);
        const auto asExpression = rulesOf(grouped);
        ASSERT_TRUE(asText && asExpression) << pattern;
        for (const std::string path : paths) {
            EXPECT_EQ(asText->match(path) != nullptr, asExpression->match(path) != nullptr) << pattern << " " << path;
        }
    }
}

TEST(ResourceRules, TheStandardRulesMatchAsTheirExpressionsWould) {
    // The standard rules are matched by code; each must agree with RE2 on
    // its expression made different by a group around it, over paths made of
    // the pieces the expressions are about.
    const char* pieces[] = {"",
                            "Resources/",
                            "Frameworks/",
                            "MacOS/",
                            "Library/",
                            "Library/Automator/",
                            "Plug-ins/",
                            "a",
                            "/",
                            ".dSYM",
                            ".DS_Store",
                            ".lproj/",
                            "en.lproj/",
                            "locversion.plist",
                            "locversionXplist",
                            "version.plist",
                            "versionXplist",
                            "x.dSYMy",
                            "\n",
                            "XPCServices"};
    std::vector<std::string> paths;
    for (const char* first : pieces) {
        for (const char* second : pieces) {
            for (const char* third : pieces) {
                paths.push_back(std::string(first) + second + third);
            }
        }
    }
    const char* standard[] = {
        ("^(Frameworks|SharedFrameworks|PlugIns|Plug-ins|XPCServices|Helpers|MacOS|Library/"
         "(Automator|Spotlight|LoginItems))/"),
        ".*\\.dSYM($|/)",
        "^(.*/)?\\.DS_Store$",
        "^Resources/.*\\.lproj/",
        "^Resources/.*\\.lproj/locversion.plist$",
        "^[^/]+$",
        "^version.plist$",
    };
    for (const std::string pattern : standard) {
        const auto asCode = rulesOf(pattern);
        const auto asExpression = rulesOf("(" + pattern + ")");
        ASSERT_TRUE(asCode && asExpression) << pattern;
        for (const auto& path : paths) {
            EXPECT_EQ(asCode->match(path) != nullptr, asExpression->match(path) != nullptr) << pattern << " " << path;
        }
    }
}

TEST(ResourceRules, HostilePatternsCostBoundedMemory) {
    const auto peakKilobytes = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    const long before = peakKilobytes();
    const std::string patterns[] = {
        "a" + std::string(60, '+'),  // once took all memory to compile
        "((a{255}){255}){255}",     "(x+x+)+y", "(a|aa)*(a|aa)*(a|aa)*b", std::string(1000, '('),
    };
    const std::string longPath(64 * 1024, 'a');
    for (const auto& pattern : patterns) {
        const auto rules = rulesOf(pattern);
        if (rules) {
            rules->match(longPath);  // linear in the path, whatever the pattern
            rules->match(std::string(30000, 'x'));
        }
    }
    EXPECT_LT(peakKilobytes() - before, 64 * 1024) << "kilobytes";
}

TEST(ResourceRules, ReadFromASealAndWrittenBack) {
    const Plist written = ResourceRules::standardRules().toPlist();
    const auto read = ResourceRules::fromPlist(written.get());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->match("Resources/en.lproj/x")->optional);
    EXPECT_EQ(plistToXml(read->toPlist().get()), plistToXml(written.get()));
}

TEST(ResourceRules, RefusesPatternsThatDoNotCompileOrAreTooMany) {
    EXPECT_FALSE(rulesOf("^(unclosed"));
    EXPECT_FALSE(rulesOf(std::string(5000, 'a')));
    std::string many = "<plist><dict>";
    for (int index = 0; index < 300; ++index) {
        many += "<key>^r" + std::to_string(index) + "$</key><true/>";
    }
    const Plist tooMany = parsePlist(viewOf(many + "</dict></plist>"));
    EXPECT_FALSE(ResourceRules::fromPlist(tooMany.get()));
    // A back-reference could make matching take exponential time; intervals too large to compile within the bound.
    EXPECT_FALSE(rulesOf("^(a*)*\\1$"));
    EXPECT_FALSE(rulesOf("((a{255}){255}){255}"));
    const auto interval = rulesOf("^a{2,3}$");
    ASSERT_TRUE(interval);
    EXPECT_NE(interval->match("aaa"), nullptr);
    EXPECT_EQ(interval->match("aaaa"), nullptr);
    EXPECT_TRUE(rulesOf("^a\\.1$"));
    const Plist switchedOff = parsePlist(viewOf("<plist><dict><key>^a</key><false/></dict></plist>"));
    const auto rules = ResourceRules::fromPlist(switchedOff.get());
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->match("a"), nullptr);
}

TEST(ResourceSeal, PrefersTheNewerSeal) {
    const std::string both =
        "<plist><dict>"
        "<key>files</key><dict><key>Resources/a</key><data>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</data></dict>"
        "<key>files2</key><dict>"
        "<key>Resources/a</key><dict><key>hash2</key><data>AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=</data></dict>"
        "<key>Resources/link</key><dict><key>symlink</key><string>a</string></dict>"
        "<key>Frameworks/K.framework</key><dict><key>cdhash</key><data>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</data>"
        "<key>requirement</key><string>cdhash H\"00\"</string></dict>"
        "</dict>"
        "<key>rules</key><dict><key>^Resources/</key><true/></dict>"
        "<key>rules2</key><dict><key>^.*</key><true/></dict>"
        "</dict></plist>";
    const auto seal = readResourceSeal(viewOf(both));
    ASSERT_TRUE(seal);
    EXPECT_FALSE(seal->legacy);
    ASSERT_EQ(seal->resources.size(), 3u);
    EXPECT_EQ(seal->resources.at("Resources/a").sha256.size(), 32u);
    EXPECT_EQ(seal->resources.at("Resources/link").kind, SealedResource::Kind::SymbolicLink);
    EXPECT_EQ(seal->resources.at("Frameworks/K.framework").kind, SealedResource::Kind::NestedCode);

    const std::string legacyOnly =
        "<plist><dict><key>files</key><dict><key>Resources/a</key><dict><key>hash</key>"
        "<data>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</data><key>optional</key><true/></dict></dict>"
        "<key>rules</key><dict><key>^Resources/</key><true/></dict></dict></plist>";
    const auto legacy = readResourceSeal(viewOf(legacyOnly));
    ASSERT_TRUE(legacy);
    EXPECT_TRUE(legacy->legacy);
    EXPECT_TRUE(legacy->resources.at("Resources/a").optional);

    EXPECT_FALSE(readResourceSeal(viewOf("<plist><dict><key>files2</key><dict/></dict></plist>")));  // no rules2
    EXPECT_FALSE(
        readResourceSeal(viewOf("<plist><dict><key>files2</key><dict><key>x</key><string>?</string></dict><key>rules2</"
                                "key><dict/></dict></plist>")));
    EXPECT_FALSE(readResourceSeal(viewOf("not a property list")));
}

TEST(ResourceSeal, StringsWithNulBytesAreRefused) {
    // No property list holds U+0000 in a text; such a seal seals nothing.
    const std::string nul(1, '\0');
    const std::string seal =
        "<plist><dict><key>files2</key><dict><key>Resources/link</key><dict><key>symlink</key>"
        "<string>a" +
        nul +
        "b</string></dict></dict>"
        "<key>rules2</key><dict><key>^.*</key><true/></dict></dict></plist>";
    EXPECT_FALSE(readResourceSeal(viewOf(seal)));
}
