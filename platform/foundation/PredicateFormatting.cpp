// Printing a predicate's tree as its canonical format: keywords in capitals,
// "==" for every spelling of equality, texts in double quotes, compounds
// inside compounds in parentheses. The text parses back to the same tree.
#include <string>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/PredicateTokens.hpp"
#include "platform/foundation/PredicateTree.hpp"
#include "platform/foundation/QuotedText.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"

namespace ns::predicate {

namespace {

// "{a, b}", each member printed by appendMember.
template <class Members, class AppendMember>
void appendList(std::u16string& out, const Members& members, AppendMember appendMember) {
    out.push_back(u'{');
    bool first = true;
    for (const auto& member : members) {
        if (!first) out.append(u", ");
        first = false;
        appendMember(out, member);
    }
    out.push_back(u'}');
}

void appendConstant(std::u16string& out, const Ref<Object>& value) {
    if (!value || isKind<Null>(value)) {
        out.append(u"nil");
    } else if (const auto text = cast<String>(value)) {
        detail::appendQuotedText(out, text->view());
    } else if (const auto date = cast<Date>(value)) {
        out.append(u"CAST(");
        out.append(Number::numberWithDouble(date->timeIntervalSinceReferenceDate())->description()->view());
        out.append(u", \"NSDate\")");
    } else if (const auto list = cast<Array>(value)) {
        appendList(out, list->objects(), appendConstant);
    } else if (const auto set = cast<Set>(value)) {
        appendList(out, set->members(), appendConstant);
    } else {
        out.append(value->description()->view());
    }
}

void appendKeyPath(std::u16string& out, const KeyPath& path) {
    if (path.isSelf()) {
        out.append(u"SELF");
        return;
    }
    bool first = true;
    for (const auto& key : path.keys()) {
        if (!first) out.push_back(u'.');
        first = false;
        if (isReservedWord(key->view())) out.push_back(u'#');
        out.append(key->view());
    }
}

void appendExpression(std::u16string& out, const Expression& expression) {
    if (const auto* fixed = std::get_if<ConstantValue>(&expression.node)) return appendConstant(out, fixed->value);
    if (const auto* path = std::get_if<KeyPathValue>(&expression.node)) return appendKeyPath(out, path->path);
    appendList(out, std::get<AggregateValue>(expression.node).members, appendExpression);
}

std::u16string_view spelling(Operator op) {
    switch (op) {
        case Operator::Equal: return u"==";
        case Operator::NotEqual: return u"!=";
        case Operator::Less: return u"<";
        case Operator::LessOrEqual: return u"<=";
        case Operator::Greater: return u">";
        case Operator::GreaterOrEqual: return u">=";
        case Operator::BeginsWith: return u"BEGINSWITH";
        case Operator::EndsWith: return u"ENDSWITH";
        case Operator::Contains: return u"CONTAINS";
        case Operator::Like: return u"LIKE";
        case Operator::Matches: return u"MATCHES";
        case Operator::In: return u"IN";
        case Operator::Between: return u"BETWEEN";
    }
    return u"";
}

std::u16string_view spelling(Quantifier quantifier) {
    switch (quantifier) {
        case Quantifier::Single: return u"";
        case Quantifier::Any: return u"ANY ";
        case Quantifier::All: return u"ALL ";
        case Quantifier::None: return u"NONE ";
    }
    return u"";
}

void appendComparison(std::u16string& out, const Comparison& comparison) {
    out.append(spelling(comparison.quantifier));
    appendExpression(out, comparison.left);
    out.push_back(u' ');
    out.append(spelling(comparison.op));
    if (comparison.options.any()) {
        out.push_back(u'[');
        if (comparison.options.caseInsensitive) out.push_back(u'c');
        if (comparison.options.diacriticInsensitive) out.push_back(u'd');
        out.push_back(u']');
    }
    out.push_back(u' ');
    appendExpression(out, comparison.right);
}

void appendCondition(std::u16string& out, const Condition& condition);

// A part of a compound, in parentheses when it is an AND or OR itself.
void appendPart(std::u16string& out, const Condition& part) {
    const auto* compound = std::get_if<Compound>(&part.node);
    const bool grouped = compound && compound->type != Compound::Type::Not;
    if (grouped) out.push_back(u'(');
    appendCondition(out, part);
    if (grouped) out.push_back(u')');
}

void appendCompound(std::u16string& out, const Compound& compound) {
    if (compound.type == Compound::Type::Not) {
        out.append(u"NOT ");
        return appendPart(out, compound.parts.front());
    }
    const std::u16string_view joiner = compound.type == Compound::Type::And ? u" AND " : u" OR ";
    for (std::size_t i = 0; i < compound.parts.size(); ++i) {
        if (i > 0) out.append(joiner);
        appendPart(out, compound.parts[i]);
    }
}

void appendCondition(std::u16string& out, const Condition& condition) {
    if (const auto* truth = std::get_if<Truth>(&condition.node)) {
        out.append(truth->value ? u"TRUEPREDICATE" : u"FALSEPREDICATE");
        return;
    }
    if (const auto* comparison = std::get_if<Comparison>(&condition.node)) return appendComparison(out, *comparison);
    appendCompound(out, std::get<Compound>(condition.node));
}

}  // namespace

std::u16string format(const Condition& condition) {
    std::u16string out;
    appendCondition(out, condition);
    return out;
}

}  // namespace ns::predicate
