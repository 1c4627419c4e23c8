// Predicates: parsing formats with their arguments, evaluating them against
// dictionaries and strings, the errors they raise, the text they print and
// when two are equal.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/Predicate.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;

namespace {

struct Case {
    const char16_t* format;
    std::vector<FormatArgument> arguments;
    Ref<Object> object;
    bool expected;
};

bool evaluate(const char16_t* format, std::span<const FormatArgument> arguments, const Ref<Object>& object) {
    return Predicate::predicateWithFormat(format, arguments)->evaluateWithObject(object);
}

void expectCases(std::span<const Case> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(String::withUnits(c.format)));
        try {
            EXPECT_EQ(evaluate(c.format, c.arguments, c.object), c.expected);
        } catch (const Exception& error) {
            ADD_FAILURE() << "raised " << error.what();
        }
    }
}

Ref<Number> integer(std::int64_t value) { return Number::numberWithInteger(value); }

Ref<Date> bornDate() { return Date::withTimeIntervalSince1970(315532800); }  // 1980-01-01

// The record most cases are evaluated against.
Ref<Dictionary> person() {
    return Dictionary::withEntries({
        {u"name"_s, u"Zoë Smith"_s},
        {u"email"_s, u"zoe@example.com"_s},
        {u"age"_s, integer(42)},
        {u"height"_s, Number::numberWithDouble(1.8)},
        {u"flag"_s, Number::numberWithBool(true)},
        {u"born"_s, bornDate()},
        {u"nothing"_s, Null::null()},
        {u"tags"_s, Array::withObjects({u"admin"_s, u"Dev"_s})},
        {u"owner"_s, Dictionary::withEntries({{u"name"_s, u"Ann"_s}})},
        {u"children"_s, Array::withObjects({Dictionary::withEntries({{u"age"_s, integer(7)}}),
                                            Dictionary::withEntries({{u"age"_s, integer(12)}})})},
    });
}

// The reason of the NSInvalidArgumentException that making the predicate
// raises, or "" when it raises none.
std::string parseFailure(const char16_t* format, std::span<const FormatArgument> arguments = {}) {
    try {
        Predicate::predicateWithFormat(format, arguments);
    } catch (const Exception& error) {
        EXPECT_EQ(error.name()->view(), NSInvalidArgumentException);
        return utf8(error.reason());
    }
    return "";
}

// The name of the exception that evaluating raises, or "" when none.
std::string evaluationFailure(const char16_t* format, const Ref<Object>& object, std::string* reason = nullptr) {
    const auto predicate = Predicate::predicateWithFormat(format);
    try {
        predicate->evaluateWithObject(object);
    } catch (const Exception& error) {
        if (reason) *reason = utf8(error.reason());
        return utf8(error.name());
    }
    return "";
}

}  // namespace

TEST(PredicateEvaluation, ComparisonsOfNumbersTextsDatesAndNil) {
    const auto p = person();
    const auto later = Date::withTimeIntervalSince1970(315532801);
    const auto same = Date::withTimeIntervalSince1970(315532800);
    const Case cases[] = {
        {u"age == 42", {}, p, true},
        {u"age = 42", {}, p, true},
        {u"age == 42.0", {}, p, true},
        {u"age != 41", {}, p, true},
        {u"age <> 42", {}, p, false},
        {u"age < 43", {}, p, true},
        {u"age <= 42", {}, p, true},
        {u"age =< 41", {}, p, false},
        {u"age > 41", {}, p, true},
        {u"age >= 42", {}, p, true},
        {u"age => 43", {}, p, false},
        {u"age > -1", {}, p, true},
        {u"age < 4.2e1", {}, p, false},
        {u"age == 0x2A", {}, p, true},
        {u"height > 1.75 AND height < 1.85", {}, p, true},
        {u"name == \"Zoë Smith\"", {}, p, true},
        {u"name == 'Zoë Smith'", {}, p, true},
        {u"name == 'zoë smith'", {}, p, false},
        {u"name < 'Zz'", {}, p, true},
        {u"name > 'a'", {}, p, false},  // code units: "Z" orders before "a"
        {u"name >[c] 'a'", {}, p, true},
        {u"name > 5", {}, p, false},  // no order between a text and a number
        {u"name < 5", {}, p, false},
        {u"age < '50'", {}, p, false},
        {u"age == '42'", {}, p, false},
        {u"born < %@", {later}, p, true},
        {u"born == %@", {same}, p, true},
        {u"born > %@", {same}, p, false},
        {u"nothing == nil", {}, p, true},  // the null object
        {u"missing == nil", {}, p, true},  // an absent value
        {u"missing == NULL", {}, p, true},
        {u"nil == missing", {}, p, true},
        {u"name == nil", {}, p, false},
        {u"name != nil", {}, p, true},
        {u"missing != nil", {}, p, false},
        {u"missing < 5", {}, p, false},
        {u"missing >= nil", {}, p, false},
        {u"flag == YES", {}, p, true},
        {u"flag == TRUE", {}, p, true},
        {u"flag == 1", {}, p, true},
        {u"flag == NO", {}, p, false},
        {u"flag == false", {}, p, false},
    };
    expectCases(cases);
}

TEST(PredicateEvaluation, TextOperatorsAndTheirOptions) {
    const auto p = person();
    const auto digits = u"\\d+"_s;  // arguments refer to their objects, which must outlive the table
    const Case cases[] = {
        {u"name BEGINSWITH 'Zo'", {}, p, true},
        {u"name BEGINSWITH 'zo'", {}, p, false},
        {u"name BEGINSWITH[c] 'zo'", {}, p, true},
        {u"name ENDSWITH 'Smith'", {}, p, true},
        {u"name ENDSWITH[c] 'SMITH'", {}, p, true},
        {u"name CONTAINS 'ë S'", {}, p, true},
        {u"name CONTAINS 'e S'", {}, p, false},
        {u"name CONTAINS[d] 'e S'", {}, p, true},
        {u"name CONTAINS[cd] 'E s'", {}, p, true},
        {u"name CONTAINS[c] 'E s'", {}, p, false},
        {u"name CONTAINS ''", {}, p, false},  // an empty text is never found, as in the platform's searches
        {u"name BEGINSWITH ''", {}, p, false},
        {u"age BEGINSWITH '4'", {}, p, false},  // not a text
        {u"name ==[c] 'ZOË SMITH'", {}, p, true},
        {u"name ==[d] 'Zoe Smith'", {}, p, true},
        {u"name ==[cd] 'zoe smith'", {}, p, true},
        {u"name ==[dc] 'ZOE SMITH'", {}, p, true},
        {u"name ==[c] 'zoe smith'", {}, p, false},
        {u"name LIKE 'Z*h'", {}, p, true},
        {u"name LIKE 'Z?ë*'", {}, p, true},
        {u"name LIKE 'Zo'", {}, p, false},  // the whole text
        {u"name LIKE '*'", {}, p, true},
        {u"name LIKE[c] 'zoË*'", {}, p, true},
        {u"name LIKE[cd] 'zoe*'", {}, p, true},
        {u"email LIKE '*@*.com'", {}, p, true},
        {u"email LIKE '*@*.org'", {}, p, false},
        {u"SELF LIKE 'a\\\\*b'", {}, u"a*b"_s, true},  // an escaped star is literal
        {u"SELF LIKE 'a\\\\*b'", {}, u"axb"_s, false},
        {u"SELF LIKE '*a*b*c'", {}, u"xaXbYbc"_s, true},
        {u"SELF LIKE '?'", {}, u"😀"_s, true},  // one character, two code units
        {u"SELF LIKE \"??\"", {}, u"😀"_s, false},
        {u"email MATCHES '[a-z]+@example\\\\.com'", {}, p, true},
        {u"email MATCHES 'zoe'", {}, p, false},  // the whole text
        {u"name MATCHES[c] 'zoë.*'", {}, p, true},
        {u"name MATCHES 'zoë.*'", {}, p, false},
        {u"name MATCHES[d] 'Zoe.*'", {}, p, true},
        {u"SELF MATCHES '\\\\d+'", {}, u"123"_s, true},
        {u"SELF MATCHES %@", {digits}, u"12a"_s, false},
        {u"age MATCHES '42'", {}, p, false},               // not a text
        {u"SELF ==[c] 'STRASSE'", {}, u"Straße"_s, true},  // full case folding
        {u"SELF ==[d] 'resume'", {}, u"résumé"_s, true},
        {u"SELF ==[d] 'résumé'", {}, u"re\u0301sume\u0301"_s, true},  // decomposed and precomposed
        {u"SELF == 'résumé'", {}, u"re\u0301sume\u0301"_s, false},    // without options: code units
        {u"SELF ==[cd] 'ecole'", {}, u"ÉCOLE"_s, true},
        {u"SELF BEGINSWITH[cd] 'A'", {}, u"ångström"_s, true},
    };
    expectCases(cases);
}

TEST(PredicateEvaluation, CollectionsMembershipAndAggregates) {
    const auto p = person();
    const auto ages = Array::withObjects({integer(41), integer(42)});
    const auto ageSet = Set::withObjects({integer(42)});
    const auto bounds = Array::withObjects({integer(40), integer(50)});
    const Case cases[] = {
        {u"'admin' IN tags", {}, p, true},
        {u"'Admin' IN tags", {}, p, false},
        {u"'ADMIN' IN[c] tags", {}, p, true},
        {u"age IN {41, 42}", {}, p, true},
        {u"age IN {1, 2}", {}, p, false},
        {u"age IN {}", {}, p, false},
        {u"age IN %@", {ages}, p, true},
        {u"age IN %@", {ageSet}, p, true},
        {u"'Smith' IN name", {}, p, true},  // a text on the right: part of it
        {u"'smith' IN[c] name", {}, p, true},
        {u"age IN name", {}, p, false},
        {u"age IN 42", {}, p, false},
        {u"age IN missing", {}, p, false},
        {u"missing IN {nil}", {}, p, true},
        {u"tags CONTAINS 'Dev'", {}, p, true},
        {u"tags CONTAINS 'dev'", {}, p, false},
        {u"tags CONTAINS[c] 'dev'", {}, p, true},
        {u"age BETWEEN {40, 50}", {}, p, true},
        {u"age BETWEEN {42, 42}", {}, p, true},
        {u"age BETWEEN {43, 50}", {}, p, false},
        {u"age BETWEEN %@", {bounds}, p, true},
        {u"name BETWEEN {'A', 'a'}", {}, p, true},
        {u"ANY tags BEGINSWITH 'a'", {}, p, true},
        {u"SOME tags == 'Dev'", {}, p, true},
        {u"ALL tags BEGINSWITH 'a'", {}, p, false},
        {u"ALL tags.length > 2", {}, p, true},
        {u"NONE tags == 'root'", {}, p, true},
        {u"NONE tags == 'Dev'", {}, p, false},
        {u"ANY children.age > 10", {}, p, true},
        {u"ALL children.age > 10", {}, p, false},
        {u"ANY children.age BETWEEN {1, 8}", {}, p, true},
        {u"ANY missing == 1", {}, p, false},
        {u"ALL missing == 1", {}, p, true},  // nothing breaks it
        {u"tags.@count == 2", {}, p, true},
        {u"children.@sum.age == 19", {}, p, true},
        {u"{1, 2} == {1, 2}", {}, p, true},
        {u"tags == {'admin', 'Dev'}", {}, p, true},
    };
    expectCases(cases);
}

TEST(PredicateEvaluation, KeyPathsAndSelf) {
    const auto p = person();
    const Case cases[] = {
        {u"owner.name == 'Ann'", {}, p, true},
        {u"owner.missing == nil", {}, p, true},
        {u"missing.name == nil", {}, p, true},  // an absent step gives absent
        {u"SELF.age == 42", {}, p, true},
        {u"self.owner.name == 'Ann'", {}, p, true},
        {u"name.length == 9", {}, p, true},
        {u"SELF == 'abc'", {}, u"abc"_s, true},
        {u"SELF == 'abc'", {}, u"abd"_s, false},
        {u"length == 3", {}, u"abc"_s, true},
        {u"SELF == nil", {}, nullptr, true},
        {u"SELF.length > 2", {}, u"abc"_s, true},
        {u"#IN == 1", {}, Dictionary::withEntries({{u"IN"_s, integer(1)}}), true},  // a key named like a keyword
    };
    expectCases(cases);
}

TEST(PredicateEvaluation, CompoundsPrecedenceAndKeywordCase) {
    const auto p = person();
    const Case cases[] = {
        {u"age > 40 AND name BEGINSWITH 'Z'", {}, p, true},
        {u"age > 50 AND name BEGINSWITH 'Z'", {}, p, false},
        {u"age > 50 OR name BEGINSWITH 'Z'", {}, p, true},
        {u"age > 50 OR age < 10", {}, p, false},
        {u"NOT age > 50", {}, p, true},
        {u"!(age > 40)", {}, p, false},
        {u"! age > 40", {}, p, false},
        {u"age > 40 && age < 50", {}, p, true},
        {u"age > 50 || age == 42", {}, p, true},
        {u"age > 40 and not (age > 50)", {}, p, true},
        {u"age > 40 aNd name beginswith[c] 'z'", {}, p, true},
        {u"age == 1 OR age == 42 AND name == 'x'", {}, p, false},  // AND binds tighter than OR
        {u"(age == 1 OR age == 42) AND name BEGINSWITH 'Z'", {}, p, true},
        {u"age == 42 OR age == 1 AND name == 'x'", {}, p, true},
        {u"NOT age == 1 AND age == 42", {}, p, true},  // NOT binds tighter than AND
        {u"NOT (age == 42 AND name == 'x')", {}, p, true},
        {u"NOT NOT age == 42", {}, p, true},
        {u"((((age == 42))))", {}, p, true},
        {u"TRUEPREDICATE", {}, p, true},
        {u"FALSEPREDICATE", {}, p, false},
        {u"truepredicate OR FALSEPREDICATE", {}, p, true},
        {u"  age\t==\n42  ", {}, p, true},
    };
    expectCases(cases);
}

TEST(PredicateEvaluation, PlaceholdersTakeTheArgumentsInOrder) {
    const auto p = person();
    const auto name = u"Zoë Smith"_s;
    const auto nameKey = u"name"_s;
    const auto ownerNameKey = u"owner.name"_s;
    const auto ownerKey = u"owner"_s;
    const auto ann = u"Ann"_s;
    const auto quoted = u"%@"_s;
    const auto changeable = MutableString::withString(u"Ann");
    const Case cases[] = {
        {u"name == %@", {name}, p, true},
        {u"name == %@", {ann}, p, false},
        {u"%K == %@", {nameKey, name}, p, true},
        {u"%K == 'Ann'", {ownerNameKey}, p, true},  // a key path, not one key
        {u"%K.name == %@", {ownerKey, ann}, p, true},
        {u"%K == %@ AND age == %d", {nameKey, name, 42}, p, true},
        {u"age == %d", {42}, p, true},
        {u"age == %i", {42}, p, true},
        {u"age == %ld", {42L}, p, true},
        {u"age == %lld", {42LL}, p, true},
        {u"age == %u", {42U}, p, true},
        {u"age > -%d", {50}, p, true},
        {u"age < %d", {-5}, p, false},
        {u"height > %f", {1.5}, p, true},
        {u"height < %f", {1.5F}, p, false},
        {u"name == %s", {"Zoë Smith"}, p, true},
        {u"name == %@", {nullptr}, p, false},  // absent is nil
        {u"missing == %@", {nullptr}, p, true},
        {u"nothing == %@", {nullptr}, p, true},
        {u"owner.name == %@", {changeable}, p, true},
        {u"name == '%@'", {}, p, false},  // in quotes: a text, not a placeholder
        {u"SELF == '%@'", {}, quoted, true},
        {u"SELF == \"%K %d\"", {}, u"%K %d"_s, true},
    };
    expectCases(cases);
}

TEST(PredicateEvaluation, ConstantArgumentsAreCopiedWhenTheyCanChange) {
    const auto changeable = MutableString::withString(u"Ann");
    const auto predicate = Predicate::predicateWithFormat(u"owner.name == %@", changeable);
    changeable->appendString(u"e");
    EXPECT_TRUE(predicate->evaluateWithObject(person()));
}

TEST(PredicateEvaluation, UndefinedKeysRaiseAsThePlatformDoes) {
    EXPECT_EQ(evaluationFailure(u"age > 1", integer(5)), "NSUndefinedKeyException");
    EXPECT_EQ(evaluationFailure(u"name.first == 'Z'", person()), "NSUndefinedKeyException");
    EXPECT_EQ(evaluationFailure(u"SELF.size == 3", u"abc"_s), "NSUndefinedKeyException");
    // A dictionary has every key; a missing one is absent, not undefined.
    EXPECT_EQ(evaluationFailure(u"size == 3", person()), "");
}

// The pattern is compiled once, when the predicate is made, but a broken one
// raises only when the predicate is evaluated, as on the platform: the
// predicate itself is well formed.
TEST(PredicateEvaluation, InvalidRegularExpressionsRaiseWhenEvaluated) {
    std::string reason;
    EXPECT_EQ(evaluationFailure(u"SELF MATCHES '[a'", u"abc"_s, &reason), "NSInvalidArgumentException");
    EXPECT_EQ(reason,
              "Can't do regex matching, reason: Can't open pattern U_REGEX_MISSING_CLOSE_BRACKET (string abc, "
              "pattern [a)");
    const auto fromData = Dictionary::withEntries({{u"text"_s, u"abc"_s}, {u"pattern"_s, u"(a"_s}});
    EXPECT_EQ(evaluationFailure(u"text MATCHES pattern", fromData), "NSInvalidArgumentException");
}

TEST(PredicateEvaluation, RunawayRegularExpressionsRaiseInsteadOfHanging) {
    const auto text = String::withUnits(std::u16string(64, u'a') + u"!");
    std::string reason;
    EXPECT_EQ(evaluationFailure(u"SELF MATCHES '(a|aa)+$'", text, &reason), "NSInvalidArgumentException");
    EXPECT_NE(reason.find("U_REGEX_TIME_OUT"), std::string::npos) << reason;
}

TEST(PredicateEvaluation, WildcardsStayLinearOnHostilePatterns) {
    const auto text = String::withUnits(std::u16string(20000, u'a'));
    EXPECT_FALSE(evaluate(u"SELF LIKE '*a*a*a*a*a*a*a*a*b'", {}, text));
    EXPECT_TRUE(evaluate(u"SELF LIKE '*a*a*a*a*a*a*a*a'", {}, text));
}

TEST(PredicateEvaluation, QuantifiersAndBetweenNeedTheRightKindOfValue) {
    const auto p = person();
    std::string reason;
    EXPECT_EQ(evaluationFailure(u"ANY name == 'x'", p, &reason), "NSInvalidArgumentException");
    EXPECT_NE(reason.find("must be either a list or a set"), std::string::npos) << reason;
    EXPECT_EQ(evaluationFailure(u"ALL age > 1", p), "NSInvalidArgumentException");
    EXPECT_EQ(evaluationFailure(u"age BETWEEN {1}", p, &reason), "NSInvalidArgumentException");
    EXPECT_NE(reason.find("BETWEEN needs a list of two bounds"), std::string::npos) << reason;
    EXPECT_EQ(evaluationFailure(u"age BETWEEN 5", p), "NSInvalidArgumentException");
}

TEST(PredicateEvaluation, OnePredicateServesManyThreads) {
    const auto predicate = Predicate::predicateWithFormat(u"name MATCHES[c] 'z.*h' AND ANY tags LIKE[cd] 'DÉV'");
    const auto p = person();
    std::vector<std::thread> threads;
    std::vector<int> matches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) matches[static_cast<std::size_t>(t)] += predicate->evaluateWithObject(p);
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(matches, std::vector<int>(4, 500));
}

TEST(PredicateParsing, MalformedFormatsRaiseWithWhatAndWhere) {
    const auto text = u"a"_s;
    const auto number = integer(1);
    struct Failure {
        const char16_t* format;
        std::vector<FormatArgument> arguments;
        const char* detail;
    };
    const Failure failures[] = {
        {u"", {}, "(expected an expression at the end)"},
        {u"(age > 1", {}, "(expected \")\" at the end)"},
        {u"((age > 1)", {}, "(expected \")\" at the end)"},
        {u"age > 1)", {}, "(unbalanced \")\" at offset 7)"},
        {u"()", {}, "(expected an expression at offset 1)"},
        {u"age >", {}, "(expected an expression at the end)"},
        {u"age > 1 AND", {}, "(expected an expression at the end)"},
        {u"AND age > 1", {}, "(expected an expression at offset 0)"},
        {u"NOT", {}, "(expected an expression at the end)"},
        {u"age FOO 1", {}, "(unknown operator at offset 4)"},
        {u"age 1", {}, "(expected an operator at offset 4)"},
        {u"age", {}, "(expected an operator at the end)"},
        {u"age === 1", {}, "(expected an expression at offset 6)"},
        {u"age == 1 name == 2", {}, "(expected AND, OR or the end of the format at offset 9)"},
        {u"age & 1", {}, "(unexpected character at offset 4)"},
        {u"age == 1 +", {}, "(unexpected character at offset 9)"},
        {u"name == \"abc", {}, "(unterminated string at offset 8)"},
        {u"name == 'abc\\", {}, "(unterminated string at offset 8)"},
        {u"name == '\\u12'", {}, "(malformed \\u escape, four hexadecimal digits expected at offset 9)"},
        {u"age == 12abc", {}, "(malformed number at offset 7)"},
        {u"age == 1e", {}, "(malformed number at offset 7)"},
        {u"age == 0x", {}, "(malformed number at offset 7)"},
        {u"age == 1e999", {}, "(number out of range at offset 7)"},
        {u"age == -name", {}, "(expected a number after \"-\" at offset 8)"},
        {u"name ==[x] 'a'", {}, "(unknown comparison option at offset 8)"},
        {u"name ==[c 'a'", {}, "(expected \"]\" at offset 10)"},
        {u"age IN {1, 2", {}, "(expected \",\" or \"}\" at the end)"},
        {u"age == $limit", {}, "(variables are not supported at offset 7)"},
        {u"age == %y", {}, "(unsupported placeholder at offset 7)"},
        {u"age == %l@", {}, "(unsupported placeholder at offset 7)"},
        {u"age == %@", {}, "(too few arguments: placeholder 1 but 0 arguments given at offset 7)"},
        {u"%K == %@", {text}, "(too few arguments: placeholder 2 but 1 argument given at offset 6)"},
        {u"age == %@", {number, number}, "(2 arguments given but the format uses only 1)"},
        {u"age == 1", {number}, "(1 argument given but the format uses only 0)"},
        {u"age == %d", {text}, "(argument 1 is not an integer for %d at offset 7)"},
        {u"age == %@", {5}, "(argument 1 is not an object for %@ at offset 7)"},
        {u"%K == 1", {number}, "(argument 1 is not a key path string for %K at offset 0)"},
        {u"%K == 1", {nullptr}, "(argument 1 is not a key path string for %K at offset 0)"},
        {u"height > %f", {1}, "(argument 1 is not a floating-point number for %f at offset 9)"},
        {u"age == CAST(1, 'NSString')", {}, "(CAST supports only \"NSDate\" at offset 7)"},
        {u"# == 1", {}, "(expected a key after \"#\" at offset 1)"},
        {u"owner. == 1", {}, "(expected a key at offset 7)"},
    };
    for (const auto& f : failures) {
        const std::string format = utf8(String::withUnits(f.format));
        SCOPED_TRACE(format);
        EXPECT_EQ(parseFailure(f.format, f.arguments),
                  "Unable to parse the format string \"" + format + "\" " + f.detail);
    }
}

TEST(PredicateParsing, NestingIsLimitedSoHostileFormatsCannotExhaustTheStack) {
    auto nested = [](int depth, std::u16string_view open, std::u16string_view close) {
        std::u16string format;
        for (int i = 0; i < depth; ++i) format.append(open);
        format.append(u"age == 42");
        for (int i = 0; i < depth; ++i) format.append(close);
        return format;
    };
    const auto p = person();
    EXPECT_TRUE(evaluate(nested(256, u"(", u")").c_str(), {}, p));
    EXPECT_TRUE(evaluate(nested(256, u"NOT ", u"").c_str(), {}, p));
    for (const auto& hostile : {nested(257, u"(", u")"), nested(100000, u"(", u""), nested(100000, u"!", u""),
                                nested(129, u"NOT (", u")") + u"OR age == 1"}) {
        const auto reason = parseFailure(hostile.c_str());
        EXPECT_NE(reason.find("(nesting deeper than 256 levels at offset"), std::string::npos) << reason.substr(0, 80);
    }
    std::u16string braces = u"age IN ";
    for (int i = 0; i < 100000; ++i) braces.append(u"{");
    EXPECT_NE(parseFailure(braces.c_str()).find("nesting deeper than 256 levels"), std::string::npos);
}

TEST(PredicateParsing, LongChainsStayFlat) {
    std::u16string conjunction = u"age == 42";
    for (int i = 0; i < 100000; ++i) conjunction.append(u" AND age == 42");
    EXPECT_TRUE(evaluate(conjunction.c_str(), {}, person()));

    std::u16string path = u"missing";
    for (int i = 0; i < 100000; ++i) path.append(u".name");
    EXPECT_TRUE(evaluate((path + u" == nil").c_str(), {}, person()));
}

TEST(PredicateFormat, CanonicalTextParsesBackToTheSamePredicate) {
    const auto ownerName = u"owner.name"_s;
    const auto tricky = u"A \"quoted\" \\ name\n"_s;
    const auto list = Array::withObjects({integer(1), u"two"_s, Null::null()});
    const auto born = bornDate();
    struct Canonical {
        const char16_t* format;
        std::vector<FormatArgument> arguments;
        const char16_t* text;
    };
    const Canonical cases[] = {
        {u"age = 42", {}, u"age == 42"},
        {u"age <> 42", {}, u"age != 42"},
        {u"age =< 4.5 OR age => -3", {}, u"age <= 4.5 OR age >= -3"},
        {u"name beginswith[c] 'Zo'", {}, u"name BEGINSWITH[c] \"Zo\""},
        {u"name like[dc] 'a*'", {}, u"name LIKE[cd] \"a*\""},
        {u"a == 1 and (b == 2 or c == 3)", {}, u"a == 1 AND (b == 2 OR c == 3)"},
        {u"a == 1 AND (b == 2 AND c == 3)", {}, u"a == 1 AND b == 2 AND c == 3"},
        {u"(a == 1 OR b == 2) OR c == 3", {}, u"a == 1 OR b == 2 OR c == 3"},
        {u"!(a == 1)", {}, u"NOT a == 1"},
        {u"NOT (a == 1 OR b == 2)", {}, u"NOT (a == 1 OR b == 2)"},
        {u"NOT a == 1 AND b == 2", {}, u"NOT a == 1 AND b == 2"},
        {u"%K == %@", {ownerName, tricky}, u"owner.name == \"A \\\"quoted\\\" \\\\ name\\n\""},
        {u"x == nil AND y == NULL", {}, u"x == nil AND y == nil"},
        {u"SELF IN {1, 2.5, 'a', {TRUE}}", {}, u"SELF IN {1, 2.5, \"a\", {1}}"},
        {u"self.name IN %@", {list}, u"name IN {1, \"two\", nil}"},
        {u"any tags =< 3", {}, u"ANY tags <= 3"},
        {u"some tags == 3 AND none tags == 4 AND all tags > 1",
         {},
         u"ANY tags == 3 AND NONE tags == 4 AND ALL tags > 1"},
        {u"#in == 1 AND #Self.size > 2", {}, u"#in == 1 AND #Self.size > 2"},
        {u"age BETWEEN {1, 2}", {}, u"age BETWEEN {1, 2}"},
        {u"truepredicate", {}, u"TRUEPREDICATE"},
        {u"born == %@", {born}, u"born == CAST(-662774400, \"NSDate\")"},
        {u"age == %d", {18446744073709551615ULL}, u"age == 18446744073709551615"},
        {u"age == -9223372036854775808", {}, u"age == -9223372036854775808"},
    };
    const auto p = person();
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(String::withUnits(c.format)));
        const auto predicate = Predicate::predicateWithFormat(c.format, c.arguments);
        EXPECT_EQ(predicate->predicateFormat()->view(), c.text);
        EXPECT_EQ(predicate->description()->view(), c.text);
        const auto again = Predicate::predicateWithFormat(c.text);
        EXPECT_EQ(again->predicateFormat()->view(), c.text);
        EXPECT_EQ(again->evaluateWithObject(p), predicate->evaluateWithObject(p));
    }
}

TEST(PredicateEquality, PredicatesOfTheSameTreeAreEqualAndHashAlike) {
    const auto ownerName = u"owner.name"_s;
    const auto ann = u"Ann"_s;
    struct Pair {
        const char16_t* a;
        std::vector<FormatArgument> arguments;
        const char16_t* b;
        bool equal;
    };
    const Pair pairs[] = {
        {u"age == 42", {}, u"age == 42", true},
        {u"age = 42", {}, u"age == 42", true},
        {u"name beginswith[c] 'Zo'", {}, u"name BEGINSWITH[c] \"Zo\"", true},
        {u"(a == 1)", {}, u"a == 1", true},
        {u"!(a == 1)", {}, u"NOT a == 1", true},
        {u"a == 1 AND (b == 2 AND c == 3)", {}, u"a == 1 AND b == 2 AND c == 3", true},
        {u"%K == %@", {ownerName, ann}, u"owner.name == 'Ann'", true},
        {u"age == %d", {42}, u"age == 42.0", true},
        {u"x == nil", {}, u"x == NULL", true},
        {u"SELF == 1", {}, u"self == 1", true},
        {u"truepredicate", {}, u"TRUEPREDICATE", true},
        {u"age == 42", {}, u"age == 43", false},
        {u"age == 9007199254740993", {}, u"age == 9007199254740992.0", false},
        {u"age == 42", {}, u"age != 42", false},
        {u"name == 'a'", {}, u"name == 'A'", false},
        {u"name BEGINSWITH 'a'", {}, u"name BEGINSWITH[c] 'a'", false},
        {u"a == 1 AND b == 2", {}, u"b == 2 AND a == 1", false},
        {u"a == 1 AND b == 2", {}, u"a == 1 OR b == 2", false},
        {u"ANY tags == 1", {}, u"tags == 1", false},
        {u"a.b == 1", {}, u"a == 1", false},
        {u"a == 1", {}, u"1 == a", false},
        {u"TRUEPREDICATE", {}, u"FALSEPREDICATE", false},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(utf8(String::withUnits(pair.a)) + " and " + utf8(String::withUnits(pair.b)));
        const auto a = Predicate::predicateWithFormat(pair.a, pair.arguments);
        const auto b = Predicate::predicateWithFormat(pair.b);
        EXPECT_EQ(a->isEqual(*b), pair.equal);
        EXPECT_EQ(b->isEqual(*a), pair.equal);
        if (pair.equal) {
            EXPECT_EQ(a->hash(), b->hash());
        }
    }
    EXPECT_FALSE(Predicate::predicateWithFormat(u"a == 1")->isEqual(*u"a == 1"_s));
}
