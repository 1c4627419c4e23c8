// Evaluating a predicate's tree against one object.
//
// Values that an operator cannot relate make the comparison false rather
// than raising: an ordering between a number and a string, BEGINSWITH on a
// number, IN with a number on the right. What raises is what the format
// itself gets wrong: a key the object does not have (NSUndefinedKeyException,
// from key-value coding), a regular expression that does not compile, ANY or
// ALL over something that is not a collection, and BETWEEN without a list of
// two bounds (NSInvalidArgumentException).
#include <algorithm>
#include <optional>
#include <typeinfo>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/PredicateTree.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"

namespace ns::predicate {

namespace {

using text::ComparisonOptions;

bool isNil(const Ref<Object>& value) {
    if (!value) return true;
    const Object& object = *value;
    return typeid(object) == typeid(Null);  // Null is final: cheaper than a dynamic cast
}

// Calls visit with the members of a list or a set and answers its result;
// nullopt when value is neither.
template <class Visit>
std::optional<bool> withMembers(const Ref<Object>& value, Visit visit) {
    if (const auto* list = dynamic_cast<const Array*>(value.get())) return visit(list->objects());
    if (const auto* set = dynamic_cast<const Set*>(value.get())) return visit(set->members());
    return std::nullopt;
}

// Runs test on the texts of a and b as options see them, folding only when
// an option asks for it.
template <class Test>
auto withTexts(const String& a, const String& b, ComparisonOptions options, Test test) {
    if (!options.any()) return test(a.view(), b.view());
    const auto foldedA = text::foldForComparison(a.view(), options);
    const auto foldedB = text::foldForComparison(b.view(), options);
    return test(std::u16string_view(foldedA), std::u16string_view(foldedB));
}

// Texts behave like the platform's searches: an empty needle is never found.
bool beginsWith(std::u16string_view text, std::u16string_view prefix) {
    return !prefix.empty() && text.starts_with(prefix);
}
bool endsWith(std::u16string_view text, std::u16string_view suffix) {
    return !suffix.empty() && text.ends_with(suffix);
}
bool contains(std::u16string_view text, std::u16string_view part) {
    return !part.empty() && text.find(part) != std::u16string_view::npos;
}

bool equal(const Ref<Object>& a, const Ref<Object>& b, ComparisonOptions options) {
    if (isNil(a) || isNil(b)) return isNil(a) && isNil(b);
    const auto* textA = dynamic_cast<const String*>(a.get());
    const auto* textB = dynamic_cast<const String*>(b.get());
    if (textA && textB)
        return withTexts(*textA, *textB, options, [](std::u16string_view x, std::u16string_view y) { return x == y; });
    return a->isEqual(*b);
}

// -1, 0 or 1 as a orders before, with or after b; nullopt when they cannot
// be ordered. Texts order by their (folded) code units; any other two values
// of one class, numbers and dates among them, by that class's compare.
std::optional<int> order(const Ref<Object>& a, const Ref<Object>& b, ComparisonOptions options) {
    if (isNil(a) || isNil(b)) return std::nullopt;
    if (const auto* textA = dynamic_cast<const String*>(a.get())) {
        const auto* textB = dynamic_cast<const String*>(b.get());
        if (!textB) return std::nullopt;
        return withTexts(*textA, *textB, options, [](std::u16string_view x, std::u16string_view y) {
            const int c = x.compare(y);
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        });
    }
    const Object& objectA = *a;
    const Object& objectB = *b;
    if (typeid(objectA) != typeid(objectB)) return std::nullopt;
    try {
        return static_cast<int>(a->compare(*b));
    } catch (const Exception& error) {
        if (error.name()->view() != NSInvalidArgumentException) throw;
        return std::nullopt;  // a class without an order of its own
    }
}

bool ordered(const Ref<Object>& a, const Ref<Object>& b, ComparisonOptions options, bool (*accepts)(int)) {
    const auto result = order(a, b, options);
    return result && accepts(*result);
}

bool isMember(const Ref<Object>& value, const Ref<Object>& collection, ComparisonOptions options) {
    const auto found = withMembers(collection, [&](const auto& members) {
        return std::any_of(members.begin(), members.end(),
                           [&](const Ref<Object>& member) { return equal(member, value, options); });
    });
    return found.value_or(false);
}

bool textTest(const Ref<Object>& a, const Ref<Object>& b, ComparisonOptions options,
              bool (*test)(std::u16string_view, std::u16string_view)) {
    const auto* textA = dynamic_cast<const String*>(a.get());
    const auto* textB = dynamic_cast<const String*>(b.get());
    return textA && textB && withTexts(*textA, *textB, options, test);
}

bool matchesPattern(const Comparison& comparison, const Ref<Object>& value, const Ref<Object>& pattern) {
    const auto* text = dynamic_cast<const String*>(value.get());
    if (!text) return false;
    if (comparison.constantPattern) return comparison.constantPattern->matches(text->view());
    const auto* source = dynamic_cast<const String*>(pattern.get());
    return source && Regex(source->view(), comparison.options).matches(text->view());
}

bool between(const Ref<Object>& value, const Ref<Object>& bounds, ComparisonOptions options) {
    const auto* pair = dynamic_cast<const Array*>(bounds.get());
    if (!pair || pair->count() != 2)
        Exception::raise(NSInvalidArgumentException,
                         "BETWEEN needs a list of two bounds on its right side, not " +
                             (bounds ? bounds->description()->UTF8String() : std::string("nil")));
    return ordered(value, pair->objects()[0], options, [](int c) { return c >= 0; }) &&
           ordered(value, pair->objects()[1], options, [](int c) { return c <= 0; });
}

// The comparison of one left value with the right value.
bool holds(const Comparison& comparison, const Ref<Object>& left, const Ref<Object>& right) {
    const auto options = comparison.options;
    switch (comparison.op) {
        case Operator::Equal: return equal(left, right, options);
        case Operator::NotEqual: return !equal(left, right, options);
        case Operator::Less: return ordered(left, right, options, [](int c) { return c < 0; });
        case Operator::LessOrEqual: return ordered(left, right, options, [](int c) { return c <= 0; });
        case Operator::Greater: return ordered(left, right, options, [](int c) { return c > 0; });
        case Operator::GreaterOrEqual: return ordered(left, right, options, [](int c) { return c >= 0; });
        case Operator::BeginsWith: return textTest(left, right, options, beginsWith);
        case Operator::EndsWith: return textTest(left, right, options, endsWith);
        case Operator::Like: return textTest(left, right, options, text::matchesWildcardPattern);
        case Operator::Matches: return matchesPattern(comparison, left, right);
        case Operator::Contains:
            if (isKind<Array>(left) || isKind<Set>(left)) return isMember(right, left, options);
            return textTest(left, right, options, contains);
        case Operator::In:
            if (isKind<String>(right)) return textTest(right, left, options, contains);
            return isMember(left, right, options);
        case Operator::Between: return between(left, right, options);
    }
    return false;
}

Ref<Object> valueOf(const Expression& expression, const Ref<Object>& object);

Ref<Object> listOf(const AggregateValue& aggregate, const Ref<Object>& object) {
    Array::Storage values;
    values.reserve(aggregate.members.size());
    for (const auto& member : aggregate.members) {
        auto value = valueOf(member, object);
        values.push_back(value ? std::move(value) : Null::null());  // lists hold no absent members
    }
    return Array::withObjects(std::move(values));
}

Ref<Object> valueOf(const Expression& expression, const Ref<Object>& object) {
    if (const auto* fixed = std::get_if<ConstantValue>(&expression.node)) return fixed->value;
    if (const auto* path = std::get_if<KeyPathValue>(&expression.node)) return valueForKeyPath(object, path->path);
    return listOf(std::get<AggregateValue>(expression.node), object);
}

bool evaluateComparison(const Comparison& comparison, const Ref<Object>& object) {
    const auto left = valueOf(comparison.left, object);
    const auto right = valueOf(comparison.right, object);
    if (comparison.quantifier == Quantifier::Single) return holds(comparison, left, right);
    if (isNil(left)) return comparison.quantifier != Quantifier::Any;  // nothing to find, nothing to break ALL
    const auto found = withMembers(left, [&](const auto& members) {
        auto memberHolds = [&](const Ref<Object>& member) { return holds(comparison, member, right); };
        switch (comparison.quantifier) {
            case Quantifier::All: return std::all_of(members.begin(), members.end(), memberHolds);
            case Quantifier::None: return std::none_of(members.begin(), members.end(), memberHolds);
            default: return std::any_of(members.begin(), members.end(), memberHolds);
        }
    });
    if (!found)
        Exception::raise(NSInvalidArgumentException,
                         "The left hand side for an ALL, ANY or NONE operator must be either a list or a set, not " +
                             left->description()->UTF8String());
    return *found;
}

bool evaluateCompound(const Compound& compound, const Ref<Object>& object) {
    auto partHolds = [&](const Condition& part) { return evaluate(part, object); };
    switch (compound.type) {
        case Compound::Type::And: return std::all_of(compound.parts.begin(), compound.parts.end(), partHolds);
        case Compound::Type::Or: return std::any_of(compound.parts.begin(), compound.parts.end(), partHolds);
        case Compound::Type::Not: return !evaluate(compound.parts.front(), object);
    }
    return false;
}

}  // namespace

bool evaluate(const Condition& condition, const Ref<Object>& object) {
    if (const auto* truth = std::get_if<Truth>(&condition.node)) return truth->value;
    if (const auto* comparison = std::get_if<Comparison>(&condition.node))
        return evaluateComparison(*comparison, object);
    return evaluateCompound(std::get<Compound>(condition.node), object);
}

}  // namespace ns::predicate
