// A recursive-descent compiler for the requirement language. "or" binds
// looser than "and", "!" tightest; comments (/* */, // and #) are skipped,
// which is how the "/* exists */" that requirementText writes reads back.
#include "platform/codesign/RequirementParser.hpp"

#include <cctype>
#include <charconv>
#include <optional>
#include <string>

namespace ns::codesign {

namespace {

struct Token {
    enum class Kind { Word, String, Hash, Symbol, End };
    Kind kind = Kind::End;
    std::string text;  // a string's or a hash's content, without quotes
    std::size_t offset = 0;
};

bool isWordCharacter(char character) {
    return std::isalnum(static_cast<unsigned char>(character)) != 0 ||
           std::string_view("._-/+*$@").find(character) != std::string_view::npos;
}

class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    Result<Token> next() {
        skipSpaceAndComments();
        Token token;
        token.offset = at_;
        if (at_ >= text_.size()) {
            return token;
        }
        const char first = text_[at_];
        if (first == 'H' && at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
            ++at_;
            auto content = quotedText();
            if (!content) {
                return content.failure();
            }
            token.kind = Token::Kind::Hash;
            token.text = std::move(*content);
            return token;
        }
        if (first == '"') {
            auto content = quotedText();
            if (!content) {
                return content.failure();
            }
            token.kind = Token::Kind::String;
            token.text = std::move(*content);
            return token;
        }
        if (isWordCharacter(first)) {
            const std::size_t start = at_;
            while (at_ < text_.size() && isWordCharacter(text_[at_])) {
                ++at_;
            }
            token.kind = Token::Kind::Word;
            token.text = std::string(text_.substr(start, at_ - start));
            return token;
        }
        for (const std::string_view symbol : {"&&", "||", "=>", "==", "<=", ">="}) {
            if (text_.substr(at_, 2) == symbol) {
                at_ += 2;
                token.kind = Token::Kind::Symbol;
                token.text = std::string(symbol);
                return token;
            }
        }
        if (std::string_view("()[]!=<>~,").find(first) != std::string_view::npos) {
            ++at_;
            token.kind = Token::Kind::Symbol;
            token.text = std::string(1, first);
            return token;
        }
        return fail("unexpected character '" + std::string(1, first) + "' at offset " + std::to_string(at_));
    }

private:
    void skipSpaceAndComments() {
        while (at_ < text_.size()) {
            if (std::isspace(static_cast<unsigned char>(text_[at_])) != 0) {
                ++at_;
            } else if (text_.substr(at_, 2) == "/*") {
                const auto end = text_.find("*/", at_ + 2);
                at_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else if (text_.substr(at_, 2) == "//" || text_[at_] == '#') {
                const auto end = text_.find('\n', at_);
                at_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else {
                return;
            }
        }
    }

    // The text between double quotes starting at the current character, with
    // backslash escapes undone.
    Result<std::string> quotedText() {
        const std::size_t start = at_++;
        std::string content;
        while (at_ < text_.size() && text_[at_] != '"') {
            if (text_[at_] == '\\' && at_ + 1 < text_.size()) {
                ++at_;
            }
            content.push_back(text_[at_++]);
        }
        if (at_ >= text_.size()) {
            return fail("unterminated quoted text at offset " + std::to_string(start));
        }
        ++at_;
        return content;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

std::optional<std::int64_t> integerOf(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

Result<Bytes> hashBytes(const Token& token) {
    if (token.text.size() % 2 != 0 || token.text.empty()) {
        return fail("a hash must be an even number of hexadecimal digits");
    }
    Bytes bytes;
    for (std::size_t at = 0; at < token.text.size(); at += 2) {
        std::uint8_t byte = 0;
        const char* begin = token.text.data() + at;
        const auto [end, error] = std::from_chars(begin, begin + 2, byte, 16);
        if (error != std::errc() || end != begin + 2) {
            return fail("a hash holds a character that is not a hexadecimal digit");
        }
        bytes.push_back(byte);
    }
    return bytes;
}

class Parser {
public:
    explicit Parser(std::string_view text) : lexer_(text) {}

    Result<void> start() { return advance(); }

    Result<RequirementExpression> expression(std::size_t depth) {
        if (depth > requirement::kMaximumDepth) {
            return fail("the requirement nests more than " + std::to_string(requirement::kMaximumDepth) + " deep");
        }
        auto left = conjunction(depth);
        while (left && (isSymbol("||") || isWord("or"))) {
            if (auto moved = advance(); !moved) {
                return moved.failure();
            }
            auto right = conjunction(depth);
            if (!right) {
                return right;
            }
            left = joined(RequirementOp::Or, std::move(*left), std::move(*right));
        }
        return left;
    }

    bool atEnd() const { return current_.kind == Token::Kind::End; }
    bool isWord(std::string_view word) const { return current_.kind == Token::Kind::Word && current_.text == word; }
    const Token& current() const { return current_; }

    Result<void> advance() {
        auto token = lexer_.next();
        if (!token) {
            return token.failure();
        }
        current_ = std::move(*token);
        return {};
    }

    Failure unexpected(std::string_view wanted) const {
        const std::string found = atEnd() ? "the end" : "'" + current_.text + "'";
        return fail("expected " + std::string(wanted) + " but found " + found + " at offset " +
                    std::to_string(current_.offset));
    }

private:
    static RequirementExpression joined(RequirementOp op, RequirementExpression left, RequirementExpression right) {
        RequirementExpression node;
        node.op = op;
        node.operands.push_back(std::move(left));
        node.operands.push_back(std::move(right));
        return node;
    }

    static RequirementExpression leaf(RequirementOp op) {
        RequirementExpression node;
        node.op = op;
        return node;
    }

    bool isSymbol(std::string_view symbol) const {
        return current_.kind == Token::Kind::Symbol && current_.text == symbol;
    }

    // Consumes the current token when it is the given symbol.
    Result<bool> accept(std::string_view symbol) {
        if (!isSymbol(symbol)) {
            return false;
        }
        if (auto moved = advance(); !moved) {
            return moved.failure();
        }
        return true;
    }

    Result<void> expect(std::string_view symbol) {
        auto accepted = accept(symbol);
        if (!accepted) {
            return accepted.failure();
        }
        if (!*accepted) {
            return unexpected("'" + std::string(symbol) + "'");
        }
        return {};
    }

    // The current word or quoted text, consumed.
    Result<std::string> text(std::string_view wanted) {
        if (current_.kind != Token::Kind::Word && current_.kind != Token::Kind::String) {
            return unexpected(wanted);
        }
        std::string value = current_.text;
        if (auto moved = advance(); !moved) {
            return moved.failure();
        }
        return value;
    }

    Result<Bytes> hash() {
        if (current_.kind != Token::Kind::Hash) {
            return unexpected("a hash H\"...\"");
        }
        auto bytes = hashBytes(current_);
        if (!bytes) {
            return bytes;
        }
        if (auto moved = advance(); !moved) {
            return moved.failure();
        }
        return bytes;
    }

    Result<RequirementExpression> conjunction(std::size_t depth) {
        auto left = unary(depth);
        while (left && (isSymbol("&&") || isWord("and"))) {
            if (auto moved = advance(); !moved) {
                return moved.failure();
            }
            auto right = unary(depth);
            if (!right) {
                return right;
            }
            left = joined(RequirementOp::And, std::move(*left), std::move(*right));
        }
        return left;
    }

    Result<RequirementExpression> unary(std::size_t depth) {
        if (depth > requirement::kMaximumDepth) {
            return fail("the requirement nests more than " + std::to_string(requirement::kMaximumDepth) + " deep");
        }
        if (isSymbol("!") || isWord("not")) {
            if (auto moved = advance(); !moved) {
                return moved.failure();
            }
            auto operand = unary(depth + 1);
            if (!operand) {
                return operand;
            }
            RequirementExpression node = leaf(RequirementOp::Not);
            node.operands.push_back(std::move(*operand));
            return node;
        }
        if (isSymbol("(")) {
            if (auto moved = advance(); !moved) {
                return moved.failure();
            }
            auto inner = expression(depth + 1);
            if (!inner) {
                return inner;
            }
            if (auto closed = expect(")"); !closed) {
                return closed.failure();
            }
            return inner;
        }
        return primary();
    }

    Result<RequirementExpression> primary() {
        if (current_.kind != Token::Kind::Word) {
            return unexpected("a requirement");
        }
        const std::string keyword = current_.text;
        if (auto moved = advance(); !moved) {
            return moved.failure();
        }
        if (keyword == "always" || keyword == "true") return leaf(RequirementOp::True);
        if (keyword == "never" || keyword == "false") return leaf(RequirementOp::False);
        if (keyword == "notarized") return leaf(RequirementOp::Notarized);
        if (keyword == "legacy") return leaf(RequirementOp::LegacyDeveloperId);
        if (keyword == "identifier") return identifier();
        if (keyword == "cdhash") return codeDirectoryHash();
        if (keyword == "anchor") return anchor();
        if (keyword == "certificate" || keyword == "cert") return certificate();
        if (keyword == "info") return keyed(RequirementOp::InfoKeyField);
        if (keyword == "entitlement") return keyed(RequirementOp::EntitlementField);
        if (keyword == "platform") return platform();
        return fail("unknown requirement '" + keyword + "'");
    }

    Result<RequirementExpression> identifier() {
        if (auto equals = accept("="); !equals) {
            return equals.failure();
        }
        auto name = text("an identifier");
        if (!name) {
            return name.failure();
        }
        RequirementExpression node = leaf(RequirementOp::Identifier);
        node.key = std::move(*name);
        return node;
    }

    Result<RequirementExpression> codeDirectoryHash() {
        auto bytes = hash();
        if (!bytes) {
            return bytes.failure();
        }
        RequirementExpression node = leaf(RequirementOp::CodeDirectoryHash);
        node.data = std::move(*bytes);
        return node;
    }

    Result<RequirementExpression> anchor() {
        if (isWord("apple")) {
            if (auto moved = advance(); !moved) {
                return moved.failure();
            }
            if (!isWord("generic")) {
                return leaf(RequirementOp::AppleAnchor);
            }
            if (auto moved = advance(); !moved) {
                return moved.failure();
            }
            return leaf(RequirementOp::AppleGenericAnchor);
        }
        if (isWord("trusted")) {
            if (auto moved = advance(); !moved) {
                return moved.failure();
            }
            return leaf(RequirementOp::TrustedCertificates);
        }
        if (auto equals = accept("="); !equals) {
            return equals.failure();
        }
        return anchorHash(-1);
    }

    Result<RequirementExpression> anchorHash(std::int32_t slot) {
        auto bytes = hash();
        if (!bytes) {
            return bytes.failure();
        }
        RequirementExpression node = leaf(RequirementOp::AnchorHash);
        node.certificateSlot = slot;
        node.data = std::move(*bytes);
        return node;
    }

    Result<std::int32_t> certificateSlot() {
        if (current_.kind != Token::Kind::Word) {
            return unexpected("a certificate (leaf, root or a number)");
        }
        std::optional<std::int64_t> slot;
        if (current_.text == "leaf") {
            slot = 0;
        } else if (current_.text == "root" || current_.text == "anchor") {
            slot = -1;
        } else {
            slot = integerOf(current_.text);
        }
        if (!slot || *slot < INT32_MIN || *slot > INT32_MAX) {
            return unexpected("a certificate (leaf, root or a number)");
        }
        if (auto moved = advance(); !moved) {
            return moved.failure();
        }
        return static_cast<std::int32_t>(*slot);
    }

    Result<RequirementExpression> certificate() {
        auto slot = certificateSlot();
        if (!slot) {
            return slot.failure();
        }
        if (isWord("trusted")) {
            if (auto moved = advance(); !moved) {
                return moved.failure();
            }
            RequirementExpression node = leaf(RequirementOp::TrustedCertificate);
            node.certificateSlot = *slot;
            return node;
        }
        auto equals = accept("=");
        if (!equals) {
            return equals.failure();
        }
        if (*equals) {
            return anchorHash(*slot);
        }
        if (auto opened = expect("["); !opened) {
            return opened.failure();
        }
        auto field = text("a certificate field");
        if (!field) {
            return field.failure();
        }
        if (auto closed = expect("]"); !closed) {
            return closed.failure();
        }
        auto node = certificateField(*field);
        if (!node) {
            return node;
        }
        node->certificateSlot = *slot;
        auto matched = match(node->op == RequirementOp::CertificateFieldDate);
        if (!matched) {
            return matched.failure();
        }
        node->match = std::move(*matched);
        return node;
    }

    static Result<RequirementExpression> certificateField(const std::string& field) {
        const std::pair<std::string_view, RequirementOp> byObjectIdentifier[] = {
            {"field.", RequirementOp::CertificateGeneric},
            {"policy.", RequirementOp::CertificatePolicy},
            {"timestamp.", RequirementOp::CertificateFieldDate},
        };
        for (const auto& [prefix, op] : byObjectIdentifier) {
            if (field.rfind(prefix, 0) == 0) {
                auto content = objectIdentifierContent(std::string_view(field).substr(prefix.size()));
                if (!content) {
                    return content.failure();
                }
                RequirementExpression node = leaf(op);
                node.data = std::move(*content);
                return node;
            }
        }
        RequirementExpression node = leaf(RequirementOp::CertificateField);
        node.key = field;
        return node;
    }

    Result<RequirementExpression> keyed(RequirementOp op) {
        if (auto opened = expect("["); !opened) {
            return opened.failure();
        }
        auto key = text("a key");
        if (!key) {
            return key.failure();
        }
        if (auto closed = expect("]"); !closed) {
            return closed.failure();
        }
        auto matched = match(false);
        if (!matched) {
            return matched.failure();
        }
        RequirementExpression node = leaf(op);
        node.key = std::move(*key);
        node.match = std::move(*matched);
        return node;
    }

    Result<RequirementExpression> platform() {
        if (auto equals = expect("="); !equals) {
            return equals.failure();
        }
        const auto number = current_.kind == Token::Kind::Word ? integerOf(current_.text) : std::nullopt;
        if (!number || *number < 0 || *number > INT32_MAX) {
            return unexpected("a platform number");
        }
        if (auto moved = advance(); !moved) {
            return moved.failure();
        }
        RequirementExpression node = leaf(RequirementOp::Platform);
        node.number = static_cast<std::int32_t>(*number);
        return node;
    }

    // What follows a field: nothing or "exists" (presence), "absent", or a
    // comparison with a value. "=" takes "*" at either end as a wildcard.
    Result<Match> match(bool dateField) {
        Match result;
        if (isWord("exists") || isWord("absent")) {
            result.op = isWord("exists") ? MatchOp::Exists : MatchOp::Absent;
            if (auto moved = advance(); !moved) {
                return moved.failure();
            }
            return result;
        }
        const std::pair<std::string_view, MatchOp> comparisons[] = {
            {"=", MatchOp::Equal},         {"==", MatchOp::Equal},      {"~", MatchOp::Contains},
            {"<", MatchOp::LessThan},      {">", MatchOp::GreaterThan}, {"<=", MatchOp::LessEqual},
            {">=", MatchOp::GreaterEqual},
        };
        for (const auto& [symbol, op] : comparisons) {
            if (!isSymbol(symbol)) {
                continue;
            }
            if (dateField) {
                return fail("comparisons of certificate dates are not supported; only exists and absent are");
            }
            if (auto moved = advance(); !moved) {
                return moved.failure();
            }
            auto value = text("a value");
            if (!value) {
                return value.failure();
            }
            result.op = op;
            result.value = std::move(*value);
            if (op == MatchOp::Equal) {
                applyWildcards(result);
            }
            return result;
        }
        result.op = MatchOp::Exists;
        return result;
    }

    static void applyWildcards(Match& match) {
        std::string& value = match.value;
        const bool leading = !value.empty() && value.front() == '*';
        const bool trailing = value.size() > (leading ? 1u : 0u) && value.back() == '*';
        if (leading && trailing) {
            match.op = MatchOp::Contains;
            value = value.substr(1, value.size() - 2);
        } else if (leading) {
            match.op = MatchOp::EndsWith;
            value.erase(0, 1);
        } else if (trailing) {
            match.op = MatchOp::BeginsWith;
            value.pop_back();
        }
    }

    Lexer lexer_;
    Token current_;
};

Result<std::uint32_t> requirementType(const Token& token) {
    for (std::uint32_t type = requirement::kTypeHost; type <= requirement::kTypePlugin; ++type) {
        if (token.text == requirementTypeName(type)) {
            return type;
        }
    }
    const auto number = integerOf(token.text);
    if (token.kind != Token::Kind::Word || !number || *number < 0 || *number > UINT32_MAX) {
        return fail("expected a requirement type (host, guest, designated, library, plugin) at offset " +
                    std::to_string(token.offset));
    }
    return static_cast<std::uint32_t>(*number);
}

}  // namespace

Result<RequirementExpression> parseRequirement(std::string_view text) {
    Parser parser(text);
    if (auto started = parser.start(); !started) {
        return started.failure();
    }
    auto expression = parser.expression(0);
    if (expression && !parser.atEnd()) {
        return parser.unexpected("the end of the requirement");
    }
    return expression;
}

Result<std::vector<std::pair<std::uint32_t, RequirementExpression>>> parseRequirementSet(std::string_view text) {
    Parser parser(text);
    if (auto started = parser.start(); !started) {
        return started.failure();
    }
    std::vector<std::pair<std::uint32_t, RequirementExpression>> entries;
    while (!parser.atEnd()) {
        auto type = requirementType(parser.current());
        if (!type) {
            return type.failure();
        }
        if (auto moved = parser.advance(); !moved) {
            return moved.failure();
        }
        if (parser.current().kind != Token::Kind::Symbol || parser.current().text != "=>") {
            return parser.unexpected("'=>'");
        }
        if (auto moved = parser.advance(); !moved) {
            return moved.failure();
        }
        auto expression = parser.expression(0);
        if (!expression) {
            return expression.failure();
        }
        entries.emplace_back(*type, std::move(*expression));
    }
    if (entries.empty()) {
        return fail("the requirement set is empty");
    }
    return entries;
}

Result<Bytes> objectIdentifierContent(std::string_view dotted) {
    std::vector<std::uint64_t> arcs;
    for (std::size_t start = 0; start <= dotted.size();) {
        const auto end = std::min(dotted.find('.', start), dotted.size());
        std::uint64_t arc = 0;
        const auto [stop, error] = std::from_chars(dotted.data() + start, dotted.data() + end, arc);
        if (error != std::errc() || stop != dotted.data() + end || end == start) {
            return fail("'" + std::string(dotted) + "' is not a dotted object identifier");
        }
        arcs.push_back(arc);
        start = end + 1;
    }
    if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40) || arcs[1] > UINT64_MAX - 80) {
        return fail("'" + std::string(dotted) + "' is not a dotted object identifier");
    }
    arcs[1] += arcs[0] * 40;
    Bytes content;
    for (std::size_t index = 1; index < arcs.size(); ++index) {
        Bytes groups;
        std::uint64_t arc = arcs[index];
        do {
            groups.insert(groups.begin(), static_cast<std::uint8_t>((arc & 0x7f) | (groups.empty() ? 0 : 0x80)));
            arc >>= 7;
        } while (arc != 0);
        append(content, groups);
    }
    return content;
}

}  // namespace ns::codesign
