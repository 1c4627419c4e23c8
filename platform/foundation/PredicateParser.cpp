// Parsing a predicate format into its tree, by recursive descent.
//
// Grammar, loosest binding first; keywords are case-insensitive:
//   disjunction := conjunction { ("OR" | "||") conjunction }
//   conjunction := negation { ("AND" | "&&") negation }
//   negation    := ("NOT" | "!") negation | "(" disjunction ")"
//                | "TRUEPREDICATE" | "FALSEPREDICATE" | comparison
//   comparison  := [ "ANY" | "SOME" | "ALL" | "NONE" ] expression operator [ "[" options "]" ] expression
//   expression  := key path | "SELF" [ "." key path ] | "%K" [ "." key path ] | "%@" | number | "-" number
//                | string | "TRUE" | "YES" | "FALSE" | "NO" | "NIL" | "NULL"
//                | "{" [ expression { "," expression } ] "}" | "CAST" "(" number "," "NSDate" ")"
// Nesting (parentheses, NOT, braces) is limited so that a hostile format
// cannot exhaust the stack, here or in the walks over the finished tree.
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/PredicateTokens.hpp"
#include "platform/foundation/PredicateTree.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns::predicate {

namespace {

constexpr int kMaximumNesting = 256;

std::string countOf(std::size_t count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

Expression constant(Ref<Object> value) { return Expression{ConstantValue{std::move(value)}}; }

// -value, exactly where the integer types allow it.
Ref<Number> negated(const Number& number) {
    constexpr std::uint64_t kMagnitudeOfMinimum = std::uint64_t{1} << 63;
    if (number.kind() == Number::Kind::Double) return Number::numberWithDouble(-number.doubleValue());
    const bool isNegative = number.kind() != Number::Kind::Unsigned && number.integerValue() < 0;
    if (isNegative) {
        if (number.integerValue() == INT64_MIN) return Number::numberWithUnsignedInteger(kMagnitudeOfMinimum);
        return Number::numberWithInteger(-number.integerValue());
    }
    const std::uint64_t magnitude = number.unsignedIntegerValue();
    if (magnitude == kMagnitudeOfMinimum) return Number::numberWithInteger(INT64_MIN);
    if (magnitude < kMagnitudeOfMinimum) return Number::numberWithInteger(-static_cast<std::int64_t>(magnitude));
    return Number::numberWithDouble(-static_cast<double>(magnitude));
}

// Adds part to compound, taking in the parts of a compound of the same kind
// so that "a AND (b AND c)" is one conjunction of three.
void absorb(Compound& compound, Condition part) {
    if (auto* inner = std::get_if<Compound>(&part.node); inner && inner->type == compound.type) {
        for (auto& innerPart : inner->parts) compound.parts.push_back(std::move(innerPart));
    } else {
        compound.parts.push_back(std::move(part));
    }
}

class Parser {
public:
    Parser(std::u16string_view format, std::span<const FormatArgument> arguments)
        : format_(format), tokens_(tokenize(format)), arguments_(arguments) {}

    Condition parseAll() {
        Condition condition = disjunction();
        if (peek().kind == TokenKind::RightParen) fail("unbalanced \")\"", peek());
        if (peek().kind != TokenKind::End) fail("expected AND, OR or the end of the format", peek());
        if (nextArgument_ < arguments_.size())
            raiseUnparsable(format_, countOf(arguments_.size(), "argument") + " given but the format uses only " +
                                         std::to_string(nextArgument_));
        return condition;
    }

private:
    // Counts one level of nesting for as long as it lives.
    class Nesting {
    public:
        Nesting(Parser& parser, const Token& at) : parser_(parser) {
            if (parser_.depth_ == kMaximumNesting)
                parser_.fail("nesting deeper than " + std::to_string(kMaximumNesting) + " levels", at);
            ++parser_.depth_;
        }
        ~Nesting() { --parser_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& parser_;
    };

    const Token& peek() const { return tokens_[position_]; }
    const Token& advance() {
        const Token& token = tokens_[position_];
        if (token.kind != TokenKind::End) ++position_;
        return token;
    }
    bool peekKeyword(std::u16string_view keyword) const {
        return peek().kind == TokenKind::Word && isKeyword(peek().text, keyword);
    }
    bool acceptKeyword(std::u16string_view keyword) {
        if (!peekKeyword(keyword)) return false;
        advance();
        return true;
    }
    const Token& expect(TokenKind kind, std::string_view what) {
        if (peek().kind != kind) fail("expected " + std::string(what), peek());
        return advance();
    }
    [[noreturn]] void fail(const std::string& why, const Token& at) const {
        raiseUnparsable(format_, why, at.kind == TokenKind::End ? format_.size() : at.offset);
    }

    Condition disjunction() { return chain(Compound::Type::Or, TokenKind::Or, u"OR", &Parser::conjunction); }
    Condition conjunction() { return chain(Compound::Type::And, TokenKind::And, u"AND", &Parser::negation); }

    // operand { joiner operand }, one compound however long the chain.
    Condition chain(Compound::Type type, TokenKind symbol, std::u16string_view keyword,
                    Condition (Parser::*operand)()) {
        Condition first = (this->*operand)();
        auto joins = [&] { return peek().kind == symbol || peekKeyword(keyword); };
        if (!joins()) return first;
        Compound compound{type, {}};
        absorb(compound, std::move(first));
        while (joins()) {
            advance();
            absorb(compound, (this->*operand)());
        }
        return Condition{std::move(compound)};
    }

    Condition negation() {
        if (peek().kind == TokenKind::Not || peekKeyword(u"NOT")) {
            const Nesting level(*this, advance());
            Compound inverse{Compound::Type::Not, {}};
            inverse.parts.push_back(negation());
            return Condition{std::move(inverse)};
        }
        if (peek().kind == TokenKind::LeftParen) {
            const Nesting level(*this, advance());
            Condition inner = disjunction();
            expect(TokenKind::RightParen, "\")\"");
            return inner;
        }
        if (acceptKeyword(u"TRUEPREDICATE")) return Condition{Truth{true}};
        if (acceptKeyword(u"FALSEPREDICATE")) return Condition{Truth{false}};
        return Condition{comparison()};
    }

    Comparison comparison() {
        Comparison result;
        result.quantifier = quantifier();
        result.left = expression();
        const Token& symbol = peek();
        const auto op = operatorOf(symbol);
        if (!op) fail(symbol.kind == TokenKind::Word ? "unknown operator" : "expected an operator", symbol);
        advance();
        result.op = *op;
        result.options = options();
        result.right = expression();
        if (result.op == Operator::Matches) result.constantPattern = compiledPattern(result);
        return result;
    }

    static std::shared_ptr<const Regex> compiledPattern(const Comparison& comparison) {
        const auto* fixed = std::get_if<ConstantValue>(&comparison.right.node);
        const auto pattern = fixed ? cast<String>(fixed->value) : nullptr;
        return pattern ? std::make_shared<const Regex>(pattern->view(), comparison.options) : nullptr;
    }

    Quantifier quantifier() {
        if (acceptKeyword(u"ANY") || acceptKeyword(u"SOME")) return Quantifier::Any;
        if (acceptKeyword(u"ALL")) return Quantifier::All;
        if (acceptKeyword(u"NONE")) return Quantifier::None;
        return Quantifier::Single;
    }

    static std::optional<Operator> operatorOf(const Token& token) {
        switch (token.kind) {
            case TokenKind::Equal: return Operator::Equal;
            case TokenKind::NotEqual: return Operator::NotEqual;
            case TokenKind::Less: return Operator::Less;
            case TokenKind::LessOrEqual: return Operator::LessOrEqual;
            case TokenKind::Greater: return Operator::Greater;
            case TokenKind::GreaterOrEqual: return Operator::GreaterOrEqual;
            case TokenKind::Word: break;
            default: return std::nullopt;
        }
        struct Named {
            std::u16string_view keyword;
            Operator op;
        };
        static constexpr Named kNamed[] = {
            {u"BEGINSWITH", Operator::BeginsWith}, {u"ENDSWITH", Operator::EndsWith},
            {u"CONTAINS", Operator::Contains},     {u"LIKE", Operator::Like},
            {u"MATCHES", Operator::Matches},       {u"IN", Operator::In},
            {u"BETWEEN", Operator::Between},
        };
        for (const auto& named : kNamed)
            if (isKeyword(token.text, named.keyword)) return named.op;
        return std::nullopt;
    }

    // "[c]", "[d]" or both letters in either order.
    text::ComparisonOptions options() {
        text::ComparisonOptions result;
        if (peek().kind != TokenKind::LeftBracket) return result;
        advance();
        const Token& letters = expect(TokenKind::Word, "comparison options");
        for (const char16_t letter : letters.text) {
            if (letter == u'c' || letter == u'C')
                result.caseInsensitive = true;
            else if (letter == u'd' || letter == u'D')
                result.diacriticInsensitive = true;
            else
                fail("unknown comparison option", letters);
        }
        expect(TokenKind::RightBracket, "\"]\"");
        return result;
    }

    Expression expression() {
        const Token& token = peek();
        switch (token.kind) {
            case TokenKind::String: advance(); return constant(String::withUnits(token.text));
            case TokenKind::Number: advance(); return constant(token.number);
            case TokenKind::Minus: return negativeNumber();
            case TokenKind::LeftBrace: return aggregate();
            case TokenKind::Placeholder: return placeholder();
            case TokenKind::EscapedWord: return keyPath(KeyPath(), advance().text);
            case TokenKind::Word: return wordExpression();
            default: fail("expected an expression", token);
        }
    }

    Expression wordExpression() {
        const Token& token = advance();
        const auto& word = token.text;
        if (isKeyword(word, u"SELF")) return keyPath(KeyPath(), {});
        if (isKeyword(word, u"NIL") || isKeyword(word, u"NULL")) return constant(nullptr);
        if (isKeyword(word, u"TRUE") || isKeyword(word, u"YES")) return constant(Number::numberWithBool(true));
        if (isKeyword(word, u"FALSE") || isKeyword(word, u"NO")) return constant(Number::numberWithBool(false));
        if (isKeyword(word, u"CAST")) return castToDate(token);
        if (isReservedWord(word)) fail("expected an expression", token);
        return keyPath(KeyPath(), word);
    }

    // base, then first (when given) and every ".key" that follows: the keys
    // are gathered as text and split once, however long the path.
    Expression keyPath(const KeyPath& base, std::u16string first) {
        std::u16string path = std::move(first);
        bool hasKeys = !path.empty();
        while (peek().kind == TokenKind::Dot) {
            advance();
            const Token& key = peek();
            if (key.kind != TokenKind::Word && key.kind != TokenKind::EscapedWord) fail("expected a key", key);
            if (hasKeys) path.push_back(u'.');
            path.append(advance().text);
            hasKeys = true;
        }
        return Expression{KeyPathValue{hasKeys ? base.appending(KeyPath(path)) : base}};
    }

    // "-" before a number or a numeric placeholder; there is no other
    // arithmetic.
    Expression negativeNumber() {
        advance();
        const Token& token = peek();
        Ref<Object> value;
        if (token.kind == TokenKind::Number) {
            value = advance().number;
        } else if (token.kind == TokenKind::Placeholder) {
            const Expression argument = placeholder();
            if (const auto* fixed = std::get_if<ConstantValue>(&argument.node)) value = fixed->value;
        }
        const auto number = cast<Number>(value);
        if (!number) fail("expected a number after \"-\"", token);
        return constant(negated(*number));
    }

    Expression aggregate() {
        const Nesting level(*this, advance());
        AggregateValue list;
        if (peek().kind != TokenKind::RightBrace) {
            list.members.push_back(expression());
            while (peek().kind == TokenKind::Comma) {
                advance();
                list.members.push_back(expression());
            }
        }
        expect(TokenKind::RightBrace, "\",\" or \"}\"");
        return Expression{std::move(list)};
    }

    // CAST(seconds, "NSDate"): a date by its seconds since the reference
    // date, the form in which a predicate prints its dates.
    Expression castToDate(const Token& at) {
        expect(TokenKind::LeftParen, "\"(\" after CAST");
        const Token& secondsToken = peek();
        const Expression secondsExpression = expression();
        const auto* fixed = std::get_if<ConstantValue>(&secondsExpression.node);
        const auto seconds = fixed ? cast<Number>(fixed->value) : nullptr;
        if (!seconds) fail("expected seconds since the reference date", secondsToken);
        expect(TokenKind::Comma, "\",\"");
        const Token& type = expect(TokenKind::String, "a class name");
        expect(TokenKind::RightParen, "\")\"");
        if (type.text != u"NSDate") fail("CAST supports only \"NSDate\"", at);
        return constant(Date::withTimeIntervalSinceReferenceDate(seconds->doubleValue()));
    }

    Expression placeholder() {
        const Token& token = advance();
        const FormatArgument& argument = nextArgument(token);
        using Kind = FormatArgument::Kind;
        auto require = [&](bool suits, std::string_view wanted) {
            if (!suits)
                fail("argument " + std::to_string(nextArgument_) + " is not " + std::string(wanted) + " for %" +
                         unicode::encodeUTF8(token.text),
                     token);
        };
        switch (token.text.back()) {
            case u'@':
                require(argument.kind() == Kind::Object, "an object");
                return constant(argument.object() ? argument.object()->copy() : nullptr);
            case u'K': {
                const auto* key = dynamic_cast<const String*>(argument.object());
                require(argument.kind() == Kind::Object && key, "a key path string");
                return keyPath(KeyPath(key->view()), {});
            }
            case u's':
                require(argument.kind() == Kind::CString, "a C string");
                return constant(argument.text() ? String::withUTF8Lossy(argument.text()) : nullptr);
            case u'f':
            case u'e':
            case u'g':
                require(argument.kind() == Kind::Double, "a floating-point number");
                return constant(Number::numberWithDouble(argument.doubleValue()));
            default:
                require(argument.kind() == Kind::Signed || argument.kind() == Kind::Unsigned, "an integer");
                return constant(argument.kind() == Kind::Signed
                                    ? Number::numberWithInteger(argument.signedValue())
                                    : Number::numberWithUnsignedInteger(argument.unsignedValue()));
        }
    }

    const FormatArgument& nextArgument(const Token& placeholderToken) {
        if (nextArgument_ == arguments_.size())
            fail("too few arguments: placeholder " + std::to_string(nextArgument_ + 1) + " but " +
                     countOf(arguments_.size(), "argument") + " given",
                 placeholderToken);
        return arguments_[nextArgument_++];
    }

    std::u16string_view format_;
    std::vector<Token> tokens_;
    std::size_t position_ = 0;
    std::span<const FormatArgument> arguments_;
    std::size_t nextArgument_ = 0;
    int depth_ = 0;
};

}  // namespace

Condition parse(std::u16string_view format, std::span<const FormatArgument> arguments) {
    return Parser(format, arguments).parseAll();
}

}  // namespace ns::predicate
