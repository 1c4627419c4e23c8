// Equality and hashing of predicate trees, so that predicates parsed from
// the same format (with equal arguments) are equal and hash alike.
#include <algorithm>
#include <functional>

#include "platform/foundation/PredicateTree.hpp"
#include "platform/foundation/String.hpp"

namespace ns::predicate {

namespace {

std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

bool sameKeyPath(const KeyPath& a, const KeyPath& b) {
    return std::equal(a.keys().begin(), a.keys().end(), b.keys().begin(), b.keys().end(),
                      [](const Ref<String>& x, const Ref<String>& y) { return x->isEqualToString(*y); });
}

bool sameExpression(const Expression& a, const Expression& b) {
    if (a.node.index() != b.node.index()) return false;
    if (const auto* constant = std::get_if<ConstantValue>(&a.node))
        return isEqual(constant->value, std::get<ConstantValue>(b.node).value);
    if (const auto* path = std::get_if<KeyPathValue>(&a.node))
        return sameKeyPath(path->path, std::get<KeyPathValue>(b.node).path);
    const auto& x = std::get<AggregateValue>(a.node).members;
    const auto& y = std::get<AggregateValue>(b.node).members;
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), sameExpression);
}

std::size_t hashExpression(const Expression& expression) {
    std::size_t seed = expression.node.index();
    if (const auto* constant = std::get_if<ConstantValue>(&expression.node))
        return combine(seed, constant->value ? constant->value->hash() : 0);
    if (const auto* path = std::get_if<KeyPathValue>(&expression.node)) {
        for (const auto& key : path->path.keys()) seed = combine(seed, key->hash());
        return seed;
    }
    for (const auto& member : std::get<AggregateValue>(expression.node).members)
        seed = combine(seed, hashExpression(member));
    return seed;
}

// The compiled pattern is left out: it follows from the right side.
bool sameComparison(const Comparison& a, const Comparison& b) {
    return a.quantifier == b.quantifier && a.op == b.op && a.options == b.options && sameExpression(a.left, b.left) &&
           sameExpression(a.right, b.right);
}

std::size_t hashComparison(const Comparison& comparison) {
    auto seed = static_cast<std::size_t>(comparison.quantifier);
    seed = combine(seed, static_cast<std::size_t>(comparison.op));
    seed =
        combine(seed, (comparison.options.caseInsensitive ? 1 : 0) | (comparison.options.diacriticInsensitive ? 2 : 0));
    seed = combine(seed, hashExpression(comparison.left));
    return combine(seed, hashExpression(comparison.right));
}

}  // namespace

bool sameCondition(const Condition& a, const Condition& b) {
    if (a.node.index() != b.node.index()) return false;
    if (const auto* truth = std::get_if<Truth>(&a.node)) return truth->value == std::get<Truth>(b.node).value;
    if (const auto* comparison = std::get_if<Comparison>(&a.node))
        return sameComparison(*comparison, std::get<Comparison>(b.node));
    const auto& x = std::get<Compound>(a.node);
    const auto& y = std::get<Compound>(b.node);
    return x.type == y.type &&
           std::equal(x.parts.begin(), x.parts.end(), y.parts.begin(), y.parts.end(), sameCondition);
}

std::size_t hashCondition(const Condition& condition) {
    const std::size_t seed = condition.node.index();
    if (const auto* truth = std::get_if<Truth>(&condition.node)) return combine(seed, truth->value ? 1 : 0);
    if (const auto* comparison = std::get_if<Comparison>(&condition.node))
        return combine(seed, hashComparison(*comparison));
    const auto& compound = std::get<Compound>(condition.node);
    std::size_t hash = combine(seed, static_cast<std::size_t>(compound.type));
    for (const auto& part : compound.parts) hash = combine(hash, hashCondition(part));
    return hash;
}

}  // namespace ns::predicate
