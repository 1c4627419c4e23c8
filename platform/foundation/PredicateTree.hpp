// The parsed form of a predicate, shared by the parser that builds it, the
// evaluator that runs it and the formatter that prints it back as text.
//
// A tree is immutable once built, so one predicate may be evaluated on many
// threads at once. Its depth is bounded by the parser's nesting limit, which
// keeps every recursive walk over it within a small stack.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Format.hpp"
#include "platform/foundation/KeyValueCoding.hpp"
#include "platform/foundation/PredicateRegex.hpp"
#include "platform/foundation/StringComparison.hpp"

namespace ns::predicate {

struct Expression;

// A fixed value from the format: a literal or a placeholder's argument.
// Absent stands for nil.
struct ConstantValue {
    Ref<Object> value;
};
// The value at a key path of the evaluated object; no keys is SELF.
struct KeyPathValue {
    KeyPath path;
};
// "{a, b, c}": a list of the members' values.
struct AggregateValue {
    std::vector<Expression> members;
};

struct Expression {
    std::variant<ConstantValue, KeyPathValue, AggregateValue> node;
};

enum class Operator {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    BeginsWith,
    EndsWith,
    Contains,
    Like,
    Matches,
    In,
    Between,
};

// ANY (or SOME), ALL and NONE apply the comparison to each member of the
// left side's collection; Single compares the left side itself.
enum class Quantifier { Single, Any, All, None };

struct Condition;

struct Comparison {
    Quantifier quantifier = Quantifier::Single;
    Expression left;
    Operator op = Operator::Equal;
    text::ComparisonOptions options;
    Expression right;
    // MATCHES against a constant pattern compiles it once, here.
    std::shared_ptr<const Regex> constantPattern;
};

struct Compound {
    enum class Type { And, Or, Not };
    Type type = Type::And;
    std::vector<Condition> parts;  // exactly one for Not
};

// TRUEPREDICATE and FALSEPREDICATE.
struct Truth {
    bool value = true;
};

struct Condition {
    std::variant<Truth, Comparison, Compound> node;
};

// The tree of format with arguments substituted for its placeholders.
// Raises NSInvalidArgumentException with the reason "Unable to parse the
// format string \"<format>\"" and what went wrong where. (PredicateParser.cpp)
Condition parse(std::u16string_view format, std::span<const FormatArgument> arguments);

// Whether object satisfies condition. (PredicateEvaluation.cpp)
bool evaluate(const Condition& condition, const Ref<Object>& object);

// The canonical text of condition, which parses back to the same tree.
// (PredicateFormatting.cpp)
std::u16string format(const Condition& condition);

// Whether two trees are the same predicate: the same shape, operators,
// options and key paths, and equal constants; and a hash that agrees.
// (PredicateEquality.cpp)
bool sameCondition(const Condition& a, const Condition& b);
std::size_t hashCondition(const Condition& condition);

}  // namespace ns::predicate
